/* SPDX-License-Identifier: MIT */
/* Copyright the kestova developers */
// Memory that a large routing table file's load keeps for good: its
// entries, names and index, handed out front to back from segments mapped
// as the load needs them, so that what is reserved follows what the file
// holds, not its length.
#pragma once

#include <cstddef>

namespace kestova::names {

struct block_pool {
    char *next;        // the free part of the newest segment
    char *end;         // its end
    void *segments;    // the newest segment, headed by a link to the one before
    size_t next_size;  // of the segment mapped next
};

// size bytes for good (aligned for any entry) or null when memory is
// short; from the pool (which may be null) when a segment can be had,
// else from malloc.  A block from a segment is zero: its pages are fresh
// and handed out once.
[[gnu::visibility("hidden")]] void *take_block(block_pool *pool, size_t size) noexcept;

// The block came from one of the pool's segments (a block of malloc does
// not).
[[gnu::visibility("hidden")]] bool in_pool(const block_pool &pool, const void *block) noexcept;

// Returns the address space behind the last block taken; the pool hands
// out nothing more from what it had.
[[gnu::visibility("hidden")]] void trim_pool(block_pool *pool) noexcept;

// Unmaps every segment; the pool is empty again.
[[gnu::visibility("hidden")]] void release_pool(block_pool *pool) noexcept;

}  // namespace kestova::names
