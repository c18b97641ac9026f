/* SPDX-License-Identifier: MIT */
/* Copyright the kestova developers */
/*
 * Reads hardware addresses with kestova_parse_lladdr, with and without a
 * byte count asked for.
 */
#include <kestova.h>

#include <stdio.h>

static void show(const char *word, int want) {
    unsigned char buf[32];
    char text[100];
    kestova_error err;
    int n = kestova_parse_lladdr(buf, sizeof buf, word, want, &err);
    printf("%-18s want %d: ", word, want);
    if (n >= 0)
        printf("%d bytes %s\n", n, ll_addr_n2a(buf, n, 1, text, sizeof text));
    else
        printf("%s: %s\n", kestova_error_name(err.code), err.text);
}

int main(void) {
    show("00:11:22:33:44:55", 6);
    show("00-11-22-33-44-55", 0);
    show("00-11-22-33-44-55", 6);
    show("00:zz:22", 0);
    show("00:100", 0);
    show("192.0.2.1", 4);
    return 0;
}
