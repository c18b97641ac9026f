/* SPDX-License-Identifier: MIT */
/* Copyright the kestova developers */
/*
 * Reads addresses and prefixes as a routing tool reads its destination
 * words, and prints each back with its family and prefix length.
 */
#include <kestova.h>

#include <stdio.h>
#include <string.h>
#include <sys/socket.h>

int main(void) {
    static const char *const words[] = {
        "10.1.0.0/16", "10.1/16",       "192.168.1.7",        "0x7f.1",
        "010.0.0.1",   "2001:db8::/32", "10.0.0.0/255.0.0.0", "default",
        "10.0.0.0/33", "08.1.1.1"};
    size_t i;

    for (i = 0; i < sizeof words / sizeof words[0]; i++) {
        char word[64];
        char text[64];
        net_prefix prefix;
        const char *address;
        int given;

        /* get_prefix_1 needs a writable word: it cuts it at the '/'
         * during the call (and puts the '/' back). */
        strcpy(word, words[i]);
        if (get_prefix_1(&prefix, word, AF_UNSPEC) != 0) {
            printf("%-20s refused\n", word);
            continue;
        }
        /* "default", "all" and "any" hold no address bytes. */
        if (prefix.byte_len == 0)
            address = "any";
        else
            address = rt_addr_n2a(prefix.family, prefix.byte_len,
                                  prefix.data, text, sizeof text);
        given = (prefix.flags & PREFIX_LEN_GIVEN) != 0;
        printf("%-20s family %-2u %s/%d%s\n", word,
               (unsigned)prefix.family, address, prefix.bit_len,
               given ? "" : " (implied length)");
    }
    return 0;
}
