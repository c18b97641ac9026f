/* SPDX-License-Identifier: MIT */
/* Copyright the kestova developers */
// The one index of the name tables: an open-addressed hash table from a
// key (a name's hash, or a number) to an entry's ordinal.  Of the entries
// of a key it keeps the one the table's search meets first, whatever
// order they are added in.
#pragma once

#include "internal/digits.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace kestova::names {

namespace detail {

// The n bytes at s (4 or 8) as one word of the host's byte order, ASCII
// capitals made small letters when fold is set.
constexpr uint64_t load_word(const char *s, size_t n, bool fold) noexcept {
    uint64_t w = 0;
    if (!std::is_constant_evaluated()) {
        if (n == 8) {
            memcpy(&w, s, 8);
        } else {
            uint32_t v;
            memcpy(&v, s, 4);
            w = v;
        }
    } else {
        for (size_t i = 0; i < n; ++i) {
            const uint64_t byte = static_cast<unsigned char>(s[i]);
            w |= byte << (std::endian::native == std::endian::little ? 8 * i : 8 * (n - 1 - i));
        }
    }
    if (fold) {
        // The bytes 'A'..'Z' (not those above 0x7f) get the 0x20 bit.
        constexpr uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
        const uint64_t low7 = w & ~highs;
        const uint64_t upper = ((low7 + ones * (0x80 - 'A')) ^ (low7 + ones * (0x80 - 'Z' - 1))) &
                               ~w & highs;
        w |= upper >> 2;
    }
    return w;
}

}  // namespace detail

// The hash of the len bytes at s (with fold, ASCII capitals made small).
// Eight bytes at a time, each word folded in by a multiplication with
// 2^64 / phi and an xor-shift (Knuth, TAOCP vol. 3, 6.4), the last word
// the eight (or four) bytes that end the name, over those before; the
// length goes in first, so that the overlap cannot make two names one.
// Finished with MurmurHash3's 64-bit finaliser (Austin Appleby).
constexpr uint32_t name_hash(const char *s, size_t len, bool fold = false) noexcept {
    using detail::load_word;
    constexpr uint64_t k = 0x9e3779b97f4a7c15ull;
    uint64_t h = len * k;
    uint64_t w = 0;
    if (len >= 8) {
        const char *last = s + len - 8;
        for (; s < last; s += 8) {
            h = (h ^ load_word(s, 8, fold)) * k;
            h ^= h >> 29;
        }
        w = load_word(last, 8, fold);
    } else if (len >= 4) {
        w = load_word(s, 4, fold) | load_word(s + len - 4, 4, fold) << 32;
    } else {
        for (size_t i = 0; i < len; ++i) {
            const unsigned char c = static_cast<unsigned char>(s[i]);
            w |= uint64_t(fold ? kestova::ascii_lower(c) : c) << 8 * i;
        }
    }
    h = (h ^ w) * k;
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ull;
    h ^= h >> 33;
    return uint32_t(h >> 32);
}

// The hash of a number: Knuth's multiplication with 2^32 / phi, whose high
// bits (where probes begin) are well mixed, folded into the low bits (the
// slot's tag).
constexpr uint32_t number_hash(uint32_t n) noexcept {
    const uint32_t h = n * 0x9e3779b1u;
    return h ^ (h >> 24);
}

// A slot: the entry's ordinal plus one in its low ordinal_bits (0: empty)
// and the low bits of the key's hash above them, so that most probes of
// another key end without a look at its entry.  Probes begin where the
// hash's high bits put them and go on linearly.
using index_slot = uint32_t;

struct index_layout {
    uint32_t *slots;
    uint32_t count;         // of slots
    unsigned ordinal_bits;  // at most 32 (then no bits of hash)

    constexpr uint32_t ordinal_mask() const noexcept {
        return uint32_t((uint64_t(1) << ordinal_bits) - 1);
    }
    constexpr uint32_t tag_of(uint32_t hash) const noexcept {
        return uint32_t(uint64_t(hash) << ordinal_bits);
    }

    constexpr uint32_t start_of(uint32_t hash) const noexcept {
        return uint32_t(uint64_t(hash) * count >> 32);
    }

    // The slot of the key whose entry is_key accepts (for a name: the
    // entry has that name), or the empty slot where it would go.
    template <class IsKey>
    constexpr uint32_t *find_slot(uint32_t hash, IsKey is_key) const noexcept {
        const uint32_t mask = ordinal_mask(), tag = tag_of(hash);
        for (uint32_t at = start_of(hash);; at = at + 1 == count ? 0 : at + 1) {
            const uint32_t s = slots[at];
            if (s == 0 || ((s & ~mask) == tag && is_key((s & mask) - 1))) return &slots[at];
        }
    }

    // Adds the entry of ordinal unless the key's entry in the index is
    // met before it (met_before(a, b): the search meets a before b).
    template <class IsKey, class MetBefore>
    constexpr void add(uint32_t hash, uint32_t ordinal, IsKey is_key,
                       MetBefore met_before) const noexcept {
        uint32_t *s = find_slot(hash, is_key);
        if (*s == 0 || met_before(ordinal, (*s & ordinal_mask()) - 1))
            *s = tag_of(hash) | (ordinal + 1);
    }

    // The ordinal of the key's entry, or -1.
    template <class IsKey>
    constexpr int64_t find(uint32_t hash, IsKey is_key) const noexcept {
        return int64_t(*find_slot(hash, is_key) & ordinal_mask()) - 1;
    }
};

// Slots for n keys: at most 60 % of them taken.
constexpr uint64_t index_slots_for(uint64_t n) noexcept { return n + n * 2 / 3 + 2; }

// The layout of an index of n entries over count slots.
constexpr index_layout index_for(uint32_t *slots, uint32_t count, uint64_t n) noexcept {
    return {slots, count, unsigned(std::bit_width(n))};
}
// Over an array of slots (that find leaves as they are).
template <size_t N>
constexpr index_layout index_for(const std::array<index_slot, N> &slots, uint64_t n) noexcept {
    return index_for(const_cast<index_slot *>(slots.data()), N, n);
}

}  // namespace kestova::names
