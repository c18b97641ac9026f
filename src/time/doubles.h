/* SPDX-License-Identifier: MIT */
/* Copyright the kestova developers */
// The double arithmetic of the time values, rounded as IEEE 754 double
// arithmetic rounds each operation (to nearest, ties to even) and decided
// on integers, so that every processor gives the same bits: the x87 unit of
// 32-bit x86 keeps wider intermediates with a wider exponent range, rounds
// twice when it stores them, and fused multiply-add would round once where
// two roundings are due.  The few operations of a conversion are done
// here: a product of two doubles (the exact product of their significands,
// then rounded), and a quotient by a power of ten (the hardware's division
// as a first guess, corrected by an exact comparison).
#pragma once

#include <cstdint>
#include <cstring>

#ifdef __FAST_MATH__
#error "time values need IEEE double arithmetic: do not build with -ffast-math"
#endif

namespace kestova::doubles {

inline uint64_t bits_of(double v) noexcept {
    uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

inline double of_bits(uint64_t b) noexcept {
    double v;
    std::memcpy(&v, &b, sizeof v);
    return v;
}

constexpr uint64_t fraction_mask = (uint64_t(1) << 52) - 1;
constexpr uint64_t hidden_bit = uint64_t(1) << 52;
constexpr uint64_t sign_bit = uint64_t(1) << 63;

// An unsigned 128-bit number (32-bit targets have no __int128).
struct u128 {
    uint64_t hi, lo;
};

inline u128 multiply(uint64_t a, uint64_t b) noexcept {
#ifdef __SIZEOF_INT128__
    const unsigned __int128 p = (unsigned __int128)a * b;  // one instruction on 64-bit targets
    return {uint64_t(p >> 64), uint64_t(p)};
#else
    const uint64_t a0 = uint32_t(a), a1 = a >> 32, b0 = uint32_t(b), b1 = b >> 32;
    const uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0;
    const uint64_t mid = (p00 >> 32) + uint32_t(p01) + uint32_t(p10);
    return {a1 * b1 + (p01 >> 32) + (p10 >> 32) + (mid >> 32), mid << 32 | uint32_t(p00)};
#endif
}

inline int width(u128 p) noexcept {
    return p.hi != 0 ? 128 - __builtin_clzll(p.hi) : p.lo != 0 ? 64 - __builtin_clzll(p.lo) : 0;
}

// The low 64 bits of p >> n, 0 <= n < 128.
inline uint64_t shifted_right(u128 p, int n) noexcept {
    if (n >= 64) return p.hi >> (n - 64);
    return n == 0 ? p.lo : p.lo >> n | p.hi << (64 - n);
}

// Whether any of the n lowest bits of p is set, 0 <= n < 128.
inline bool any_below(u128 p, int n) noexcept {
    if (n >= 64) return p.lo != 0 || (p.hi & ((uint64_t(1) << (n - 64)) - 1)) != 0;
    return (p.lo & ((uint64_t(1) << n) - 1)) != 0;
}

// p * 2^e rounded to the nearest double, ties to even: a subnormal
// result keeps the bits it has room for, one above the largest finite
// double is infinite.  p is not 0 and has at most 106 bits (a product of
// two significands).
inline double rounded(u128 p, int e, bool negative) noexcept {
    const uint64_t sign = negative ? sign_bit : 0;
    const int n = width(p);
    const int top = n - 1 + e;  // the value lies in [2^top, 2^(top + 1))
    if (top > 1023) return of_bits(sign | uint64_t(0x7ff) << 52);
    const int kept = top >= -1022 ? 53 : top + 1075;  // bits of the result
    if (kept < 0) return of_bits(sign);  // below half the least subnormal
    const int drop = n - kept;
    uint64_t m;
    if (drop <= 0) {
        m = p.lo << -drop;  // at most 53 bits: exact
    } else {
        m = shifted_right(p, drop);
        const bool half = (shifted_right(p, drop - 1) & 1) != 0;
        if (half && ((m & 1) != 0 || any_below(p, drop - 1))) ++m;
    }
    // A normal m carries the hidden bit, which adds one to the exponent
    // field; a rounding up to the next power of two adds one more, and
    // past the largest exponent gives the infinity's bits.  A subnormal m
    // rounded up to 2^52 is the least normal double.
    return of_bits(sign | (top >= -1022 ? (uint64_t(top + 1022) << 52) + m : m));
}

// a * b, rounded once to the nearest double, ties to even.
inline double product(double a, double b) noexcept {
    const uint64_t x = bits_of(a), y = bits_of(b);
    const int ex = int(x >> 52 & 0x7ff), ey = int(y >> 52 & 0x7ff);
    uint64_t mx = x & fraction_mask, my = y & fraction_mask;
    const uint64_t sign = (x ^ y) & sign_bit;
    if (unsigned(ex - 1) < 2046 && unsigned(ey - 1) < 2046) {
        // Two normal doubles: the product of the significands has 105 or
        // 106 bits, of which the top 53 are kept; a normal result is put
        // together here, anything else rounded by the general way below.
        const u128 p = multiply(mx | hidden_bit, my | hidden_bit);
        const int drop = p.hi >> 41 != 0 ? 53 : 52;
        const int field = ex + ey - 1023 + (drop - 52);  // the result's, before a carry
        if (unsigned(field - 1) < 2046) {
            uint64_t m = p.hi << (64 - drop) | p.lo >> drop;
            const uint64_t below = p.lo << (65 - drop);  // the bits under the half bit
            if ((p.lo >> (drop - 1) & 1) != 0 && (below != 0 || (m & 1) != 0)) ++m;
            return of_bits(sign | ((uint64_t(field - 1) << 52) + m));
        }
    }
    // A zero, an infinity or a NaN: nothing is rounded, and the hardware's
    // product is the one answer.
    if ((ex == 0 && mx == 0) || (ey == 0 && my == 0) || ex == 0x7ff || ey == 0x7ff) return a * b;
    if (ex != 0) mx |= hidden_bit;
    if (ey != 0) my |= hidden_bit;
    return rounded(multiply(mx, my), (ex != 0 ? ex : 1) + (ey != 0 ? ey : 1) - 2 * 1075, sign != 0);
}

constexpr double powers_of_ten[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                    1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                    1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

constexpr uint64_t five_to(int f) noexcept {
    uint64_t v = 1;
    while (f-- > 0) v *= 5;
    return v;
}

// n / 10^f rounded to the nearest double, ties to even, given a guess
// within one unit in the last place of it: n <= 2^53, 1 <= f <= 22.
//
// With the guess m * 2^e, the exact quotient is n / (5^f * 2^f), and
// r = n * 2^(1 - e - f) - 2m * 5^f is 2 * 5^f times its distance from the
// guess in units of 2^e: the guess is the nearest double while |r| is
// below 5^f (for m = 2^52, the double below lies 2^(e-1) away, so below
// r > -5^f / 2).  |r| stays under 2^54, so its low 64 bits, the wrapped
// differences of the low 64 bits of both terms, are r itself.
inline double corrected_quotient(uint64_t n, int f, double guess) noexcept {
    static constexpr uint64_t fives[] = {
        five_to(0),  five_to(1),  five_to(2),  five_to(3),  five_to(4),  five_to(5),
        five_to(6),  five_to(7),  five_to(8),  five_to(9),  five_to(10), five_to(11),
        five_to(12), five_to(13), five_to(14), five_to(15), five_to(16), five_to(17),
        five_to(18), five_to(19), five_to(20), five_to(21), five_to(22)};
    uint64_t b = bits_of(guess);
    const uint64_t m = (b & fraction_mask) | hidden_bit;  // the quotient is at least 10^-22
    const int e = int(b >> 52) - 1075;
    const int g = 1 - e - f;  // 0 <= g, since the quotient is below 2^53 / 10^f
    const int64_t five = int64_t(fives[f]);
    const int64_t r = int64_t((g < 64 ? n << g : 0) - 2 * m * uint64_t(five));
    const bool odd = (m & 1) != 0;
    if (r > five || (r == five && odd))
        ++b;
    else if (m == hidden_bit ? 2 * r < -five : r < -five || (r == -five && odd))
        --b;
    return of_bits(b);
}

// n / 10^f rounded to the nearest double, ties to even, for n <= 2^53 and
// 0 <= f <= 22: the one rounding of IEEE double division, which x87
// arithmetic does twice.
inline double decimal_quotient(uint64_t n, int f) noexcept {
    const double exact = double(int64_t(n));
    if (n == 0 || f == 0) return exact;
    // The guess is stored as a double, whatever the registers hold.
    return corrected_quotient(n, f, exact / powers_of_ten[f]);
}

// The sign of p * 2^s - q, s of any size.
inline int compare_scaled(u128 p, int s, u128 q) noexcept {
    auto compare = [](u128 a, u128 b) {
        return a.hi != b.hi ? (a.hi < b.hi ? -1 : 1) : a.lo != b.lo ? (a.lo < b.lo ? -1 : 1) : 0;
    };
    auto shifted_left = [](u128 a, int n) -> u128 {  // 0 <= n < 128, no bit lost
        if (n == 0) return a;
        if (n >= 64) return {a.lo << (n - 64), 0};
        return {a.hi << n | a.lo >> (64 - n), a.lo << n};
    };
    const int np = width(p), nq = width(q);
    if (np == 0) return nq == 0 ? 0 : -1;
    if (s >= 0) return np + s > 128 ? 1 : compare(shifted_left(p, s), q);
    if (nq == 0) return 1;
    return nq - s > 128 ? -1 : compare(p, shifted_left(q, -s));
}

// Whether v, finite and above 0, is the double nearest to num / den, ties
// to even: num / den lies between the midpoints of v and its neighbours.
inline bool nearest_to(double v, uint64_t num, uint64_t den) noexcept {
    const uint64_t b = bits_of(v);
    const int field = int(b >> 52);
    const uint64_t m = (b & fraction_mask) | (field != 0 ? hidden_bit : 0);
    const int e = (field != 0 ? field : 1) - 1075;
    // The midpoints are (4m - 2) * 2^(e-2) and (4m + 2) * 2^(e-2); below
    // the least of a binade, (4m - 1) * 2^(e-2).
    const uint64_t below = 4 * m - (m == hidden_bit && field > 1 ? 1 : 2), above = 4 * m + 2;
    const u128 exact = {0, num};
    const int low = compare_scaled(exact, 2 - e, multiply(below, den));
    const int high = compare_scaled(exact, 2 - e, multiply(above, den));
    const bool even = (m & 1) == 0;
    return (low > 0 || (low == 0 && even)) && (high < 0 || (high == 0 && even));
}

}  // namespace kestova::doubles
