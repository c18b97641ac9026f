/* SPDX-License-Identifier: MIT */
/* Copyright the kestova developers */
/*
 * Splits each line of standard input with kestova_split_words and shell
 * quotes, into at most five words, and prints them in brackets; a line it
 * refuses is reported with its number, and the reading goes on.
 */
#include <kestova.h>

#include <stdio.h>
#include <string.h>

int main(void) {
    char line[256];
    int number = 0;

    while (fgets(line, sizeof line, stdin) != NULL) {
        char *words[6];
        kestova_error err;
        int i, n;
        number++;
        n = kestova_split_words(line, words, 6, KESTOVA_SPLIT_QUOTES, &err);
        if (n < 0) {
            printf("line %d: %s at byte %d: %s\n", number,
                   kestova_error_name(err.code), err.offset, err.text);
            continue;
        }
        printf("line %d:", number);
        for (i = 0; i < n; i++) printf(" [%s]", words[i]);
        printf("\n");
    }
    return 0;
}
