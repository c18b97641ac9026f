/* SPDX-License-Identifier: MIT */
/* Copyright the kestova developers */
// Searching and comparing short texts inline, sixteen bytes at a time
// where the target has SSE2, else eight: for lines of a few dozen bytes
// this beats a call to the C library's searches.
//
// A word's bytes are put in little-endian order, so that the lowest
// flagged byte is the first match: the flags of equal_bytes are exact up
// to the first true one (a false flag can only follow a true one).
#pragma once

#include "internal/digits.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kestova {

// The eight bytes at p, the first in the lowest bits.
inline uint64_t load_first_low(const char *p) noexcept {
    uint64_t w;
    memcpy(&w, p, 8);
    if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap64(w);
    return w;
}

// The high bit of each byte of w that equals c, exact up to the first.
constexpr uint64_t equal_bytes(uint64_t w, unsigned char c) noexcept {
    constexpr uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
    const uint64_t x = w ^ (ones * c);
    return (x - ones) & ~x & highs;
}

// The high bit of each byte of w below c (at most 0x80), exact up to the
// first.
constexpr uint64_t below_bytes(uint64_t w, unsigned char c) noexcept {
    constexpr uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
    return (w - ones * c) & ~w & highs;
}

// Whether two NUL-terminated texts are equal.  Names and words are short
// and most compares of a lookup end at the first byte, where the call to
// strcmp would cost more than the compare.
inline bool same_text(const char *a, const char *b) noexcept {
    while (*a == *b) {
        if (*a == '\0') return true;
        ++a;
        ++b;
    }
    return false;
}

// strcasecmp(a, b) == 0 in the C locale, whatever the caller's locale.
constexpr bool ascii_case_equal(const char *a, const char *b) noexcept {
    for (;; ++a, ++b) {
        unsigned char x = ascii_lower(*a), y = ascii_lower(*b);
        if (x != y) return false;
        if (x == '\0') return true;
    }
}

// The first byte of the n bytes at p that equals one of cs, else p + n.
template <unsigned char... cs>
char *find_first_of(char *p, size_t n) noexcept {
    char *const stop = p + n;
#if defined(__SSE2__)
    if (n >= 16) {
        for (;;) {
            // The last block ends at the end, over bytes of the block
            // before, which held no match.
            if (stop - p < 16) p = stop - 16;
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
            const __m128i hits = (_mm_cmpeq_epi8(v, _mm_set1_epi8(char(cs))) | ...);
            if (const int m = _mm_movemask_epi8(hits); m != 0)
                return p + std::countr_zero(unsigned(m));
            p += 16;
            if (p == stop) return stop;
        }
    }
#endif
    for (; stop - p >= 8; p += 8) {
        const uint64_t w = load_first_low(p);
        const uint64_t flags = (equal_bytes(w, cs) | ...);
        if (flags != 0) return p + std::countr_zero(flags) / 8;
    }
    for (; p != stop; ++p)
        if (((static_cast<unsigned char>(*p) == cs) || ...)) return p;
    return stop;
}

}  // namespace kestova
