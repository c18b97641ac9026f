/* SPDX-License-Identifier: MIT */
/* Copyright the kestova developers */
/*
 * Reads routing table and DS field words with kestova_parse_name: names,
 * numbers by the strict rules, and the words it refuses.
 */
#include <kestova.h>

#include <stdio.h>

static void show(int table, const char *what, const char *word) {
    uint32_t id = 0;
    kestova_error err;
    printf("%-8s %-12s ", what, word);
    if (kestova_parse_name(table, &id, word, &err) == 0)
        printf("%u\n", (unsigned)id);
    else
        printf("%s: %s\n", kestova_error_name(err.code), err.text);
}

int main(void) {
    show(KESTOVA_TABLE_RTTABLES, "table", "main");
    show(KESTOVA_TABLE_RTTABLES, "table", "100");
    show(KESTOVA_TABLE_RTTABLES, "table", "-1");
    show(KESTOVA_TABLE_RTTABLES, "table", "4294967296");
    show(KESTOVA_TABLE_RTTABLES, "table", "010");
    show(KESTOVA_TABLE_DSFIELD, "dsfield", "0x10");
    show(KESTOVA_TABLE_DSFIELD, "dsfield", "ff");
    show(KESTOVA_TABLE_DSFIELD, "dsfield", "100");
    return 0;
}
