// Routing table names: the entries in their 256 buckets, the two walks
// that define the answers, and the index that gives the same answers
// without walking.
#pragma once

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

struct table_match {
    const char *name;  // the entry's own name
    uint32_t id;
};

// The rules.  By name: buckets 0..255 in order, each from head to tail;
// the first entry carrying the name wins.  By number: the bucket of the
// number from head to tail; the first entry with the number wins.
[[gnu::visibility("hidden")]] bool walk_by_name(const table_name_entry *const *buckets,
                                                const char *name, table_match *out) noexcept;
[[gnu::visibility("hidden")]] const char *walk_by_id(const table_name_entry *const *buckets,
                                                     uint32_t id) noexcept;

// Memory that lives as long as the process, handed out front to back from
// one large block (a large file's load needs megabytes of it), or from
// malloc when the block is used up or there is none.
struct block_pool {
    char *next;
    size_t left;
    char *mapped;  // end of the pages mapped ahead
    void *block;   // the allocation itself, held for the life of the process
};

// Sets up the pool with room for about size bytes; without memory the
// pool stays empty and every block comes from malloc.
[[gnu::visibility("hidden")]] void reserve_pool(block_pool *pool, size_t size) noexcept;

// size bytes for good (aligned for any entry) or null when memory is
// short; from pool when it has room (pool may be null).
[[gnu::visibility("hidden")]] void *take_block(block_pool *pool, size_t size) noexcept;

// Every entry by its ordinal, the order in which they were put at the head
// of their buckets: first `fixed` (static), then entries of the heap kept
// in chunks of a fixed count, so that a 32-bit ordinal finds its entry.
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

// Open-addressed hash tables of 32-bit slots built once over a complete
// list: name to the entry the walk by name finds, number to the entry the
// walk by number finds.  A slot holds 8 bits of the key's hash and the
// ordinal plus one (0: empty).
struct table_index {
    uint32_t *names;  // the block of both tables (from the list's pool or malloc)
    uint32_t *ids;    // inside the names block
    uint32_t slots;  // of each table
};

// Largest list an index can cover.
inline constexpr size_t index_max_entries = (size_t(1) << 24) - 2;

// Returns false, with nothing allocated, when memory is short or the list
// is too long; the walks must answer then.
[[gnu::visibility("hidden")]] bool build_table_index(table_index *index,
                                                     const entry_list &list) noexcept;
[[gnu::visibility("hidden")]] bool index_by_name(const table_index &index, const entry_list &list,
                                                 const char *name, table_match *out) noexcept;
[[gnu::visibility("hidden")]] const char *index_by_id(const table_index &index,
                                                      const entry_list &list, uint32_t id) noexcept;

}  // namespace kestova::names
