/* SPDX-License-Identifier: MIT */
/* Copyright the kestova developers */
// Short decimal numbers with a point, converted without strtod and with
// the same double: the time values tools are given ("1.5", "0.25", "10.")
// are a few digits, and for those the quotient of two exact numbers,
// rounded once, is the correctly rounded value, as strtod's result is.
#pragma once

#include "time/doubles.h"

#include <cstdint>

namespace kestova {

// Reads digits with one point among them ("1.5", "10.", ".5"), at least
// one digit, at the very start of text: no white space, sign, exponent,
// hexadecimal or special form.  When the digits, without the point, make
// a number of at most 2^53 and at most 22 of them follow the point, the
// value is that number divided by the power of ten, rounded once to the
// nearest double (time/doubles.h): the C library's strtod in the C locale
// gives the same bits.  Stores the value and the end and returns true
// then; returns false for any other text (which strtod must read), also
// when an "e" or "E" follows the digits.
inline bool read_short_decimal(const char *text, double *value, const char **end) noexcept {
    auto s = reinterpret_cast<const unsigned char *>(text);
    uint64_t n = 0;
    int digits = 0;  // significant ones: 19 decimal digits always fit 64 bits
    bool any = false;
    const unsigned char *point = nullptr;
    for (;; ++s) {
        const unsigned d = unsigned(*s) - '0';
        if (d < 10) {
            if ((n != 0 || d != 0) && ++digits > 19) return false;
            n = n * 10 + d;
            any = true;
        } else if (*s == '.' && point == nullptr) {
            point = s;
        } else {
            break;
        }
    }
    if (point == nullptr || !any || (*s | 0x20) == 'e') return false;
    const long fraction = long(s - point) - 1;
    if (n > (uint64_t(1) << 53) || fraction > 22) return false;
    *value = doubles::decimal_quotient(n, int(fraction));
    *end = reinterpret_cast<const char *>(s);
    return true;
}

}  // namespace kestova
