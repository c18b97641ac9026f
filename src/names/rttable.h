// Routing table names: the entries in their 256 buckets, the two walks
// that define the answers, and the list of every entry by its ordinal.
#pragma once

#include "names/pool.h"

#include <cstddef>
#include <cstdint>

namespace kestova::names {

struct table_name_entry {
    const table_name_entry *next;  // next entry of the same bucket
    const char *name;
    uint32_t id;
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
