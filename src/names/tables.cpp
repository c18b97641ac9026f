// SPDX-License-Identifier: MIT
// Copyright the kestova developers
// The four indexed name tables: DS field, realm, scope and route protocol,
// each 256 names by number.  A conversion sees either the built-in names
// or the whole loaded store.  The cache is one pointer into the loaded
// names: its name and its number (the slot's place) cannot tear apart.
#include <kestova.h>

#include "internal/bytesearch.h"
#include "internal/scan.h"
#include "names/internal.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>

namespace kestova::names {

namespace {

constexpr int table_size = 256;

constexpr names_array make_names(std::span<const builtin_name> builtins,
                                 std::span<const builtin_name> more = {}) {
    names_array t{};
    for (const auto &b : builtins) t[size_t(b.id)] = b.name;
    for (const auto &b : more) t[size_t(b.id)] = b.name;
    return t;
}

// Each name to its lowest number.
constexpr void build_index(name_index &index, const names_array &names) noexcept {
    index.fill(0);
    for (uint32_t i = 0; i < names.size(); ++i) {
        const char *n = names[i];
        if (n == nullptr) continue;
        index_for(index, table_size).add(
            name_hash(n, std::char_traits<char>::length(n)), i,
            [&](uint32_t other) { return same_text(names[other], n); },
            [](uint32_t a, uint32_t b) { return a < b; });
    }
}

// Each table's built-in names; before its file, those and the names the
// load adds (the scope table's), with their index; and its state.
template <table_kind K>
constexpr names_array builtin_names = make_names(database_of(K).builtins);
template <table_kind K>
constexpr indexed_store before_file = [] {
    indexed_store s{make_names(database_of(K).builtins, database_of(K).load_names), {}, {}};
    build_index(s.index, s.names);
    return s;
}();
template <table_kind K>
constinit indexed_table table{K, builtin_names<K>, before_file<K>, nullptr, nullptr};

struct store_target {
    indexed_store &store;
    char *replaced;  // the copy a line replaced last, freed after the listener saw it
};

// Of the names the files give one number only the last is kept (no caller
// saw the earlier ones), so a long file reuses the blocks it released.
// Without memory the entry becomes absent.
entry_outcome set_entry(void *context, int32_t number, const char *name, size_t len) noexcept {
    auto &t = *static_cast<store_target *>(context);
    if (number < 0 || number >= table_size) return {false, nullptr, nullptr, false};
    free(t.replaced);
    t.replaced = t.store.copies[size_t(number)];
    const char *previous = t.store.names[size_t(number)];
    char *copy = static_cast<char *>(malloc(len + 1));
    if (copy != nullptr) {
        memcpy(copy, name, len);
        copy[len] = '\0';
    }
    t.store.names[size_t(number)] = t.store.copies[size_t(number)] = copy;
    return {true, copy, previous, false};
}

const indexed_store *need_file(indexed_table &t) noexcept {
    return need_loaded(t.loaded, t.kind, [&t](held_lock &lock) {
        fill_indexed_table(t, lock, nullptr, nullptr, nullptr);
    });
}

// numbers: whether a word that is no name is read as a number (the _a2n
// functions) or not answered (the lookup of names alone).
template <bool numbers = true>
int name_to_number(indexed_table &t, uint32_t *id, const char *name) noexcept {
    if (const char *const *c = __atomic_load_n(&t.cache, __ATOMIC_ACQUIRE);
        c != nullptr && same_text(*c, name)) {
        *id = uint32_t(c - __atomic_load_n(&t.loaded, __ATOMIC_ACQUIRE)->names.data());
        return 0;
    }
    const indexed_store *s = need_file(t);
    const indexed_store &in = s != nullptr ? *s : t.before_file;
    if (const int64_t i = index_for(in.index, table_size).find(
            name_hash(name, strlen(name)), [&](uint32_t n) { return same_text(in.names[n], name); });
        i >= 0) {
        // The lowest number carrying the name wins.
        if (s != nullptr) __atomic_store_n(&t.cache, &s->names[size_t(i)], __ATOMIC_RELEASE);
        *id = uint32_t(i);
        return 0;
    }
    uint32_t v;
    if (!numbers || !read_whole_u32(name, database_of(t.kind).base, &v) || v >= table_size) return -1;
    *id = v;
    return 0;
}

const char *number_to_name(indexed_table &t, int id, char *buf, int len) noexcept {
    if (id < 0 || id >= table_size) return put_decimal(buf, len, id);
    // A present entry answers without the file, so a built-in name shows
    // until some conversion has needed the file.
    const char *n;
    if (const indexed_store *s = __atomic_load_n(&t.loaded, __ATOMIC_ACQUIRE))
        n = s->names[size_t(id)];
    else if (!(n = t.builtins[size_t(id)])) {
        const indexed_store *s = need_file(t);
        n = (s != nullptr ? *s : t.before_file).names[size_t(id)];
    }
    if (n != nullptr) return n;
    // An unnamed DS field is written in hexadecimal.
    if (t.kind == table_kind::dsfield) return put_format(buf, len, "0x%02x", unsigned(id));
    return put_decimal(buf, len, id);
}

}  // namespace

indexed_table *const indexed_tables[4] = {
    &table<table_kind::dsfield>, &table<table_kind::realm>, &table<table_kind::scope>,
    &table<table_kind::route_protocol>};

load_result fill_indexed_table(indexed_table &t, held_lock &lock, const char *path,
                               line_listener listener, void *context) noexcept {
    // Without memory for the store, the load counts as not run.
    auto *s = static_cast<indexed_store *>(malloc(sizeof(indexed_store)));
    if (s == nullptr) return {file_outcome::unopenable, ENOMEM, 0, 0, 0};
    *s = t.before_file;
    store_target target{*s, nullptr};
    const load_result r = read_table_files(database_of(t.kind), lock, path,
                                           {set_entry, nullptr, &target, listener, context});
    free(target.replaced);
    if (lock.abandoned()) return r;  // the memory of a load given up stays as it is
    if (r.outcome == file_outcome::unopenable && passing_error(r.error)) {
        discard_store(s);
        return r;
    }
    build_index(s->index, s->names);
    __atomic_store_n(&t.loaded, s, __ATOMIC_RELEASE);
    return r;
}

void discard_store(const indexed_store *s) noexcept {
    if (s == nullptr) return;
    for (char *copy : s->copies) free(copy);
    free(const_cast<indexed_store *>(s));
}

bool ensure_indexed_table(table_kind kind) noexcept {
    return need_file(*indexed_tables[size_t(kind)]) != nullptr;
}

}  // namespace kestova::names

