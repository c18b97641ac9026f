/* SPDX-License-Identifier: MIT */
/* Copyright the kestova developers */
/*
 * A batch of "KIND WORD" lines on standard input, each read with the
 * checked reader of its kind; a refused word is reported with its line
 * and the error's name, and the batch goes on.  The program decides what
 * the refusals cost: here a count at the end.
 */
#include <kestova.h>

#include <stdio.h>
#include <string.h>
#include <sys/socket.h>

static int read_word(const char *kind, const char *word, kestova_error *err) {
    net_prefix p;
    uint32_t u32;
    uint8_t u8;
    unsigned ticks;
    if (strcmp(kind, "metric") == 0) return kestova_parse_u32(&u32, word, 10, err);
    if (strcmp(kind, "tos") == 0) return kestova_parse_u8(&u8, word, 0, err);
    if (strcmp(kind, "table") == 0)
        return kestova_parse_name(KESTOVA_TABLE_RTTABLES, &u32, word, err);
    if (strcmp(kind, "to") == 0)
        return kestova_parse_prefix(&p, word, AF_UNSPEC, KESTOVA_ADDR_NETWORK, err);
    if (strcmp(kind, "via") == 0) return kestova_parse_addr(&p, word, AF_INET, KESTOVA_ADDR_STRICT, err);
    if (strcmp(kind, "expires") == 0) return kestova_parse_jiffies(&ticks, word, 0, NULL, err);
    return -2;
}

int main(void) {
    char line[256];
    int number = 0, refused = 0;

    __velmarch_hz_internal = 100;
    while (fgets(line, sizeof line, stdin) != NULL) {
        char *words[3];
        kestova_error err;
        int r;
        number++;
        if (kestova_split_words(line, words, 3, 0, &err) != 2) {
            printf("line %d: not KIND WORD\n", number);
            refused++;
            continue;
        }
        r = read_word(words[0], words[1], &err);
        if (r == -2) {
            printf("line %d: unknown kind %s\n", number, words[0]);
            refused++;
        } else if (r != 0) {
            printf("line %d: %s \"%s\": %s: %s\n", number, words[0], words[1],
                   kestova_error_name(err.code), err.text);
            refused++;
        }
    }
    printf("%d lines, %d refused\n", number, refused);
    return 0;
}
