// SPDX-License-Identifier: MIT
// Copyright the kestova developers
// Routing table names: three built-in entries and the files' entries, in
// 256 buckets by the number's low 8 bits.  A load makes a store of its own
// and publishes it whole.  The cache is one pointer to an entry, which
// never changes, so a name and a number of two entries cannot meet.
#include <kestova.h>

#include "internal/bytesearch.h"
#include "internal/scan.h"
#include "names/internal.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace kestova::names {

namespace {

constexpr unsigned bucket_count = 256;
constexpr unsigned bucket_of(uint32_t id) noexcept { return id & 0xffu; }

// Alone in their buckets until the file puts entries in front of them.
constexpr uint32_t builtin_count = std::size(rttable_builtins);
constexpr std::array<table_name_entry, builtin_count> builtin_entries = [] {
    std::array<table_name_entry, builtin_count> e{};
    for (uint32_t o = 0; o < builtin_count; ++o)
        e[o] = {rttable_builtins[o].name, rttable_builtins[o].id, 0};
    return e;
}();

// Whether some name begins with a decimal digit: when none does, no word
// read as a decimal number can be a name.
constexpr void note_digit_names(routing_store &s) noexcept {
    s.digit_names = false;
    for (uint32_t o = 0; o < s.count; ++o)
        if (unsigned(s.entries[o].name[0]) - '0' < 10u) s.digit_names = true;
}

constexpr routing_store make_builtin_store() {
    routing_store s{{}, builtin_entries.data(), builtin_count, {}, {}, nullptr, false};
    for (uint32_t o = 0; o < builtin_count; ++o) s.buckets[bucket_of(builtin_entries[o].id)] = o + 1;
    note_digit_names(s);
    return s;
}

// The search order, which defines every answer: buckets first to last,
// in each the newest entry first (a file line before the built-in entry).
bool met_before(const routing_store &s, uint32_t a, uint32_t b) noexcept {
    const unsigned bucket_a = bucket_of(s.entries[a].id), bucket_b = bucket_of(s.entries[b].id);
    return bucket_a != bucket_b ? bucket_a < bucket_b : a > b;
}

// The keys of the index, by ordinal.
auto name_is(const routing_store &s, const char *name) noexcept {
    return [&s, name](uint32_t o) { return same_text(s.entries[o].name, name); };
}
auto id_is(const routing_store &s, uint32_t id) noexcept {
    return [&s, id](uint32_t o) { return s.entries[o].id == id; };
}

// The first entry of buckets [first, last), in the search order, that
// is_key accepts, or null.
template <class IsKey>
const table_name_entry *walk(const routing_store &s, unsigned first, unsigned last,
                             IsKey is_key) noexcept {
    for (unsigned b = first; b < last; ++b)
        for (uint32_t o = s.buckets[b]; o != 0; o = s.entries[o - 1].older)
            if (is_key(o - 1)) return &s.entries[o - 1];
    return nullptr;
}

// From the index when there is one, else by the walk (by number, of the
// number's bucket alone).  Inline in both lookups built on it: out of line it
// adds about 15 instructions to a number word of rtnl_rttable_a2n.
[[gnu::always_inline]] inline const table_name_entry *find_by_name(const routing_store &s,
                                                             const char *name) noexcept {
    if (s.by_name.slots == nullptr) return walk(s, 0, bucket_count, name_is(s, name));
    const int64_t o = s.by_name.find(name_hash(name, strlen(name)), name_is(s, name));
    return o < 0 ? nullptr : &s.entries[o];
}

const table_name_entry *find_by_id(const routing_store &s, uint32_t id) noexcept {
    if (s.by_id.slots == nullptr) return walk(s, bucket_of(id), bucket_of(id) + 1, id_is(s, id));
    const int64_t o = s.by_id.find(number_hash(id), id_is(s, id));
    return o < 0 ? nullptr : &s.entries[o];
}

// The index, the entries added in the order they are kept (the walk along
// the links would wait on memory at every step).  Without memory there is
// none, and the walks answer.
void build_index(routing_store &s) noexcept {
    const uint32_t n = s.count, slots = uint32_t(index_slots_for(n));
    // Cleared by writing, not by calloc: fresh pages that the first probe
    // read would fault twice, once for the zero page and once to write.
    auto *block = static_cast<index_slot *>(malloc(2 * size_t(slots) * sizeof(index_slot)));
    if (block == nullptr) return;
    memset(block, 0, 2 * size_t(slots) * sizeof(index_slot));
    const index_layout by_name = index_for(block, slots, n), by_id = index_for(block + slots, slots, n);
    const auto before = [&s](uint32_t a, uint32_t b) { return met_before(s, a, b); };
    // The names' hashes are made `ahead` entries on, where their slots
    // are fetched, and kept until their entries go in.
    constexpr uint32_t ahead = 16;
    uint32_t hashes[ahead];
    const auto hash_of = [](const table_name_entry &e) { return name_hash(e.name, strlen(e.name)); };
    for (uint32_t o = 0; o < ahead && o < n; ++o) hashes[o] = hash_of(s.entries[o]);
    for (uint32_t ordinal = 0; ordinal < n; ++ordinal) {
        const table_name_entry &e = s.entries[ordinal];
        const uint32_t hash = hashes[ordinal % ahead];
        if (ordinal + ahead < n) {
            const table_name_entry &a = s.entries[ordinal + ahead];
            hashes[ordinal % ahead] = hash_of(a);
            __builtin_prefetch(&by_name.slots[by_name.start_of(hashes[ordinal % ahead])], 1);
            __builtin_prefetch(&by_id.slots[by_id.start_of(number_hash(a.id))], 1);
        }
        by_name.add(hash, ordinal, name_is(s, e.name), before);
        by_id.add(number_hash(e.id), ordinal, id_is(s, e.id), before);
    }
    s.by_name = by_name;
    s.by_id = by_id;
}

struct builder {
    routing_store &store;
    table_name_entry *entries;  // the store's, writable
    size_t capacity;
    char *next;  // free room in the newest names block
    size_t left;
    const held_lock &lock;
    bool report_previous;  // the walk for the previous name costs: for a listener only
    bool ended;            // no room for an entry: the files after take none either
};

constexpr size_t names_block_size = 64 * 1024;  // more than any name piece

bool grow(builder &b, size_t capacity) noexcept {
    void *grown = realloc(b.entries, capacity * sizeof(table_name_entry));
    if (grown == nullptr) return false;
    b.store.entries = b.entries = static_cast<table_name_entry *>(grown);
    b.capacity = capacity;
    return true;
}

// Room, as each file opens, for as many entries as it can hold lines (of
// at least 4 bytes, "0 a\n"): the array is not copied as it grows, and
// the pages never written are never touched and given back at the end.
void make_room_for(void *context, off_t size) noexcept {
    builder &b = *static_cast<builder *>(context);
    const uint64_t want =
        b.store.count + std::min<uint64_t>(uint64_t(size) / 4 + 1, routing_table_max_entries);
    if (want > b.capacity && want <= SIZE_MAX / sizeof(table_name_entry)) grow(b, size_t(want));
}

// The names, in blocks that never move (the names returned live for the
// process), each headed by a link to the one before.
char *copy_name(builder &b, const char *name, size_t len) noexcept {
    if (b.left <= len) {
        void *block = malloc(names_block_size);
        if (block == nullptr) return nullptr;
        *static_cast<void **>(block) = b.store.names;
        b.store.names = block;
        b.next = static_cast<char *>(block) + sizeof(void *);
        b.left = names_block_size - sizeof(void *);
    }
    char *copy = b.next;
    memcpy(copy, name, len);
    copy[len] = '\0';
    b.next += len + 1;
    b.left -= len + 1;
    return copy;
}

// Without memory for a line's entry or name, or at the most entries the
// table holds, the load ends there with the entries stored so far.
entry_outcome add_entry(void *context, int32_t number, const char *name, size_t len) noexcept {
    if (number < 0) return {false, nullptr, nullptr, false};
    builder &b = *static_cast<builder *>(context);
    routing_store &s = b.store;
    const table_name_entry *previous = b.report_previous ? find_by_id(s, uint32_t(number)) : nullptr;
    entry_outcome o{true, nullptr, previous != nullptr ? previous->name : nullptr, true};
    b.ended = b.ended || s.count == routing_table_max_entries || b.lock.abandoned();
    if (b.ended) return o;
    if (s.count == b.capacity && !grow(b, 2 * b.capacity)) return b.ended = true, o;
    // The room first: once the name is copied nothing can fail.
    const char *copy = copy_name(b, name, len);
    if (copy == nullptr) return b.ended = true, o;
    uint32_t &head = s.buckets[bucket_of(uint32_t(number))];
    b.entries[s.count] = {copy, uint32_t(number), head};
    head = ++s.count;
    o.stored = copy;
    o.stop = false;
    return o;
}

const routing_store *need_file() noexcept {
    return need_loaded(routing_loaded, table_kind::routing_tables, [](held_lock &lock) {
        fill_routing_tables(lock, nullptr, nullptr, nullptr);
    });
}

}  // namespace

