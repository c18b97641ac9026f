/* SPDX-License-Identifier: MIT */
/* Copyright the kestova developers */
/*
 * Reads hardware addresses as a link tool reads its "address" word, and
 * shows what each word becomes: the count and the bytes stored, and
 * what is left of the word, which the reader cuts at its colons.
 */
#include <kestova.h>

#include <stdio.h>
#include <string.h>

int main(void) {
    static const char *const words[] = {
        "00:1a:2b:3c:4d:5e",    "0:1:2:3:4:5",
        "00-1a-2b-3c-4d-5e",    "192.168.1.7",
        "00:1a:2b:3c:4d:5e:6f", "00:1g"};
    size_t i;

    printf("%-20s %s %-17s %s\n", "word", "n", "bytes", "word after");
    for (i = 0; i < sizeof words / sizeof words[0]; i++) {
        unsigned char bytes[6];
        char word[32];
        char text[32];
        int count;

        strcpy(word, words[i]); /* the reader writes into the word */
        count = ll_addr_a2n(bytes, (int)sizeof bytes, word);
        printf("%-20s ", words[i]);
        if (count < 0) {
            printf("refused\n");
            continue;
        }
        /* Only a count of 6 is an Ethernet address. */
        printf("%d %-17s \"%s\"\n", count,
               ll_addr_n2a(bytes, count, 1, text, (int)sizeof text),
               word);
    }
    return 0;
}
