/* SPDX-License-Identifier: MIT */
/* Copyright the kestova developers */
/* The public header alone, in the C dialect of the build. */
#include <kestova.h>

int main(void) {
    net_prefix p;
    p.flags = PREFIX_LEN_GIVEN;
    return (int)(p.flags - PREFIX_LEN_GIVEN) + matches("", "x");
}