constinit const routing_store builtin_routing_store = make_builtin_store();
constinit const routing_store *routing_loaded = nullptr;
constinit const table_name_entry *routing_cache = nullptr;

load_result fill_routing_tables(held_lock &lock, const char *path, line_listener listener,
                                void *context) noexcept {
    auto *s = static_cast<routing_store *>(malloc(sizeof(routing_store)));
    if (s == nullptr) return {file_outcome::unopenable, ENOMEM, 0, 0, 0};
    *s = builtin_routing_store;
    builder b{*s, nullptr, 0, nullptr, 0, lock, listener != nullptr, false};
    if (!grow(b, 256)) {  // room until a file is opened
        free(s);
        return {file_outcome::unopenable, ENOMEM, 0, 0, 0};
    }
    memcpy(b.entries, builtin_entries.data(), sizeof builtin_entries);
    const load_result r =
        read_table_files(rttable_database, lock, path, {add_entry, make_room_for, &b, listener, context});
    if (lock.abandoned()) return r;  // the memory of a load given up stays as it is
    if (r.outcome == file_outcome::unopenable && passing_error(r.error)) {
        discard_store(s);
        return r;
    }
    if (void *fit = realloc(b.entries, s->count * sizeof(table_name_entry)))
        s->entries = static_cast<table_name_entry *>(fit);
    build_index(*s);
    note_digit_names(*s);
    __atomic_store_n(&routing_loaded, s, __ATOMIC_RELEASE);
    return r;
}

