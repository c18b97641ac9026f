// SPDX-License-Identifier: MIT
// Copyright the kestova developers
// Routing table names: three built-in entries and the entries of the
// routing table file, in 256 buckets by the number's low 8 bits.
//
// All of it is one object.  The entries, buckets and index are written by
// the load alone and read only once the load is known to have run; the
// cache is one pointer to an entry, which never changes once made,
// published whole so that a name and a number of two different entries
// cannot meet.
#include <kestova.h>

#include "internal/bytesearch.h"
#include "internal/scan.h"
#include "names/internal.h"
#include "names/nameindex.h"
#include "names/once.h"
#include "names/pool.h"
#include "names/rttable.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace kestova::names {

namespace {

constexpr const char rt_tables_path[] = KESTOVA_CONFDIR "/rt_tables";
static_assert(std::string_view(rt_tables_path).ends_with(rttable_database.file));

constexpr unsigned bucket_count = 256;
// The bucket of a number is its low 8 bits.
constexpr unsigned bucket_of(uint32_t id) noexcept { return id & 0xffu; }

// By bucket: the ordinal + 1 of its newest entry, 0 when it is empty.
using bucket_array = std::array<uint32_t, bucket_count>;

// Alone in their buckets until the file puts entries in front of them.
constexpr auto &builtins = rttable_builtins;
constexpr table_name_entry builtin_entry(const builtin_name &b) {
    return {b.name, b.id, 0};
}
constexpr table_name_entry builtin_entries[] = {
    builtin_entry(builtins[0]),
    builtin_entry(builtins[1]),
    builtin_entry(builtins[2]),
};
static_assert(std::size(builtin_entries) == std::size(builtins));

constexpr bucket_array make_buckets() {
    bucket_array b{};
    for (uint32_t o = 0; o < std::size(builtin_entries); ++o) b[bucket_of(builtin_entries[o].id)] = o + 1;
    return b;
}
// What answers while the file is not loaded.
constexpr bucket_array builtin_buckets = make_buckets();

// The names of the file's entries, packed into blocks.  Each block begins
// with a link to the one before, so that every block stays reachable from
// here.
struct name_space {
    void *last;  // the newest block
    char *next;
    size_t left;
};
constexpr size_t name_block_size = 64 * 1024;  // more than any name piece

// The file's entries, in chunks of a fixed count so that none moves as
// the list grows and an ordinal finds its entry.
constexpr size_t chunk_entries = 1024;
struct entry_list {
    table_name_entry **chunks;
    size_t chunk_capacity;
    size_t count;
};

// Files from this size on take their memory from a pool, so that their
// fresh pages cost few faults.
constexpr off_t pool_file_size = 256 * 1024;

struct routing_tables {
    once_load once;
    bucket_array buckets;
    entry_list file_entries;
    name_space names;
    block_pool pool;
    block_pool *from;  // &pool while a large file loads, else null (malloc)
    // Built at the end of the load, both halves in one block; without it
    // (no memory) the walks answer.
    index_layout by_name;  // no slots: no index
    index_layout by_id;
    const table_name_entry *cache;  // atomic
};

constinit routing_tables rt{{}, builtin_buckets, {}, {}, {}, nullptr, {}, {}, nullptr};

// Ordinals: the built-in entries, then the file's in the order they came.
size_t entry_count() noexcept { return std::size(builtin_entries) + rt.file_entries.count; }
const table_name_entry &entry_at(uint32_t ordinal) noexcept {
    if (ordinal < std::size(builtin_entries)) return builtin_entries[ordinal];
    const size_t i = ordinal - std::size(builtin_entries);
    return rt.file_entries.chunks[i / chunk_entries][i % chunk_entries];
}

// The search order, which defines every answer: buckets first to last,
// in each the newest entry first (a file line before the built-in entry).
bool met_before(uint32_t a, uint32_t b) noexcept {
    const unsigned bucket_a = bucket_of(entry_at(a).id), bucket_b = bucket_of(entry_at(b).id);
    return bucket_a != bucket_b ? bucket_a < bucket_b : a > b;
}

// The entries of buckets [first, last) in the search order: each bucket
// from its head along the links, which go from each entry to the one
// before it.  Returns the first entry that found accepts, or null.
template <class Found>
const table_name_entry *walk(const bucket_array &buckets, unsigned first, unsigned last,
                             Found found) noexcept {
    for (unsigned b = first; b < last; ++b) {
        for (uint32_t o = buckets[b]; o != 0;) {
            const table_name_entry &e = entry_at(o - 1);
            if (found(o - 1, e)) return &e;
            o = e.older;
        }
    }
    return nullptr;
}

// By name: the first entry of the whole walk with the name.  By number:
// the first of the number's bucket with it (no other bucket holds it).
const table_name_entry *walk_by_name(const bucket_array &buckets, const char *name) noexcept {
    return walk(buckets, 0, bucket_count,
                [name](uint32_t, const table_name_entry &e) { return same_text(e.name, name); });
}

const table_name_entry *walk_by_id(const bucket_array &buckets, uint32_t id) noexcept {
    const unsigned b = bucket_of(id);
    return walk(buckets, b, b + 1, [id](uint32_t, const table_name_entry &e) { return e.id == id; });
}

// The answers of the loaded table: from the index, or the walks without
// it.
const table_name_entry *find_by_name(const char *name) noexcept {
    if (rt.by_name.slots == nullptr) return walk_by_name(rt.buckets, name);
    const uint32_t h = name_hash(name, strlen(name));
    const int64_t o =
        rt.by_name.find(h, [name](uint32_t other) { return same_text(entry_at(other).name, name); });
    return o < 0 ? nullptr : &entry_at(uint32_t(o));
}

const table_name_entry *find_by_id(uint32_t id) noexcept {
    if (rt.by_id.slots == nullptr) return walk_by_id(rt.buckets, id);
    const int64_t o =
        rt.by_id.find(number_hash(id), [id](uint32_t other) { return entry_at(other).id == id; });
    return o < 0 ? nullptr : &entry_at(uint32_t(o));
}

// The index, the entries added in the order they are kept (the walk along
// the links would wait on memory at every step of a large file).
// Returns false, with nothing allocated, when memory is short.
bool build_index() noexcept {
    const size_t n = entry_count();
    const uint32_t slots = uint32_t(index_slots_for(n));
    const size_t bytes = 2 * size_t(slots) * sizeof(index_slot);
    auto *block = static_cast<index_slot *>(take_block(rt.from, bytes));
    if (block == nullptr) return false;
    // A block of the pool is zero already (its pages are fresh).
    if (!in_pool(rt.pool, block)) memset(block, 0, bytes);
    const index_layout by_name = index_for(block, slots, n), by_id = index_for(block + slots, slots, n);
    // The names' hashes are made `ahead` entries on, where their slots
    // are fetched, and kept until their entries go in.
    constexpr uint32_t ahead = 16;
    uint32_t hashes[ahead];
    const auto hash_of = [](const table_name_entry &e) { return name_hash(e.name, strlen(e.name)); };
    for (uint32_t o = 0; o < ahead && o < n; ++o) hashes[o] = hash_of(entry_at(o));
    for (uint32_t ordinal = 0; ordinal < n; ++ordinal) {
        const table_name_entry &e = entry_at(ordinal);
        const uint32_t hash = hashes[ordinal % ahead];
        if (ordinal + ahead < n) {
            const table_name_entry &a = entry_at(ordinal + ahead);
            hashes[ordinal % ahead] = hash_of(a);
            __builtin_prefetch(&by_name.slots[by_name.start_of(hashes[ordinal % ahead])], 1);
            __builtin_prefetch(&by_id.slots[by_id.start_of(number_hash(a.id))], 1);
        }
        by_name.add(
            hash, ordinal, [&](uint32_t other) { return same_text(entry_at(other).name, e.name); },
            met_before);
        by_id.add(number_hash(e.id), ordinal,
                  [&](uint32_t other) { return entry_at(other).id == e.id; }, met_before);
    }
    rt.by_name = by_name;
    rt.by_id = by_id;
    return true;
}

char *copy_name(const char *name, size_t len) noexcept {
    name_space &names = rt.names;
    if (names.left <= len) {
        void *block = take_block(rt.from, name_block_size);
        if (block == nullptr) return nullptr;
        *static_cast<void **>(block) = names.last;
        names = {block, static_cast<char *>(block) + sizeof(void *), name_block_size - sizeof(void *)};
    }
    char *copy = names.next;
    memcpy(copy, name, len);
    copy[len] = '\0';
    names.next += len + 1;
    names.left -= len + 1;
    return copy;
}

// Room for one more entry at the end of the list, or null (memory is
// short, or the table holds the most entries it can).
table_name_entry *make_room() noexcept {
    entry_list &l = rt.file_entries;
    const size_t chunk = l.count / chunk_entries, slot = l.count % chunk_entries;
    if (slot != 0) return &l.chunks[chunk][slot];
    if (entry_count() == routing_table_max_entries) return nullptr;
    if (chunk == l.chunk_capacity) {
        const size_t capacity = chunk == 0 ? 16 : chunk * 2;
        void *grown = realloc(l.chunks, capacity * sizeof *l.chunks);
        if (grown == nullptr) return nullptr;
        l.chunks = static_cast<table_name_entry **>(grown);
        l.chunk_capacity = capacity;
    }
    void *block = take_block(rt.from, chunk_entries * sizeof(table_name_entry));
    if (block == nullptr) return nullptr;
    // The block holds the entries (an implicit-lifetime type).
    return l.chunks[chunk] = static_cast<table_name_entry *>(block);
}

// What add_entry is asked to tell: the name a number had before is looked
// up for a listener only, as that walk costs.
struct add_request {
    bool report_previous;
};

// When no memory is left for a line's entry or its name, the load ends
// there with the entries stored so far.
entry_outcome add_entry(void *request, int32_t number, const char *name, size_t len) noexcept {
    if (number < 0) return {false, nullptr, nullptr, false};
    const bool report = static_cast<add_request *>(request)->report_previous;
    const table_name_entry *previous = report ? walk_by_id(rt.buckets, uint32_t(number)) : nullptr;
    entry_outcome o{true, nullptr, previous != nullptr ? previous->name : nullptr, true};
    // The room first, then the name: once the name is copied nothing can
    // fail, so no entry is linked without its name.
    table_name_entry *e = make_room();
    if (e == nullptr) return o;
    const char *copy = copy_name(name, len);
    if (copy == nullptr) return o;
    uint32_t &head = rt.buckets[bucket_of(uint32_t(number))];
    *e = {copy, uint32_t(number), head};
    ++rt.file_entries.count;
    head = uint32_t(entry_count());
    o.stored = copy;
    o.stop = false;
    return o;
}

struct load_request {
    const char *path;
    line_listener listener;
    void *context;
    load_result result;
};

// The table as it is before any load.  What a load made is dropped here,
// not released: reset_routing_tables releases it first, unless a fork
// interrupted that load and left it half made.
void drop_load() noexcept {
    rt.buckets = builtin_buckets;
    rt.file_entries = {};
    rt.names = {};
    rt.pool = {};
    rt.from = nullptr;
    rt.by_name = rt.by_id = {};
}

// An open that fails for a passing reason leaves the table unloaded.
bool load(void *request) noexcept {
    auto &r = *static_cast<load_request *>(request);
    const regular_file file = open_regular_file(r.path);
    r.result = {file_outcome::unopenable, file.error, 0, 0, 0};
    if (file.failed_for_now()) return false;
    drop_load();  // what a load that a fork interrupted left behind
    if (file.fd >= 0 && file.size >= pool_file_size) rt.from = &rt.pool;
    add_request add{r.listener != nullptr};
    r.result = read_name_database(file, r.path, add_entry, &add, r.listener, r.context);
    build_index();
    trim_pool(&rt.pool);
    return true;
}

// The first load of the configured file.  Out of line: its request is the
// one object of the lookups that lives in memory (and wants a stack guard).
[[gnu::noinline]] bool load_configured() noexcept {
    load_request r{rt_tables_path, nullptr, nullptr, {}};
    return rt.once.run(load, &r);
}

// Whether the file is loaded, so that the buckets and the index answer;
// without it the built-in entries do.
bool need_file() noexcept {
    return rt.once.has_run() || load_configured();
}

}  // namespace

