/* SPDX-License-Identifier: MIT */
/* Copyright the kestova developers */
/* Prints the kernel clock rate __get_hz finds and whether the process runs
 * in secure execution, for a set-user-ID copy of this program. */
#include <kestova.h>

#include <stdio.h>
#include <sys/auxv.h>

/* Under AddressSanitizer: a set-user-ID process cannot be leak-checked
 * (the leak checker cannot inspect it), and nothing here allocates. */
const char *__asan_default_options(void);
const char *__asan_default_options(void) { return "detect_leaks=0"; }

int main(void) {
    printf("%d secure=%lu\n", __get_hz(), getauxval(AT_SECURE));
    return 0;
}
