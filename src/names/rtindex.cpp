// SPDX-License-Identifier: MIT
// Copyright the kestova developers
// The routing table index.
//
// Hashes: names by name_hash (names/rttable.h), numbers by Knuth's
// multiplication with 2^32 / phi.
#include "names/rtindex.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <cstddef>

namespace kestova::names {

namespace {

// The high bits of the product are well mixed; the probe takes those.
uint32_t hash_id(uint32_t x) noexcept {
    uint32_t h = x * 0x9e3779b1u;
    return h ^ (h >> 24);
}

// Probing starts where the hash's high bits put it and goes on linearly.
struct probe {
    uint32_t at;
    uint32_t slots;
    probe(uint32_t hash, uint32_t n) noexcept : at(uint32_t((uint64_t(hash) * n) >> 32)), slots(n) {}
    void next() noexcept { at = at + 1 == slots ? 0 : at + 1; }
};

// A slot's parts: the ordinal plus one below, the hash's low bits above
// (independent of the high bits that chose the probe's start).
struct slot_layout {
    unsigned ordinal_bits;  // at most 32 (then no bits of hash)
    uint32_t ordinal_mask() const noexcept { return uint32_t((uint64_t(1) << ordinal_bits) - 1); }
    uint32_t tag_of(uint32_t hash) const noexcept { return uint32_t(uint64_t(hash) << ordinal_bits); }
};

// The slot holding the key, or else the empty one where it would go.
template <class Same>
uint32_t *find(uint32_t *table, uint32_t slots, slot_layout layout, uint32_t hash,
               Same same) noexcept {
    const uint32_t mask = layout.ordinal_mask(), tag = layout.tag_of(hash);
    for (probe p(hash, slots);; p.next()) {
        uint32_t s = table[p.at];
        if (s == 0 || ((s & ~mask) == tag && same((s & mask) - 1))) return &table[p.at];
    }
}

// The entry carries the name (of that hash).
bool same_name(const table_name_entry &e, uint32_t hash, const char *name) noexcept {
    return e.name_hash == hash && strcmp(e.name, name) == 0;
}

}  // namespace

// The ordinals go in in the order the entries were linked, so each new
// entry is ahead of every earlier one of its bucket.  By number it is the
// first entry the walk meets.  By name it wins over the entry found so far
// unless that one lies in a lower bucket.
bool build_table_index(table_index *index, const entry_list &list,
                       unsigned min_ordinal_bits) noexcept {
    const size_t n = list.count();
    if (n > index_max_entries) return false;
    // At most 60% full: probes end soon at an empty slot.
    const uint32_t slots = uint32_t(uint64_t(n) + uint64_t(n) * 2 / 3 + 2);
    const unsigned width = unsigned(std::bit_width(uint64_t(n)));
    const slot_layout layout{width > min_ordinal_bits ? width : min_ordinal_bits};
    const uint32_t mask = layout.ordinal_mask();
    // Both tables in one block, empty: a pool's block is zero already, a
    // block of malloc is cleared here.
    const uint64_t bytes = 2 * uint64_t(slots) * sizeof(uint32_t);
    if constexpr (sizeof(size_t) < sizeof(uint64_t))
        if (bytes > uint64_t(SIZE_MAX)) return false;
    auto *names = static_cast<uint32_t *>(take_block(list.pool, size_t(bytes)));
    if (names == nullptr) return false;
    if (list.pool == nullptr || !in_pool(*list.pool, names)) memset(names, 0, size_t(bytes));
    uint32_t *ids = names + slots;
    // The tables outgrow the caches of a large file: the slots of the
    // entry a few places ahead are fetched meanwhile.  (Written out here:
    // GCC drops the calls of a function that does nothing but fetch.)
    constexpr size_t ahead = 16;
    // The entries in runs that lie together: the fixed ones, then chunk
    // by chunk.
    for (size_t o = 0; o < n;) {
        const table_name_entry *e;
        size_t run;
        if (o < list.fixed_count) {
            e = list.fixed + o;
            run = list.fixed_count - o;
        } else {
            const size_t i = o - list.fixed_count, in_chunk = i % entry_list::chunk_entries;
            e = list.chunks[i / entry_list::chunk_entries] + in_chunk;
            run = entry_list::chunk_entries - in_chunk;
            if (run > n - o) run = n - o;
        }
        for (const table_name_entry *const end = e + run; e != end; ++e, ++o) {
            if (o + ahead < n) {
                const table_name_entry &a = e + ahead < end ? e[ahead] : list.at(o + ahead);
                __builtin_prefetch(&names[probe(a.name_hash, slots).at], 1);
                __builtin_prefetch(&ids[probe(hash_id(a.id), slots).at], 1);
            }
            const uint32_t slot_value = uint32_t(o + 1);

            uint32_t *s = find(names, slots, layout, e->name_hash, [&](uint32_t other) {
                return same_name(list.at(other), e->name_hash, e->name);
            });
            if (*s == 0 || bucket_of(e->id) <= bucket_of(list.at((*s & mask) - 1).id))
                *s = layout.tag_of(e->name_hash) | slot_value;

            const uint32_t id_hash = hash_id(e->id);
            s = find(ids, slots, layout, id_hash,
                     [&](uint32_t other) { return list.at(other).id == e->id; });
            *s = layout.tag_of(id_hash) | slot_value;
        }
    }
    *index = {names, ids, slots, layout.ordinal_bits};
    return true;
}

const table_name_entry *index_by_name(const table_index &index, const entry_list &list,
                                      const char *name) noexcept {
    const slot_layout layout{index.ordinal_bits};
    const uint32_t hash = name_hash(name, strlen(name));
    uint32_t s = *find(index.names, index.slots, layout, hash,
                       [&](uint32_t o) { return same_name(list.at(o), hash, name); });
    return s == 0 ? nullptr : &list.at((s & layout.ordinal_mask()) - 1);
}

const table_name_entry *index_by_id(const table_index &index, const entry_list &list,
                                    uint32_t id) noexcept {
    const slot_layout layout{index.ordinal_bits};
    uint32_t s = *find(index.ids, index.slots, layout, hash_id(id),
                       [&](uint32_t o) { return list.at(o).id == id; });
    return s == 0 ? nullptr : &list.at((s & layout.ordinal_mask()) - 1);
}

}  // namespace kestova::names
