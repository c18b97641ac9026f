// SPDX-License-Identifier: MIT
// Copyright the kestova developers
// loader.h's calls, by kind of table: in the archive of the command, the
// tests and the fuzz targets, not in the library.
#include "names/internal.h"

namespace kestova::names {

namespace {

template <class Store, class Cache>
void release(const Store *&loaded, Cache &cache) noexcept {
    const Store *s = loaded;
    __atomic_store_n(&cache, nullptr, __ATOMIC_RELEASE);
    __atomic_store_n(&loaded, nullptr, __ATOMIC_RELEASE);
    discard_store(s);
}

indexed_table &indexed(table_kind kind) noexcept { return *indexed_tables[size_t(kind)]; }

}  // namespace

void reset_table(table_kind kind) noexcept {
    held_lock lock{lock_id(kind)};
    if (kind == table_kind::routing_tables)
        release(routing_loaded, routing_cache);
    else
        release(indexed(kind).loaded, indexed(kind).cache);
}

// A kind left out of all_table_kinds would keep its load here.
void reset_all_tables() noexcept {
    for (table_kind kind : all_table_kinds) reset_table(kind);
}

load_result load_table(table_kind kind, const char *path, line_listener listener,
                       void *context) noexcept {
    held_lock lock{lock_id(kind)};
    if (kind == table_kind::routing_tables) {
        release(routing_loaded, routing_cache);
        return fill_routing_tables(lock, path, listener, context);
    }
    release(indexed(kind).loaded, indexed(kind).cache);
    return fill_indexed_table(indexed(kind), lock, path, listener, context);
}

void for_each_name(table_kind kind, name_visitor visit, void *context) noexcept {
    if (kind != table_kind::routing_tables) {
        const indexed_table &t = indexed(kind);
        const indexed_store *s = __atomic_load_n(&t.loaded, __ATOMIC_ACQUIRE);
        const names_array &names = s != nullptr ? s->names : t.builtins;
        for (size_t i = 0; i < names.size(); ++i)
            if (names[i] != nullptr) visit(context, uint32_t(i), names[i]);
        return;
    }
    // By bucket, each from its head (the latest line) to its tail.
    const routing_store *loaded = __atomic_load_n(&routing_loaded, __ATOMIC_ACQUIRE);
    const routing_store &s = loaded != nullptr ? *loaded : builtin_routing_store;
    for (uint32_t head : s.buckets)
        for (uint32_t o = head; o != 0; o = s.entries[o - 1].older)
            visit(context, s.entries[o - 1].id, s.entries[o - 1].name);
}

}  // namespace kestova::names
