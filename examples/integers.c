/* SPDX-License-Identifier: MIT */
/* Copyright the kestova developers */
/*
 * Reads the same words with three of the integer parsers and shows what
 * each makes of them: the number stored, or "refused" with the variable
 * left as it was.
 */
#include <kestova.h>

#include <stdio.h>

int main(void) {
    static const char *const words[] = {"42",   " 42", "42 ",
                                        "0x10", "010", "08",
                                        "-1",   "256", "4294967296"};
    size_t i;

    printf("%-12s %-10s %-12s %s\n", "word", "get_u8", "get_u32",
           "get_integer");
    for (i = 0; i < sizeof words / sizeof words[0]; i++) {
        uint8_t u8 = 7;
        uint32_t u32 = 7;
        int s32 = 7;
        char quoted[16];
        snprintf(quoted, sizeof quoted, "\"%s\"", words[i]);
        printf("%-12s ", quoted);
        if (get_u8(&u8, words[i], 0) == 0)
            printf("%-10u ", (unsigned)u8);
        else
            printf("%-10s ", "refused");
        if (get_u32(&u32, words[i], 0) == 0)
            printf("%-12lu ", (unsigned long)u32);
        else
            printf("%-12s ", "refused");
        if (get_integer(&s32, words[i], 0) == 0)
            printf("%d\n", s32);
        else
            printf("refused\n");
    }
    return 0;
}
