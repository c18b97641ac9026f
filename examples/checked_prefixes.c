/* SPDX-License-Identifier: MIT */
/* Copyright the kestova developers */
/*
 * Reads prefixes with kestova_parse_prefix, without flags (the readings of
 * get_prefix_1), with KESTOVA_ADDR_STRICT and with KESTOVA_ADDR_NETWORK.
 */
#include <kestova.h>

#include <stdio.h>
#include <sys/socket.h>

static void show(const char *word, unsigned flags, const char *how) {
    net_prefix p;
    kestova_error err;
    char buf[64];
    printf("%-16s %-8s ", word, how);
    if (kestova_parse_prefix(&p, word, AF_UNSPEC, flags, &err) == 0)
        printf("%s/%d\n", rt_addr_n2a(p.family, p.byte_len, p.data, buf, sizeof buf),
               p.bit_len);
    else
        printf("%s: %s\n", kestova_error_name(err.code), err.text);
}

int main(void) {
    show("10.0.0.0/8", 0, "plain");
    show("10.0.0.0/33", 0, "plain");
    show("300.1.2.3/8", 0, "plain");
    show("1.2.3.04", 0, "plain");
    show("1.2.3.04", KESTOVA_ADDR_STRICT, "strict");
    show("10.1/16", 0, "plain");
    show("10.1/16", KESTOVA_ADDR_STRICT, "strict");
    show("10.0.0.1/8", 0, "plain");
    show("10.0.0.1/8", KESTOVA_ADDR_NETWORK, "network");
    show("2001:db8::/32", KESTOVA_ADDR_STRICT | KESTOVA_ADDR_NETWORK, "both");
    return 0;
}
