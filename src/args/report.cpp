// SPDX-License-Identifier: MIT
// Copyright the kestova developers
// The fatal argument reporters and the keyword abbreviation test.
#include <kestova.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" {

void incomplete_command(void) noexcept {
    fputs("Command line is not complete. Try option \"help\"\n", stderr);
    exit(-1);
}

void duparg(const char *keyword, const char *word) noexcept {
    fprintf(stderr, "Error: duplicate \"%s\": \"%s\" is the second value.\n", keyword, word);
    exit(-1);
}

void duparg2(const char *keyword, const char *word) noexcept {
    fprintf(stderr, "Error: either \"%s\" is duplicate, or \"%s\" is a garbage.\n", keyword, word);
    exit(-1);
}

// The parameters come explanation first, but the message shows the word
// first: callers rely on that order.
void invarg(const char *reason, const char *word) noexcept {
    fprintf(stderr, "Error: argument \"%s\" is wrong: %s\n", word, reason);
    exit(-1);
}

void missarg(const char *keyword) noexcept {
    fprintf(stderr, "Error: argument \"%s\" is required\n", keyword);
    exit(-1);
}

// One pass over both texts, without a call per test: tools test each word
// against one keyword after another, so most calls end at the first byte.
int matches(const char *word, const char *keyword) noexcept {
    auto w = reinterpret_cast<const unsigned char *>(word);
    auto k = reinterpret_cast<const unsigned char *>(keyword);
    size_t i = 0;
    while (w[i] == k[i]) {
        if (w[i] == '\0') return 0;
        ++i;
    }
    if (w[i] == '\0') return 0;  // the word is a leading part of the keyword
    // They differ at i.  A word longer than the keyword abbreviates nothing,
    // whatever its leading bytes are (-1); otherwise the difference decides.
    // So a negative difference needs no lengths, nor does a keyword that
    // ends here: -1 either way.
    if (k[i] < w[i]) return -1;
    const int diff = int(k[i]) - int(w[i]);
    for (size_t j = i + 1;; ++j) {
        if (w[j] == '\0') return diff;
        if (k[j] == '\0') return -1;
    }
}

}  // extern "C"
