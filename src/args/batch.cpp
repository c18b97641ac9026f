// Batch input: logical lines from a stream, and their words.
#include <kestova.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Everything from the first '#' on is a comment, the newline included.
void cut_comment(char *text) noexcept {
    if (char *hash = strchr(text, '#')) *hash = '\0';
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

}  // namespace

extern "C" {

ssize_t getcmdline(char **line, size_t *size, FILE *stream) noexcept {
    ssize_t result = getline(line, size, stream);
    if (result < 0) return result;
    count_line();
    cut_comment(*line);

    // Only the last physical line of the text so far can hold the
    // backslash-newline pair, so each search starts where the previous
    // join was made (one byte earlier: a backslash left at the join may
    // pair with the newline of the appended line).
    size_t from = 0;
    for (char *cont; (cont = strstr(*line + from, "\\\n")) != nullptr;) {
        size_t kept = size_t(cont - *line);
        *cont = '\0';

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
        cut_comment(next);

        size_t added = strlen(next);
        size_t joined = kept + added + 1;
        auto grown = static_cast<char *>(realloc(*line, joined));
        if (grown == nullptr) return out_of_memory(line, size, next);
        *line = grown;
        *size = joined;
        memcpy(grown + kept, next, added + 1);
        free(next);

        result = result - 2 + got;
        from = kept > 0 ? kept - 1 : 0;
    }
    return result;
}

int makeargs(char *line, char *words[], int max_words) noexcept {
    static constexpr char separators[] = " \t\r\n";
    int n = 0;
    for (char *w = strtok(line, separators); w != nullptr; w = strtok(nullptr, separators)) {
        // n + 1 cannot overflow: a word is stored only while n + 1 < max_words.
        if (n + 1 >= max_words) {
            fputs("Too many arguments to command\n", stderr);
            exit(1);
        }
        words[n++] = w;
    }
    if (max_words >= 1) words[n] = nullptr;
    return n;
}

}  // extern "C"
