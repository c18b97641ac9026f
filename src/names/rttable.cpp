// SPDX-License-Identifier: MIT
// Copyright the kestova developers
// Routing table names: three built-in entries and the entries of the
// routing table file, in 256 buckets by the number's low 8 bits.
//
// All of it is one object.  The buckets, the entries and the index are
// written by the load alone and read only once the load is known to have
// run; the cache is one pointer to an entry, which never changes once
// made, published whole so that a name and a number of two different
// entries cannot meet.
#include <kestova.h>

#include "internal/bytesearch.h"
#include "internal/scan.h"
#include "names/internal.h"
#include "names/once.h"
#include "names/rtindex.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace kestova::names {

namespace {

constexpr const char rt_tables_path[] = KESTOVA_CONFDIR "/rt_tables";
static_assert(std::string_view(rt_tables_path).ends_with(rttable_database.file));

// Alone in their buckets until the file puts entries in front of them.
constexpr auto &builtins = rttable_builtins;
constexpr table_name_entry builtin_entry(const builtin_name &b) {
    return {nullptr, b.name, b.id, name_hash(b.name, std::string_view(b.name).size())};
}
constexpr table_name_entry builtin_entries[] = {
    builtin_entry(builtins[0]),
    builtin_entry(builtins[1]),
    builtin_entry(builtins[2]),
};
static_assert(std::size(builtin_entries) == std::size(builtins));

using bucket_array = std::array<const table_name_entry *, table_bucket_count>;

constexpr bucket_array make_buckets() {
    bucket_array b{};
    for (const auto &e : builtin_entries) b[bucket_of(e.id)] = &e;
    return b;
}
// What answers while the file is not loaded.
constexpr bucket_array builtin_buckets = make_buckets();

// The names of the file's entries, packed into blocks.  Each block begins
// with a link to the one before, so that every block stays reachable from
// here, also one whose first name went to no entry (its line was skipped
// for want of memory).
struct name_space {
    void *last;  // the newest block
    char *next;
    size_t left;
};
constexpr size_t name_block_size = 64 * 1024;  // more than any name piece

// Files from this size on take their memory from a pool, so that their
// fresh pages cost few faults.
constexpr off_t pool_file_size = 256 * 1024;

struct routing_tables {
    once_load once;
    bucket_array buckets;
    // Every entry in the order it was linked: the built-ins, then the file's.
    entry_list entries;
    name_space names;
    block_pool pool;
    // Built once at the end of the load; without it (no memory, or more
    // entries than it covers) the walks answer.
    table_index index;
    bool indexed;
    const table_name_entry *cache;  // atomic
};

constinit routing_tables rt{{},
                            make_buckets(),
                            {builtin_entries, std::size(builtin_entries), nullptr, 0, 0, nullptr},
                            {nullptr, nullptr, 0},
                            {nullptr, nullptr, nullptr, nullptr, 0},
                            {nullptr, nullptr, 0, 0},
                            false,
                            nullptr};

char *copy_name(const char *name, size_t len) noexcept {
    name_space &names = rt.names;
    if (names.left <= len) {
        void *block = take_block(rt.entries.pool, name_block_size);
        if (block == nullptr) return nullptr;
        *static_cast<void **>(block) = names.last;
        names = {block, static_cast<char *>(block) + sizeof(void *), name_block_size - sizeof(void *)};
    }
    char *copy = names.next;
    // Most names are short: two overlapping words copy them, inline.
    if (len >= 8 && len <= 16) {
        uint64_t head, tail;
        memcpy(&head, name, 8);
        memcpy(&tail, name + len - 8, 8);
        memcpy(copy, &head, 8);
        memcpy(copy + len - 8, &tail, 8);
    } else {
        memcpy(copy, name, len);
    }
    copy[len] = '\0';
    names.next += len + 1;
    names.left -= len + 1;
    return copy;
}

// What add_entry is asked to tell: the name a number had before is looked
// up for a listener only, as that walk costs.
struct add_request {
    bool report_previous;
};

// When no memory is left for a line's entry or its name, the line is
// skipped and reading goes on.
entry_outcome add_entry(void *request, int32_t number, const char *name, size_t len) noexcept {
    if (number < 0) return {false, nullptr, nullptr};
    const table_name_entry *&head = rt.buckets[bucket_of(uint32_t(number))];
    const table_name_entry *previous =
        static_cast<add_request *>(request)->report_previous
            ? walk_by_id(rt.buckets.data(), uint32_t(number))
            : nullptr;
    entry_outcome o{true, nullptr, previous != nullptr ? previous->name : nullptr};
    // The name first, then the entry: once the entry has room nothing can
    // fail, so no entry is linked without its name.
    const char *copy = copy_name(name, len);
    if (copy == nullptr) return o;
    table_name_entry *e = reserve_entry(&rt.entries);
    if (e == nullptr) return o;
    *e = {head, copy, uint32_t(number), name_hash(name, len)};
    head = e;
    commit_entry(&rt.entries);
    o.stored = copy;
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
    rt.entries = {builtin_entries, std::size(builtin_entries), nullptr, 0, 0, nullptr};
    rt.buckets = builtin_buckets;
    rt.names = {nullptr, nullptr, 0};
    rt.pool = {nullptr, nullptr, nullptr, nullptr, 0};
    rt.index = {nullptr, nullptr, 0, 0};
    rt.indexed = false;
}

// An open that fails for a passing reason leaves the table unloaded.
bool load(void *request) noexcept {
    auto &r = *static_cast<load_request *>(request);
    const regular_file file = open_regular_file(r.path);
    r.result = {file_outcome::unopenable, file.error, 0, 0, 0};
    if (file.failed_for_now()) return false;
    drop_load();  // what a load that a fork interrupted left behind
    if (file.fd >= 0 && file.size >= pool_file_size) rt.entries.pool = &rt.pool;
    add_request add{r.listener != nullptr};
    r.result = read_name_database(file, r.path, add_entry, &add, r.listener, r.context);
    rt.indexed = build_table_index(&rt.index, rt.entries);
    trim_pool(&rt.pool);
    return true;
}

// Whether the file is loaded, so that the buckets and the index answer;
// without it the built-in entries do.
bool need_file() noexcept {
    load_request r{rt_tables_path, nullptr, nullptr, {}};
    return rt.once.run(load, &r);
}

}  // namespace

