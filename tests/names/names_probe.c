/* SPDX-License-Identifier: MIT */
/* Copyright the kestova developers */
/* Prints the name of route protocol 77 and whether the process runs in
 * secure execution, with no vendor directory: for a set-user-ID copy of
 * this program, run with KESTOVA_CONFDIR in its environment. */
#include <kestova.h>

#include <stdio.h>
#include <sys/auxv.h>

/* Under AddressSanitizer: a set-user-ID process cannot be leak-checked. */
const char *__asan_default_options(void);
const char *__asan_default_options(void) { return "detect_leaks=0"; }

int main(void) {
    char buf[16];
    if (kestova_set_vendordir("") != 0) return 1;
    printf("%s secure=%lu\n", rtnl_rtprot_n2a(77, buf, sizeof buf), getauxval(AT_SECURE));
    return 0;
}
