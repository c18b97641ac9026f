/* SPDX-License-Identifier: MIT */
/* Copyright the kestova developers */
/*
 * A C99 client of libkestova: reads the words of a typical "add a route"
 * request the way a routing tool does, and prints what it made of each.
 *
 *   typical_request [WORD...]
 *
 * Without words it reads: 10.1.0.0/16 proto zebra table 100 scope link
 */
#include <kestova.h>

#include <stdio.h>
#include <string.h>
#include <sys/socket.h>

/* Each show_ function prints one line for its word and returns 0, or
 * returns -1 when the word cannot be read. */

static int show_prefix(char *word) {
    net_prefix prefix;
    char text[64];
    const char *address;
    if (get_prefix_1(&prefix, word, AF_UNSPEC) != 0) return -1;
    address = rt_addr_n2a(prefix.family, prefix.byte_len, prefix.data, text, sizeof text);
    printf("prefix %-12s -> family %u, address %s, length %d, length given: %s\n", word,
           (unsigned)prefix.family, address != NULL ? address : "(unprintable)",
           prefix.bit_len, (prefix.flags & PREFIX_LEN_GIVEN) ? "yes" : "no");
    return 0;
}

/* A route attribute by name or number, printed with the number it stands
 * for and the name that number prints back as. */
static void show_named(const char *keyword, const char *word, uint32_t id, const char *name) {
    printf("%-6s %-12s -> %u (%s)\n", keyword, word, id, name);
}

static int show_proto(const char *word) {
    uint32_t id;
    char buf[16];
    if (rtnl_rtprot_a2n(&id, word) != 0) return -1;
    show_named("proto", word, id, rtnl_rtprot_n2a((int)id, buf, sizeof buf));
    return 0;
}

static int show_table(const char *word) {
    uint32_t id;
    char buf[16];
    if (rtnl_rttable_a2n(&id, word) != 0) return -1;
    show_named("table", word, id, rtnl_rttable_n2a(id, buf, sizeof buf));
    return 0;
}

static int show_scope(const char *word) {
    uint32_t id;
    char buf[16];
    if (rtnl_rtscope_a2n(&id, word) != 0) return -1;
    show_named("scope", word, id, rtnl_rtscope_n2a((int)id, buf, sizeof buf));
    return 0;
}

int main(int argc, char **argv) {
    static const char *typical[] = {"10.1.0.0/16", "proto", "zebra", "table",
                                    "100", "scope", "link"};
    char copy[7][32];
    char *words[64];
    int count, i, status = 0;

    if (argc > 1) {
        count = argc - 1 < 64 ? argc - 1 : 64;
        for (i = 0; i < count; i++) words[i] = argv[i + 1];
    } else {
        count = 7;
        for (i = 0; i < count; i++) {
            strcpy(copy[i], typical[i]);
            words[i] = copy[i];
        }
    }

    for (i = 0; i < count; i++) {
        char *w = words[i];
        int (*show)(const char *) = NULL;
        int ok;
        /* Any abbreviation selects a keyword; the order of the tests
         * decides between keywords that share a beginning. */
        if (matches(w, "proto") == 0)
            show = show_proto;
        else if (matches(w, "table") == 0)
            show = show_table;
        else if (matches(w, "scope") == 0)
            show = show_scope;
        if (show != NULL) {
            if (++i >= count) incomplete_command();
            ok = show(words[i]);
        } else {
            ok = show_prefix(w);
        }
        if (ok != 0) {
            printf("%-6s %-12s -> not understood\n", show ? w : "prefix", words[i]);
            status = 1;
        }
    }
    return status;
}
