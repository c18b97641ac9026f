// SPDX-License-Identifier: MIT
// Copyright the kestova developers
// Reads a table of words with every reader whose result could depend on the
// locale (a decimal point, letters compared without case), after
// setlocale(LC_ALL, LOCALE), and prints one line per word.  The locale test
// runs it under the C locale and under others and compares the lines.
// usage: locale_words LOCALE
#include <kestova.h>

#include "locale_words.h"

#include <cctype>
#include <clocale>
#include <cstdio>
#include <cstring>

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
    for (const char *w : locale_time_words) {
        unsigned int out = 0;
        int raw = -1;
        int ret = get_jiffies(&out, w, 0, &raw);
        printf("get_jiffies \"%s\": %d %u %d\n", w, ret, ret == 0 ? out : 0, raw);
    }
    for (const char *w : locale_protocol_words) {
        uint16_t id = 0;
        int ret = ll_proto_a2n(&id, w);
        printf("ll_proto_a2n \"%s\": %d %#x\n", w, ret, unsigned(id));
    }
    return 0;
}
