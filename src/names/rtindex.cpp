#include "names/rttable.h"

#include <cstdlib>
#include <cstring>

namespace kestova::names {

bool walk_by_name(const table_name_entry *const *buckets, const char *name,
                  table_match *out) noexcept {
    for (unsigned b = 0; b < table_bucket_count; ++b)
        for (const table_name_entry *e = buckets[b]; e != nullptr; e = e->next)
            if (strcmp(e->name, name) == 0) {
                *out = {e->name, e->id};
                return true;
            }
    return false;
}

const char *walk_by_id(const table_name_entry *const *buckets, uint32_t id) noexcept {
    for (const table_name_entry *e = buckets[bucket_of(id)]; e != nullptr; e = e->next)
        if (e->id == id) return e->name;
    return nullptr;
}

namespace {

uint32_t hash_name(const char *s) noexcept {
    uint64_t h = 14695981039346656037ull;  // FNV-1a, then mixed
    for (; *s != '\0'; ++s) {
        h ^= static_cast<unsigned char>(*s);
        h *= 1099511628211ull;
    }
    h ^= h >> 32;
    h *= 0x9e3779b97f4a7c15ull;
    return uint32_t(h >> 32);
}

uint32_t hash_id(uint32_t x) noexcept {
    x ^= x >> 16;
    x *= 0x85ebca6bu;
    x ^= x >> 13;
    x *= 0xc2b2ae35u;
    x ^= x >> 16;
    return x;
}

// Puts the entry in both tables unless they already hold its name or its
// number: the walk order of the build makes the first one the winner.
void add(table_index *ix, const table_name_entry *e) noexcept {
    uint32_t h = hash_name(e->name);
    size_t i = h & ix->mask;
    for (; ix->names[i].name != nullptr; i = (i + 1) & ix->mask)
        if (ix->names[i].hash == h && strcmp(ix->names[i].name, e->name) == 0) break;
    if (ix->names[i].name == nullptr) ix->names[i] = {e->name, e->id, h};

    i = hash_id(e->id) & ix->mask;
    for (; ix->ids[i].name != nullptr; i = (i + 1) & ix->mask)
        if (ix->ids[i].id == e->id) return;
    ix->ids[i] = {e->name, e->id};
}

}  // namespace

bool build_table_index(table_index *index, const table_name_entry *const *buckets,
                       size_t entry_count) noexcept {
    // At most half full, so that every probe ends soon at an empty slot.
    size_t slots = 16;
    while (slots / 2 < entry_count) {
        if (slots > SIZE_MAX / 4 / sizeof(table_index::name_slot)) return false;
        slots *= 2;
    }
    table_index ix{static_cast<table_index::name_slot *>(calloc(slots, sizeof *ix.names)),
                   static_cast<table_index::id_slot *>(calloc(slots, sizeof *ix.ids)),
                   slots - 1};
    if (ix.names == nullptr || ix.ids == nullptr) {
        free(ix.names);
        free(ix.ids);
        return false;
    }
    size_t seen = 0;
    for (unsigned b = 0; b < table_bucket_count; ++b)
        for (const table_name_entry *e = buckets[b]; e != nullptr; e = e->next) {
            if (++seen > entry_count) {  // more entries than promised
                free(ix.names);
                free(ix.ids);
                return false;
            }
            add(&ix, e);
        }
    *index = ix;
    return true;
}

bool index_by_name(const table_index &index, const char *name, table_match *out) noexcept {
    uint32_t h = hash_name(name);
    for (size_t i = h & index.mask; index.names[i].name != nullptr; i = (i + 1) & index.mask) {
        const auto &s = index.names[i];
        if (s.hash == h && strcmp(s.name, name) == 0) {
            *out = {s.name, s.id};
            return true;
        }
    }
    return false;
}

const char *index_by_id(const table_index &index, uint32_t id) noexcept {
    for (size_t i = hash_id(id) & index.mask; index.ids[i].name != nullptr;
         i = (i + 1) & index.mask)
        if (index.ids[i].id == id) return index.ids[i].name;
    return nullptr;
}

}  // namespace kestova::names
