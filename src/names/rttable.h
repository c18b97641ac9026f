/* SPDX-License-Identifier: MIT */
/* Copyright the kestova developers */
// Routing table names: what a load keeps per entry, and the most entries
// a table holds.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kestova::names {

// Entries are numbered (their ordinals) in the order they were linked:
// the built-in ones, then the file's lines.  Each carries the link to the
// entry before it in its bucket.  Ordinals and links are 32-bit.
struct table_name_entry {
    const char *name;
    uint32_t id;
    uint32_t older;  // ordinal + 1 of the next entry of the bucket, 0: none
};

// The most entries a table holds (built-in ones included): 2^31, so that
// every ordinal + 1 and every slot count of the index fits 32 bits.  The
// load ends at the line that would exceed it, as when memory runs out.
// On a 32-bit target no file comes near it (the entries alone would fill
// the address space).
inline constexpr size_t routing_table_max_entries = size_t(1) << 31;

}  // namespace kestova::names
