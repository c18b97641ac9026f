/*
 * A C99 client of libkestova: reads the words of a typical "add a route"
 * request the way a routing tool does, and prints what it made of each.
 *
 *   typical_request [WORD...]
 *
 * Without words it reads: 10.1.0.0/16 proto zebra table 100 scope link
 */
#include <kestova.h>

#include <stdio.h>
#include <string.h>

static int read_number(const char *keyword, const char *word) {
    unsigned int value;
    if (get_unsigned(&value, word, 0) != 0) {
        printf("%-6s %-12s -> (not read yet)\n", keyword, word);
        return 0;
    }
    printf("%-6s %-12s -> %u\n", keyword, word, value);
    return 0;
}

int main(int argc, char **argv) {
    static const char *typical[] = {"10.1.0.0/16", "proto", "zebra", "table",
                                    "100", "scope", "link"};
    char copy[7][32];
    char *words[64];
    int count, i, status = 0;

    if (argc > 1) {
        count = argc - 1 < 64 ? argc - 1 : 64;
        for (i = 0; i < count; i++) words[i] = argv[i + 1];
    } else {
        count = 7;
        for (i = 0; i < count; i++) {
            strcpy(copy[i], typical[i]);
            words[i] = copy[i];
        }
    }

    for (i = 0; i < count; i++) {
        const char *w = words[i];
        if (matches(w, "proto") == 0 || matches(w, "table") == 0 ||
            matches(w, "scope") == 0) {
            if (++i >= count) incomplete_command();
            if (read_number(w, words[i]) != 0) status = 1;
        } else {
            const char *slash = strchr(w, '/');
            unsigned int len;
            if (slash != NULL && get_unsigned(&len, slash + 1, 0) == 0)
                printf("%-6s %-12s -> prefix length %u\n", "prefix", w, len);
            else
                printf("%-6s %-12s -> (not read yet)\n", "prefix", w);
        }
    }
    return status;
}
