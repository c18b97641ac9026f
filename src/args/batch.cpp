// SPDX-License-Identifier: MIT
// Copyright the kestova developers
// Batch input: logical lines from a stream, and their words.
#include <kestova.h>

#include "args/separators.h"
#include "internal/bytesearch.h"

#include <bit>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>


namespace {

// Everything from the first '#' on is a comment, the newline included.
// Returns the length of what is left.  getline put a NUL after its n
// bytes, so the first '#' or NUL among them, else their end, is where
// strchrnul would stop; lines are short, and the inline search beats the
// call.
size_t cut_comment(char *text, size_t n) noexcept {
    char *end = kestova::find_first_of<'#', '\0'>(text, n);
    *end = '\0';
    return size_t(end - text);
}

// A physical line has its one newline as its last byte, and a comment cut
// takes the newline away, so the backslash-newline pair that continues a
// line can only stand at the end of the text.
bool continues(const char *text, size_t len) noexcept {
    return len >= 2 && text[len - 1] == '\n' && text[len - 2] == '\\';
}

// The out-of-memory outcome: the caller's block is released and the line
// is reported as lost.
ssize_t out_of_memory(char **line, size_t *size, char *next) noexcept {
    fputs("Out of memory\n", stderr);
    free(*line);
    free(next);
    *line = nullptr;
    *size = 0;
    return -1;
}

}  // namespace

extern "C" {

int cmdlineno = 0;

}  // extern "C"

namespace {

// Counts one more physical line; the count stops at INT_MAX instead of
// overflowing (a caller may also have set it there).
void count_line() noexcept {
    if (cmdlineno < INT_MAX) ++cmdlineno;
}

// The joins of a line that continues: each appends one physical line, so
// only the end of the joined text can hold the next pair.
ssize_t join_continued(char **line, size_t *size, FILE *stream, ssize_t result,
                       size_t len) noexcept {
    do {
        const size_t kept = len - 2;
        (*line)[kept] = '\0';

        char *next = nullptr;
        size_t next_size = 0;
        ssize_t got = getline(&next, &next_size, stream);
        if (got < 0) {
            // No line follows the continuation.  At a clean end of input
            // the text so far is the logical line, without its pair; a
            // failure to allocate goes the out-of-memory way; a read error
            // is passed on as at the first read, the caller's block kept.
            if (feof(stream) && !ferror(stream)) {
                free(next);
                return result - 2;
            }
            if (errno == ENOMEM) return out_of_memory(line, size, next);
            free(next);
            return got;
        }
        count_line();
        const size_t added = cut_comment(next, size_t(got));

        size_t joined = kept + added + 1;
        auto grown = static_cast<char *>(realloc(*line, joined));
        if (grown == nullptr) return out_of_memory(line, size, next);
        *line = grown;
        *size = joined;
        memcpy(grown + kept, next, added + 1);
        free(next);

        result = result - 2 + got;
        len = kept + added;
    } while (continues(*line, len));
    return result;
}

}  // namespace

namespace {

using kestova::is_separator;

// The word that starts at the lowest bit of starts in the group of 64
// bytes at p is one too many: the ends before it in the group are cut, as
// the words before it were stored, and it is cut, as the C library's
// splitting cuts a word before it is counted; then the process ends.
[[noreturn, gnu::cold]] void too_many(char *p, uint64_t starts, uint64_t ends) noexcept {
    const int at = std::countr_zero(starts);
    for (ends &= (uint64_t(1) << at) - 1; ends != 0; ends &= ends - 1) p[std::countr_zero(ends)] = '\0';
    char *end = p + at;
    while (*end != '\0' && !is_separator(static_cast<unsigned char>(*end))) ++end;
    *end = '\0';
    fputs("Too many arguments to command\n", stderr);
    exit(1);
}

}  // namespace

extern "C" {

ssize_t getcmdline(char **line, size_t *size, FILE *stream) noexcept {
    const ssize_t result = getline(line, size, stream);
    if (result < 0) return result;
    count_line();
    const size_t len = cut_comment(*line, size_t(result));
    return continues(*line, len) ? join_continued(line, size, stream, result, len) : result;
}

int makeargs(char *line, char *words[], int max_words) noexcept {
    const size_t len = strlen(line);
    kestova::split_stop stop{};
    const int n = kestova::split_at_separators(line, len, words, max_words, &stop);
    if (n < 0) too_many(stop.group, stop.starts, stop.ends);
    if (max_words >= 1) words[n] = nullptr;
    // Where the C library's own splitting leaves its tokenizer: at the end
    // of the line, any sequence of the caller's ended.
    strtok(line + len, kestova::separators);
    return n;
}

}  // extern "C"
