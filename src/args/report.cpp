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

int matches(const char *word, const char *keyword) noexcept {
    size_t n = strlen(word);
    // A word longer than the keyword abbreviates nothing, whatever its
    // leading bytes are.
    if (strnlen(keyword, n) < n) return -1;
    return memcmp(keyword, word, n);
}

}  // extern "C"
