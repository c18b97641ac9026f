/* SPDX-License-Identifier: MIT */
/* Copyright the kestova developers */
/*
 * Reads time values with kestova_parse_jiffies at two clock rates that the
 * program sets itself (a tool may store its own before its first
 * conversion; here it does so again between its words).
 */
#include <kestova.h>

#include <stdio.h>

static void show(const char *word) {
    unsigned ticks = 0;
    int raw = 0;
    kestova_error err;
    printf("%-7s at %-10d ", word, __velmarch_hz_internal);
    if (kestova_parse_jiffies(&ticks, word, 0, &raw, &err) == 0)
        printf("%u ticks%s\n", ticks, raw ? " (no unit)" : "");
    else
        printf("%s: %s\n", kestova_error_name(err.code), err.text);
}

int main(void) {
    __velmarch_hz_internal = 1000;
    show("250ms");
    show("1.5s");
    show("40");
    show("5 s");
    __velmarch_hz_internal = 1000000000;
    show("4s");
    show("5s");
    return 0;
}
