/* SPDX-License-Identifier: MIT */
/* Copyright the kestova developers */
/*
 * Reads a batch of commands from standard input as a batch-driven tool
 * does: one logical line at a time (comments cut, lines ending in a
 * backslash joined to the next), split into words, each shown with the
 * physical line it ended on.
 */
#include <kestova.h>

#include <stdio.h>
#include <stdlib.h>

int main(void) {
    char *line = NULL;
    size_t size = 0;
    char *words[16];

    while (getcmdline(&line, &size, stdin) >= 0) {
        int count = makeargs(line, words, 16);
        int i;
        if (count == 0)
            continue; /* blank or comment only */
        printf("line %d:", cmdlineno);
        for (i = 0; i < count; i++)
            printf(" [%s]", words[i]);
        printf("\n");
    }
    free(line);
    return 0;
}