void discard_store(const routing_store *s) noexcept {
    if (s == nullptr) return;
    // The names blocks first, newest first: the C library can give back
    // the top of its heap before larger blocks change its thresholds.
    for (void *block = s->names; block != nullptr;) {
        void *older = *static_cast<void **>(block);
        free(block);
        block = older;
    }
    free(const_cast<table_name_entry *>(s->entries));
    free(s->by_name.slots);  // both halves (null when not built)
    free(const_cast<routing_store *>(s));
}

bool ensure_routing_tables() noexcept { return need_file() != nullptr; }

}  // namespace kestova::names

using kestova::names::routing_cache;

// numbers: whether a word that is no name is read as a number (the _a2n
// function) or not answered (the lookup of names alone).
template <bool numbers = true>
static int name_to_id(uint32_t *id, const char *name) noexcept {
    if (const auto *c = __atomic_load_n(&routing_cache, __ATOMIC_ACQUIRE);
        c != nullptr && kestova::same_text(c->name, name)) {
        *id = c->id;
        return 0;
    }
    using namespace kestova::names;
    const routing_store *s = need_file();
    if (const table_name_entry *e = find_by_name(s != nullptr ? *s : builtin_routing_store, name)) {
        if (s != nullptr) __atomic_store_n(&routing_cache, e, __ATOMIC_RELEASE);
        *id = e->id;
        return 0;
    }
    uint32_t v;
    if (!numbers || !kestova::read_whole_u32(name, 0, &v)) return -1;
    *id = v;
    return 0;
}

extern "C" {

int rtnl_rttable_a2n(uint32_t *id, const char *name) noexcept { return name_to_id(id, name); }

const char *rtnl_rttable_n2a(uint32_t id, char *buf, int len) noexcept {
    using namespace kestova::names;
    const routing_store *s = need_file();
    const table_name_entry *e = find_by_id(s != nullptr ? *s : builtin_routing_store, id);
    return e != nullptr ? e->name : kestova::put_decimal(buf, len, id);
}

}  // extern "C"

// The routing tables' names alone, without the numbers: kestova_parse_name
// reads numbers by rules of its own.  Hidden, so that its calls do not go
// through the dynamic symbol table.
namespace kestova::names {
[[gnu::visibility("hidden")]] int rttable_name_local(uint32_t *id, const char *name) noexcept {
    return name_to_id<false>(id, name);
}
// The same for a word that begins with a decimal digit: without a name
// that does too, no lookup.
[[gnu::visibility("hidden")]] int rttable_digit_name_local(uint32_t *id, const char *name) noexcept {
    const routing_store *s = need_file();
    if (!(s != nullptr ? *s : builtin_routing_store).digit_names) return -1;
    return name_to_id<false>(id, name);
}
}  // namespace kestova::names
