/* SPDX-License-Identifier: MIT */
/* Copyright the kestova developers */
// The routing table index: open-addressed hash tables built once over a
// complete entry list that give the answers of the bucket walks without
// walking.
#pragma once

#include "names/rttable.h"

#include <cstddef>
#include <cstdint>

namespace kestova::names {

// Name to the entry the walk by name finds, number to the entry the walk
// by number finds.  A slot holds the ordinal plus one (0: empty) in its
// low ordinal_bits and the top bits of the key's hash above them, so that
// most probes of another key end without a look at its entry: 8 bits of
// hash for up to 16 million entries, fewer for more.
struct table_index {
    uint32_t *names;  // the block of both tables (from the list's pool or malloc)
    uint32_t *ids;    // inside the names block
    uint32_t slots;   // of each table
    unsigned ordinal_bits;
};

// Largest list an index can cover: every slot count fits 32 bits.  On a
// 32-bit target no list comes near it (its entries alone would fill the
// address space).
inline constexpr size_t index_max_entries = size_t(1) << 31;

// Returns false, with nothing allocated, when memory is short or the list
// is too long; the walks must answer then.  Ordinals take at least
// min_ordinal_bits of a slot (a test gives a list of a few entries the
// layout of a list of billions).
[[gnu::visibility("hidden")]] bool build_table_index(table_index *index, const entry_list &list,
                                                     unsigned min_ordinal_bits = 24) noexcept;
[[gnu::visibility("hidden")]] const table_name_entry *index_by_name(const table_index &index,
                                                                    const entry_list &list,
                                                                    const char *name) noexcept;
[[gnu::visibility("hidden")]] const table_name_entry *index_by_id(const table_index &index,
                                                                  const entry_list &list,
                                                                  uint32_t id) noexcept;

}  // namespace kestova::names
