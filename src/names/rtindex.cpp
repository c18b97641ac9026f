#include "names/rttable.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>

namespace kestova::names {

namespace {

constexpr uintptr_t huge_page_size = uintptr_t(2) << 20;

uintptr_t round_up(uintptr_t a, uintptr_t to) noexcept { return (a + to - 1) & ~(to - 1); }

// Fresh pages cost a fault each when first touched, and a fault costs
// microseconds on some virtual machines: the pool's pages are mapped ahead
// of use, a window at a time, in one call each.  Only a hint; kernels
// without MADV_POPULATE_WRITE (before 5.14) refuse it and the faults happen.
constexpr size_t populate_window = 256 * 1024;

void populate(char *from, char *to) noexcept {
#ifdef MADV_POPULATE_WRITE
    madvise(from, size_t(to - from), MADV_POPULATE_WRITE);
#else
    (void)from;
    (void)to;
#endif
}

}  // namespace

void reserve_pool(block_pool *pool, size_t size) noexcept {
    // Room to start at a huge page boundary: the pool's memory comes in
    // huge pages where the kernel has them for the asking, a single fault
    // for 512 small ones.  Untouched pages of the pool cost no memory.
    size = round_up(size, huge_page_size);
    void *block = malloc(size + huge_page_size);
    if (block == nullptr) return;
    const uintptr_t a = round_up(uintptr_t(block), huge_page_size);
#ifdef MADV_HUGEPAGE
    madvise(reinterpret_cast<void *>(a), size, MADV_HUGEPAGE);
#endif
    char *start = reinterpret_cast<char *>(a);
    *pool = {start, size, start, block};
}

void *take_block(block_pool *pool, size_t size) noexcept {
    size = round_up(size, alignof(std::max_align_t));
    if (pool == nullptr || pool->left < size) return malloc(size);
    char *block = pool->next;
    pool->next += size;
    pool->left -= size;
    // The pool's size is a multiple of the window: this never maps past
    // its end.
    if (pool->next > pool->mapped) {
        char *to = pool->mapped + round_up(size_t(pool->next - pool->mapped), populate_window);
        populate(pool->mapped, to);
        pool->mapped = to;
    }
    return block;
}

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

namespace {

uint64_t load8(const char *s) noexcept {
    uint64_t w;
    memcpy(&w, s, 8);
    return w;
}

uint64_t load4(const char *s) noexcept {
    uint32_t w;
    memcpy(&w, s, 4);
    return w;
}

// Eight bytes at a time, each word folded in with a multiplication.  The
// last bytes are read as the eight (or for shorter names, four) that end
// the name, overlapping those before, so that no loop over single bytes
// is needed.
uint32_t hash_name(const char *s) noexcept {
    constexpr uint64_t k = 0x9e3779b97f4a7c15ull;
    const size_t len = strlen(s);
    uint64_t h = len * k;
    uint64_t w;
    if (len >= 8) {
        const char *last = s + len - 8;
        for (; s < last; s += 8) {
            h = (h ^ load8(s)) * k;
            h ^= h >> 29;
        }
        w = load8(last);
    } else if (len >= 4) {
        w = load4(s) | load4(s + len - 4) << 32;
    } else if (len > 0) {
        w = uint64_t(static_cast<unsigned char>(s[0])) |
            uint64_t(static_cast<unsigned char>(s[len / 2])) << 8 |
            uint64_t(static_cast<unsigned char>(s[len - 1])) << 16;
    } else {
        w = 0;
    }
    h = (h ^ w) * k;
    h ^= h >> 32;
    h *= 0xd6e8feb86659fd93ull;
    return uint32_t(h >> 32);
}

// The high bits of the product are well mixed; the probe takes those.
uint32_t hash_id(uint32_t x) noexcept {
    uint32_t h = x * 0x9e3779b1u;
    return h ^ (h >> 24);
}

constexpr uint32_t tag_of(uint32_t hash) noexcept { return hash << 24; }
constexpr uint32_t ordinal_mask = (uint32_t(1) << 24) - 1;

// Probing starts where the hash's high bits put it and goes on linearly.
struct probe {
    uint32_t at;
    uint32_t slots;
    probe(uint32_t hash, uint32_t n) noexcept : at(uint32_t((uint64_t(hash) * n) >> 32)), slots(n) {}
    void next() noexcept { at = at + 1 == slots ? 0 : at + 1; }
};

// The slot holding the key, or else the empty one where it would go.
template <class Same>
uint32_t *find(uint32_t *table, uint32_t slots, uint32_t hash, Same same) noexcept {
    for (probe p(hash, slots);; p.next()) {
        uint32_t s = table[p.at];
        if (s == 0 || ((s & ~ordinal_mask) == tag_of(hash) && same((s & ordinal_mask) - 1)))
            return &table[p.at];
    }
}

}  // namespace

// The ordinals go in in the order the entries were linked, so each new
// entry is ahead of every earlier one of its bucket.  By number it is the
// first entry the walk meets.  By name it wins over the entry found so far
// unless that one lies in a lower bucket.
bool build_table_index(table_index *index, const entry_list &list) noexcept {
    const size_t n = list.count();
    if (n > index_max_entries) return false;
    // At most 60% full: probes end soon at an empty slot.
    const uint32_t slots = uint32_t(n + n * 2 / 3 + 2);
    // Both tables in one block, cleared here: a pool's pages are mapped
    // ahead already, and a block of malloc may be used memory.
    const size_t bytes = 2 * size_t(slots) * sizeof(uint32_t);
    auto *names = static_cast<uint32_t *>(take_block(list.pool, bytes));
    if (names == nullptr) return false;
    memset(names, 0, bytes);
    uint32_t *ids = names + slots;
    // The tables outgrow the caches of a large file: the hashes are worked
    // out a few entries ahead and their slots fetched meanwhile.
    constexpr uint32_t ahead = 16;
    struct hashes {
        uint32_t name, id;
    } ring[ahead];
    auto start = [&](uint32_t o) {
        if (o >= n) return;
        const table_name_entry &e = list.at(o);
        hashes h{hash_name(e.name), hash_id(e.id)};
        __builtin_prefetch(&names[probe(h.name, slots).at], 1);
        __builtin_prefetch(&ids[probe(h.id, slots).at], 1);
        ring[o % ahead] = h;
    };
    for (uint32_t o = 0; o < ahead; ++o) start(o);
    for (uint32_t o = 0; o < n; ++o) {
        const hashes h = ring[o % ahead];
        start(o + ahead);
        const table_name_entry &e = list.at(o);
        const uint32_t slot_value = o + 1;

        uint32_t *s = find(names, slots, h.name, [&](uint32_t other) {
            return strcmp(list.at(other).name, e.name) == 0;
        });
        if (*s == 0 || bucket_of(e.id) <= bucket_of(list.at((*s & ordinal_mask) - 1).id))
            *s = tag_of(h.name) | slot_value;

        s = find(ids, slots, h.id, [&](uint32_t other) { return list.at(other).id == e.id; });
        *s = tag_of(h.id) | slot_value;
    }
    *index = {names, ids, slots};
    return true;
}

bool index_by_name(const table_index &index, const entry_list &list, const char *name,
                   table_match *out) noexcept {
    uint32_t s = *find(index.names, index.slots, hash_name(name), [&](uint32_t o) {
        return strcmp(list.at(o).name, name) == 0;
    });
    if (s == 0) return false;
    const table_name_entry &e = list.at((s & ordinal_mask) - 1);
    *out = {e.name, e.id};
    return true;
}

const char *index_by_id(const table_index &index, const entry_list &list, uint32_t id) noexcept {
    uint32_t s = *find(index.ids, index.slots, hash_id(id),
                       [&](uint32_t o) { return list.at(o).id == id; });
    return s == 0 ? nullptr : list.at((s & ordinal_mask) - 1).name;
}

}  // namespace kestova::names
