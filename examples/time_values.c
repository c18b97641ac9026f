/* SPDX-License-Identifier: MIT */
/* Copyright the kestova developers */
/*
 * Converts time values into clock ticks at a rate of 100 ticks a
 * second, the rate stored by the program itself so that no file is
 * read.
 */
#include <kestova.h>

#include <stdio.h>

int main(void) {
    static const char *const words[] = {
        "1s",  "1.5s", "250ms", "0.07s", "70ms",
        "1ns", "15",   "15j",   "1 s",   "-1.5s"};
    size_t i;

    __velmarch_hz_internal = 100;
    for (i = 0; i < sizeof words / sizeof words[0]; i++) {
        unsigned int ticks;
        int raw = -1;
        printf("%-8s ", words[i]);
        if (get_jiffies(&ticks, words[i], 0, &raw) == 0)
            printf("%u %s%s\n", ticks, ticks == 1 ? "tick" : "ticks",
                   raw ? " (a bare number)" : "");
        else
            printf("refused\n");
    }
    return 0;
}
