// SPDX-License-Identifier: MIT
// Copyright the kestova developers
// The routing table entries: the walks of the buckets, which define the
// answers, and the chunks that hold the entries of a file.
#include "names/rttable.h"

#include "internal/bytesearch.h"

#include <cstdlib>

namespace kestova::names {

const table_name_entry *walk_by_name(const table_name_entry *const *buckets,
                                     const char *name) noexcept {
    for (unsigned b = 0; b < table_bucket_count; ++b)
        for (const table_name_entry *e = buckets[b]; e != nullptr; e = e->next)
            if (same_text(e->name, name)) return e;
    return nullptr;
}

const table_name_entry *walk_by_id(const table_name_entry *const *buckets, uint32_t id) noexcept {
    for (const table_name_entry *e = buckets[bucket_of(id)]; e != nullptr; e = e->next)
        if (e->id == id) return e;
    return nullptr;
}

table_name_entry *reserve_chunk(entry_list *list) noexcept {
    const size_t chunk = list->heap_count / entry_list::chunk_entries;
    if (chunk == list->chunk_capacity) {
        size_t capacity = chunk == 0 ? 16 : chunk * 2;
        void *grown = realloc(list->chunks, capacity * sizeof *list->chunks);
        if (grown == nullptr) return nullptr;
        list->chunks = static_cast<table_name_entry **>(grown);
        list->chunk_capacity = capacity;
    }
    void *block = take_block(list->pool, entry_list::chunk_entries * sizeof(table_name_entry));
    if (block == nullptr) return nullptr;
    // The block holds the entries (an implicit-lifetime type).
    list->chunks[chunk] = static_cast<table_name_entry *>(block);
    return list->chunks[chunk];
}

void release_chunks(entry_list *list) noexcept {
    // An entry's room is reserved only once its name has been copied, and
    // then it is always committed: the chunks set are those of the count.
    const size_t chunks = (list->heap_count + entry_list::chunk_entries - 1) / entry_list::chunk_entries;
    for (size_t i = 0; i < chunks; ++i)
        if (list->pool == nullptr || !in_pool(*list->pool, list->chunks[i])) free(list->chunks[i]);
    free(list->chunks);
    list->chunks = nullptr;
    list->chunk_capacity = 0;
    list->heap_count = 0;
}

}  // namespace kestova::names
