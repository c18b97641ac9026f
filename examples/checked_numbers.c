/* SPDX-License-Identifier: MIT */
/* Copyright the kestova developers */
/*
 * Reads words with the strict 32-bit reader in base 0 and prints the
 * number, or the error's name, the byte where reading stopped and the
 * reason.
 */
#include <kestova.h>

#include <stdio.h>

int main(void) {
    static const char *const words[] = {"42",   "0x2a", "010",  "-1",
                                        "4294967296", " 7", "7x", ""};
    size_t i;

    for (i = 0; i < sizeof words / sizeof words[0]; i++) {
        uint32_t v = 0;
        kestova_error err;
        if (kestova_parse_u32(&v, words[i], 0, &err) == 0)
            printf("\"%s\": %u\n", words[i], (unsigned)v);
        else
            printf("\"%s\": %s at %d: %s\n", words[i],
                   kestova_error_name(err.code), err.offset, err.text);
    }
    return 0;
}