void reset_routing_tables() noexcept {
    if (!rt.once.interrupted()) {
        const auto from_heap = [](const void *block) { return !in_pool(rt.pool, block); };
        if (rt.by_name.slots != nullptr && from_heap(rt.by_name.slots))
            free(rt.by_name.slots);  // both halves
        for (void *block = rt.names.last; block != nullptr;) {
            void *older = *static_cast<void **>(block);
            if (from_heap(block)) free(block);
            block = older;
        }
        const entry_list &l = rt.file_entries;
        for (size_t i = 0; i < (l.count + chunk_entries - 1) / chunk_entries; ++i)
            if (from_heap(l.chunks[i])) free(l.chunks[i]);
        free(l.chunks);
        release_pool(&rt.pool);
    }
    drop_load();
    __atomic_store_n(&rt.cache, nullptr, __ATOMIC_RELEASE);
    rt.once.rearm();
}

load_result load_routing_tables(const char *path, line_listener listener, void *context) noexcept {
    reset_routing_tables();
    load_request r{path, listener, context, {}};
    rt.once.run(load, &r);
    return r.result;
}

void for_each_routing_table_name(name_visitor visit, void *context) noexcept {
    // Until the load the buckets hold the built-in entries alone.
    walk(rt.once.has_run() ? rt.buckets : builtin_buckets, 0, bucket_count,
         [&](uint32_t, const table_name_entry &e) {
             visit(context, e.id, e.name);
             return false;
         });
}

}  // namespace kestova::names

