/* SPDX-License-Identifier: MIT */
/* Copyright the kestova developers */
// Routing table names: the entries in their 256 buckets, the two walks
// that define the answers, and the list of every entry by its ordinal.
#pragma once

#include "names/pool.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace kestova::names {

namespace hashing {

// The n bytes at s (4 or 8) as one word of the host's byte order.
constexpr uint64_t load(const char *s, size_t n) noexcept {
    if (!std::is_constant_evaluated()) {
        if (n == 8) {
            uint64_t w;
            memcpy(&w, s, 8);
            return w;
        }
        uint32_t w;
        memcpy(&w, s, 4);
        return w;
    }
    uint64_t w = 0;
    for (size_t i = 0; i < n; ++i) {
        const uint64_t byte = static_cast<unsigned char>(s[i]);
        w |= byte << (std::endian::native == std::endian::little ? 8 * i : 8 * (n - 1 - i));
    }
    return w;
}

constexpr uint64_t murmur3_fmix64(uint64_t h) noexcept {
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ull;
    h ^= h >> 33;
    return h;
}

}  // namespace hashing

// The hash of the len bytes at s, the routing table index's key of a name.
// Names are taken eight bytes at a time, each word folded in by a
// multiplication with 2^64 / phi and an xor-shift (Knuth's multiplicative
// hashing, The Art of Computer Programming vol. 3, 6.4), and the sum is
// finished with the 64-bit finaliser of MurmurHash3 (Austin Appleby,
// public domain), which spreads every input bit over the high bits the
// probes use.  The last bytes are read as the eight (or for shorter
// names, four) that end the name, overlapping those before, so that no
// loop over single bytes is needed.  The length goes in first, so that the
// overlap cannot make two names one.
constexpr uint32_t name_hash(const char *s, size_t len) noexcept {
    using hashing::load;
    constexpr uint64_t k = 0x9e3779b97f4a7c15ull;
    uint64_t h = len * k;
    uint64_t w;
    if (len >= 8) {
        const char *last = s + len - 8;
        for (; s < last; s += 8) {
            h = (h ^ load(s, 8)) * k;
            h ^= h >> 29;
        }
        w = load(last, 8);
    } else if (len >= 4) {
        w = load(s, 4) | load(s + len - 4, 4) << 32;
    } else if (len > 0) {
        w = uint64_t(static_cast<unsigned char>(s[0])) |
            uint64_t(static_cast<unsigned char>(s[len / 2])) << 8 |
            uint64_t(static_cast<unsigned char>(s[len - 1])) << 16;
    } else {
        w = 0;
    }
    return uint32_t(hashing::murmur3_fmix64((h ^ w) * k) >> 32);
}

struct table_name_entry {
    const table_name_entry *next;  // next entry of the same bucket
    const char *name;
    uint32_t id;
    // name_hash of the name, made while the name is at hand: the index is
    // built from it without reading the names again.  (In what would be
    // padding on a 64-bit target.)
    uint32_t name_hash;
};

inline constexpr unsigned table_bucket_count = 256;

// The bucket of a number is its low 8 bits.
inline constexpr unsigned bucket_of(uint32_t id) noexcept { return id & 0xffu; }

// The rules.  By name: buckets 0..255 in order, each from head to tail;
// the first entry carrying the name wins.  By number: the bucket of the
// number from head to tail; the first entry with the number wins.
[[gnu::visibility("hidden")]] const table_name_entry *walk_by_name(
    const table_name_entry *const *buckets, const char *name) noexcept;
[[gnu::visibility("hidden")]] const table_name_entry *walk_by_id(
    const table_name_entry *const *buckets, uint32_t id) noexcept;

// Every entry by its ordinal, the order in which they were put at the head
// of their buckets: first `fixed` (static), then entries of the heap kept
// in chunks of a fixed count, so that an ordinal finds its entry.
struct entry_list {
    static constexpr size_t chunk_entries = 1024;
    const table_name_entry *fixed;
    size_t fixed_count;
    table_name_entry **chunks;
    size_t chunk_capacity;
    size_t heap_count;
    block_pool *pool = nullptr;  // of the chunks and the index, if any

    size_t count() const noexcept { return fixed_count + heap_count; }
    const table_name_entry &at(size_t ordinal) const noexcept {
        if (ordinal < fixed_count) return fixed[ordinal];
        size_t i = ordinal - fixed_count;
        return chunks[i / chunk_entries][i % chunk_entries];
    }
};

// Room for one more heap entry, or null when memory is short.  The entry
// counts once the caller calls commit_entry.
// reserve_chunk starts a new chunk, for the first entry of each.
[[gnu::visibility("hidden")]] table_name_entry *reserve_chunk(entry_list *list) noexcept;
inline table_name_entry *reserve_entry(entry_list *list) noexcept {
    const size_t slot = list->heap_count % entry_list::chunk_entries;
    if (slot != 0) return &list->chunks[list->heap_count / entry_list::chunk_entries][slot];
    return reserve_chunk(list);
}
inline void commit_entry(entry_list *list) noexcept { ++list->heap_count; }

// Releases the chunks (those of the list's pool stay with it); the list
// holds its fixed entries alone again.
[[gnu::visibility("hidden")]] void release_chunks(entry_list *list) noexcept;

}  // namespace kestova::names
