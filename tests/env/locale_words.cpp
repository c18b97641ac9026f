// SPDX-License-Identifier: MIT
// Copyright the kestova developers
// Reads a table of words with every reader whose result could depend on the
// locale (a decimal point, letters compared without case), after
// setlocale(LC_ALL, LOCALE), and prints one line per word.  The locale test
// runs it under the C locale and under others and compares the lines.
// usage: locale_words LOCALE
#include <kestova.h>

#include <cctype>
#include <clocale>
#include <cstdio>
#include <cstring>

namespace {

// Time values with a point, at a rate of 1000: strtod reads the point of
// the caller's locale.  Also words with a comma, which a decimal-comma
// locale would read as a fraction.
constexpr const char *time_words[] = {
    "1.5s", "0.5ms", "2.25ms", "1.0s", "1.5", "0.07s", " 2.5", "+1.5e1.ms",
    "1,5s", "1,5.s", "1.5,s", "0x1.8p1s", "1.5SEC", "2.5Jiffies", ".5", "5.",
};

// Protocol names in every case: strcasecmp folds 'I' to a dotless i in a
// Turkish locale.  0xdd and 0xfd are the dotted capital I and the dotless
// small i in ISO-8859-9, "\xc4\xb0" the dotted capital I in UTF-8: none of
// them is an ASCII letter, so none names a protocol.
constexpr const char *protocol_words[] = {
    "ip", "IP", "Ip", "iP", "IPV6", "ipv6", "IPv6", "IPX", "IPv4", "TIPC", "Irda",
    "ARP", "\xddP", "\xfdp", "\xddPV6", "\xc4\xb0P", "\xc4\xb1p", "ip ", "0x800",
};

}  // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: locale_words LOCALE\n");
        return 2;
    }
    const char *name = setlocale(LC_ALL, argv[1]);
    if (name == nullptr) {
        fprintf(stderr, "locale_words: cannot set the locale %s\n", argv[1]);
        return 3;
    }
    // What the locale is like, so that the test knows the words are read in
    // a locale that differs where it matters.
    printf("locale %s: decimal point \"%s\", tolower('I') %#x\n", name,
           localeconv()->decimal_point, unsigned(tolower('I')));

    __velmarch_hz_internal = 1000;
    for (const char *w : time_words) {
        unsigned int out = 0;
        int raw = -1;
        int ret = get_jiffies(&out, w, 0, &raw);
        printf("get_jiffies \"%s\": %d %u %d\n", w, ret, ret == 0 ? out : 0, raw);
    }
    for (const char *w : protocol_words) {
        uint16_t id = 0;
        int ret = ll_proto_a2n(&id, w);
        printf("ll_proto_a2n \"%s\": %d %#x\n", w, ret, unsigned(id));
    }
    return 0;
}
