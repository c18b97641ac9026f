/* SPDX-License-Identifier: MIT */
/* Copyright the kestova developers */
// Short decimal numbers with a point, converted without strtod and with
// the same double: the time values tools are given ("1.5", "0.25", "10.")
// are a few digits, and for those one division of two exact doubles is
// the correctly rounded value, as strtod's result is.
#pragma once

#include <cfloat>
#include <cstdint>

// The time values' doubles (this quotient, the tick counts' products)
// must round each operation to double, as on the 32-bit target.  x87
// arithmetic (32-bit x86 without -mfpmath=sse, which the build adds there)
// keeps wider intermediates and rounds twice; fast-math may reorder or
// replace the division.  Either gives other values for some words.  (The
// build also turns off fused multiply-add, which would round once where
// the target rounds twice.)
#if FLT_EVAL_METHOD != 0
#error "time values need double arithmetic that rounds each operation: build with -msse2 -mfpmath=sse on 32-bit x86"
#endif
#ifdef __FAST_MATH__
#error "time values need IEEE double arithmetic: do not build with -ffast-math"
#endif

namespace kestova {

// Reads digits with one point among them ("1.5", "10.", ".5"), at least
// one digit, at the very start of text: no white space, sign, exponent,
// hexadecimal or special form.  When the digits, without the point, make
// a number of at most 2^53 and at most 22 of them follow the point, the
// value is that number divided by the power of ten, both exact doubles,
// so the one rounding of the division gives the nearest double: the C
// library's strtod in the C locale gives the same bits.  Stores the value
// and the end and returns true then; returns false for any other text
// (which strtod must read), also when an "e" or "E" follows the digits.
inline bool read_short_decimal(const char *text, double *value, const char **end) noexcept {
    static constexpr double powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                        1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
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
    *value = double(n) / powers[fraction];
    *end = reinterpret_cast<const char *>(s);
    return true;
}

}  // namespace kestova