using kestova::names::name_to_number;
using kestova::names::number_to_name;
using kestova::names::table;
using kestova::names::table_kind;

extern "C" {

// The two conversions of each table.
#define KESTOVA_INDEXED_TABLE(a2n, n2a, kind)                        \
    int a2n(uint32_t *id, const char *name) noexcept {               \
        return name_to_number(table<table_kind::kind>, id, name);    \
    }                                                                \
    const char *n2a(int id, char *buf, int len) noexcept {           \
        return number_to_name(table<table_kind::kind>, id, buf, len); \
    }
KESTOVA_INDEXED_TABLE(rtnl_dsfield_a2n, rtnl_dsfield_n2a, dsfield)
KESTOVA_INDEXED_TABLE(rtnl_rtrealm_a2n, rtnl_rtrealm_n2a, realm)
KESTOVA_INDEXED_TABLE(rtnl_rtscope_a2n, rtnl_rtscope_n2a, scope)
KESTOVA_INDEXED_TABLE(rtnl_rtprot_a2n, rtnl_rtprot_n2a, route_protocol)
#undef KESTOVA_INDEXED_TABLE

}  // extern "C"

// The tables' names alone, without the numbers: kestova_parse_name reads
// numbers by rules of its own.  Hidden, so that its calls do not go
// through the dynamic symbol table.
namespace kestova::names {
[[gnu::visibility("hidden")]] int rtprot_name_local(uint32_t *id, const char *name) noexcept {
    return name_to_number<false>(table<table_kind::route_protocol>, id, name);
}
[[gnu::visibility("hidden")]] int rtscope_name_local(uint32_t *id, const char *name) noexcept {
    return name_to_number<false>(table<table_kind::scope>, id, name);
}
[[gnu::visibility("hidden")]] int rtrealm_name_local(uint32_t *id, const char *name) noexcept {
    return name_to_number<false>(table<table_kind::realm>, id, name);
}
[[gnu::visibility("hidden")]] int dsfield_name_local(uint32_t *id, const char *name) noexcept {
    return name_to_number<false>(table<table_kind::dsfield>, id, name);
}
}  // namespace kestova::names
