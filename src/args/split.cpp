// SPDX-License-Identifier: MIT
// Copyright the kestova developers
// kestova_split_words: makeargs' splitting without strtok, without state
// and without ending the process, and with shell quotes when asked.
#include <kestova.h>

#include "args/separators.h"
#include "internal/checked.h"

#include <cstring>

namespace kestova {

namespace {

// The quoted form, a byte at a time: each word is written over its own
// text (quotes and backslashes removed, so it never outgrows it) and cut
// by a NUL.
int quoted_words(char *line, char **words, int max_words, diag *d) noexcept {
    int n = 0;
    const char *p = line;
    char *out = line;
    for (;;) {
        while (is_separator(static_cast<unsigned char>(*p))) ++p;
        if (*p == '\0') return n;
        if (n + 1 >= max_words) {
            d->offset = int(p - line);
            return refuse(d, refusal::too_many_words, 0, max_words - 1), -1;
        }
        words[n++] = out;
        while (*p != '\0' && !is_separator(static_cast<unsigned char>(*p))) {
            const char c = *p;
            if (c == '\'' || c == '"') {
                const char *open = p++;
                for (; *p != c; ++p) {
                    if (*p == '\0') {
                        d->offset = int(open - line);
                        return refuse(d, refusal::unclosed_quote), -1;
                    }
                    if (c == '"' && *p == '\\' && (p[1] == '"' || p[1] == '\\')) ++p;
                    *out++ = *p;
                }
                ++p;
            } else if (c == '\\') {
                if (p[1] == '\0') {
                    d->offset = int(p - line);
                    return refuse(d, refusal::final_backslash), -1;
                }
                *out++ = p[1];
                p += 2;
            } else {
                *out++ = c;
                ++p;
            }
        }
        // The separator after the word, if any, is read before the NUL
        // that ends the word may be written over it.
        const bool last = *p == '\0';
        *out++ = '\0';
        if (last) return n;
        ++p;
    }
}

// The quoted form, with its refusal in err.
[[gnu::noinline]] int split_quoted(char *line, char **words, int max_words,
                                   kestova_error *err) noexcept {
    diag d;
    const int n = quoted_words(line, words, max_words, &d);
    return n < 0 ? refused(err, d, line) : n;
}

// A word too many for the slots, at the lowest bit of stop.starts.
[[gnu::noinline, gnu::cold]] int too_many(const char *line, const split_stop &stop,
                                          int max_words, kestova_error *err) noexcept {
    diag d;
    d.offset = int(stop.group - line) + __builtin_ctzll(stop.starts);
    refuse(&d, refusal::too_many_words, 0, max_words - 1);
    return refused(err, d, line);
}

}  // namespace

}  // namespace kestova

extern "C" {

int kestova_split_words(char *line, char **words, int max_words, unsigned flags,
                        kestova_error *err) noexcept {
    using namespace kestova;
    if (max_words < 1) return refused(err, refusal::bad_size, max_words, 1);
    if ((flags & ~KESTOVA_SPLIT_QUOTES) != 0) return refused(err, refusal::bad_flags, flags);
    int n;
    if (flags & KESTOVA_SPLIT_QUOTES) {
        n = split_quoted(line, words, max_words, err);
        if (n < 0) return -1;
    } else {
        split_stop stop;
        n = split_at_separators(line, std::strlen(line), words, max_words, &stop);
        if (n < 0) return too_many(line, stop, max_words, err);
    }
    words[n] = nullptr;
    accepted(err);
    return n;
}

}  // extern "C"