void reset_routing_tables() noexcept {
    if (!rt.once.interrupted()) {
        const auto from_heap = [](const void *block) { return !in_pool(rt.pool, block); };
        if (rt.indexed && from_heap(rt.index.names)) free(rt.index.names);
        for (void *block = rt.names.last; block != nullptr;) {
            void *older = *static_cast<void **>(block);
            if (from_heap(block)) free(block);
            block = older;
        }
        release_chunks(&rt.entries);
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
    for (const table_name_entry *head : rt.once.has_run() ? rt.buckets : builtin_buckets)
        for (const table_name_entry *e = head; e != nullptr; e = e->next)
            visit(context, e->id, e->name);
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
    if (!kestova::names::need_file()) {
        if (const auto *b = walk_by_name(kestova::names::builtin_buckets.data(), name)) {
            *id = b->id;
            return 0;
        }
    } else if (const kestova::names::table_name_entry *e =
                   rt.indexed ? index_by_name(rt.index, rt.entries, name)
                              : walk_by_name(rt.buckets.data(), name)) {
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
    const kestova::names::table_name_entry *e =
        !kestova::names::need_file() ? walk_by_id(kestova::names::builtin_buckets.data(), id)
        : rt.indexed                 ? index_by_id(rt.index, rt.entries, id)
                                     : walk_by_id(rt.buckets.data(), id);
    return e != nullptr ? e->name : kestova::names::put_decimal(buf, len, id);
}

}  // extern "C"
