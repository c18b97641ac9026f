/* SPDX-License-Identifier: MIT */
/* Copyright the kestova developers */
// The separators of a command line's words and the splitting at them that
// makeargs and kestova_split_words share: 64 bytes at a time, a word
// starting at a byte that is no separator after one that is.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kestova {

// The separators of a line; the NUL after it ends the words too.
inline constexpr char separators[] = " \t\r\n";

constexpr bool is_separator(unsigned char c) noexcept {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Bit i set when byte at + i of the line's len bytes is a separator, for
// the (up to) 64 bytes from at; bits past the end are set.
inline uint64_t separator_bits(const char *line, size_t at, size_t len) noexcept {
    const size_t count = len - at < 64 ? len - at : 64;
    uint64_t bits = count < 64 ? ~uint64_t(0) << count : 0;
    size_t i = 0;
#if defined(__SSE2__)
    const auto block = [line](size_t from) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(line + from));
        const __m128i hits = _mm_cmpeq_epi8(v, _mm_set1_epi8(' ')) | _mm_cmpeq_epi8(v, _mm_set1_epi8('\t')) |
                             _mm_cmpeq_epi8(v, _mm_set1_epi8('\r')) | _mm_cmpeq_epi8(v, _mm_set1_epi8('\n'));
        return uint64_t(unsigned(_mm_movemask_epi8(hits)));
    };
    for (; i + 16 <= count; i += 16) bits |= block(at + i) << i;
    if (i < count && at + i >= 16) {
        // The last bytes, read as the block that ends with them; what it
        // holds of the bytes before them is shifted out.
        const size_t rest = count - i;
        return bits | (block(at + i + rest - 16) >> (16 - rest)) << i;
    }
#endif
    for (; i < count; ++i) bits |= uint64_t(is_separator(static_cast<unsigned char>(line[at + i]))) << i;
    return bits;
}

// Where the splitting met one word too many: the group of 64 bytes at
// group, the words starting in it from that one on (starts, the lowest
// bit that word) and the ends in it not yet cut (ends).
struct split_stop {
    char *group;
    uint64_t starts, ends;
};

// Splits the len bytes of line in place into words[0..n - 1], each cut by
// a NUL at its first separator, and returns n; words[n] is not written.
// When a word would take the slot max_words - 1 (or any slot, when
// max_words < 1) it returns -1 with *stop set, the words before it stored
// and cut but for those ending in the group of stop.
[[gnu::always_inline]] inline int split_at_separators(char *line, size_t len, char **words,
                                                      int max_words, split_stop *stop) noexcept {
    int n = 0;
    uint64_t carry = 1;  // the byte before the line counts as a separator
    for (size_t at = 0; at < len; at += 64) {
        const uint64_t sep = separator_bits(line, at, len);
        // A word starts at a byte that is no separator after one that is,
        // and ends at the first separator after it (bits past the end count
        // as separators; the first is the line's own NUL).
        const uint64_t before = sep << 1 | carry;
        uint64_t starts = ~sep & before;
        uint64_t ends = sep & ~before;
        carry = sep >> 63;
        for (; starts != 0; starts &= starts - 1) {
            if (n + 1 >= max_words) {
                *stop = {line + at, starts, ends};
                return -1;
            }
            words[n++] = line + at + std::countr_zero(starts);
        }
        for (; ends != 0; ends &= ends - 1) line[at + unsigned(std::countr_zero(ends))] = '\0';
    }
    return n;
}

}  // namespace kestova
