// Routing table names: the entries in their 256 buckets, the two walks
// that define the answers, and the index that gives the same answers
// without the walk.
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

// Open-addressed hash tables built once from the buckets: name to the entry
// the walk by name finds, number to the entry the walk by number finds.
struct table_index {
    struct name_slot {
        const char *name;  // null: empty slot
        uint32_t id;
        uint32_t hash;
    };
    struct id_slot {
        const char *name;  // null: empty slot
        uint32_t id;
    };
    name_slot *names;
    id_slot *ids;
    size_t mask;  // both tables have mask + 1 slots
};

// Builds the index over buckets holding at most entry_count entries.
// Returns false, with nothing allocated, when memory is short.
[[gnu::visibility("hidden")]] bool build_table_index(table_index *index,
                                                     const table_name_entry *const *buckets,
                                                     size_t entry_count) noexcept;
[[gnu::visibility("hidden")]] bool index_by_name(const table_index &index, const char *name,
                                                 table_match *out) noexcept;
[[gnu::visibility("hidden")]] const char *index_by_id(const table_index &index,
                                                      uint32_t id) noexcept;

}  // namespace kestova::names