using kestova::names::rt;

extern "C" {

int rtnl_rttable_a2n(uint32_t *id, const char *name) noexcept {
    if (const auto *c = __atomic_load_n(&rt.cache, __ATOMIC_ACQUIRE);
        c != nullptr && kestova::same_text(c->name, name)) {
        *id = c->id;
        return 0;
    }
    using namespace kestova::names;
    if (!need_file()) {
        if (const table_name_entry *b = walk_by_name(builtin_buckets, name)) {
            *id = b->id;
            return 0;
        }
    } else if (const table_name_entry *e = find_by_name(name)) {
        __atomic_store_n(&rt.cache, e, __ATOMIC_RELEASE);
        *id = e->id;
        return 0;
    }
    uint32_t v;
    if (!kestova::read_whole_u32(name, 0, &v)) return -1;
    *id = v;
    return 0;
}

const char *rtnl_rttable_n2a(uint32_t id, char *buf, int len) noexcept {
    using namespace kestova::names;
    const table_name_entry *e = need_file() ? find_by_id(id) : walk_by_id(builtin_buckets, id);
    return e != nullptr ? e->name : kestova::put_decimal(buf, len, id);
}

}  // extern "C"

// The library's own calls of the lookup (kestova_parse_name) go straight
// here, past the dynamic symbol table.
namespace kestova::names {
[[gnu::visibility("hidden"), gnu::alias("rtnl_rttable_a2n")]] int rttable_a2n_local(uint32_t *id,
                                                                const char *name) noexcept;
}  // namespace kestova::names
