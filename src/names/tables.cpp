// SPDX-License-Identifier: MIT
// Copyright the kestova developers
// The four indexed name tables: DS field, realm, scope and route protocol,
// each 256 names by number, completed once from its database file.
//
// Each table is one object.  Until its load has run, the table is its
// constant built-in names; the load fills a second array, which is read
// only once the load is known to have run, so a conversion on any thread
// sees either the built-in names or the whole loaded table, never a load
// half done.  The cache is one pointer into the loaded array, published
// whole: its name and its number (the slot's place) cannot tear apart.
#include <kestova.h>

#include "internal/bytesearch.h"
#include "internal/scan.h"
#include "names/internal.h"
#include "names/nameindex.h"
#include "names/once.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string_view>

namespace kestova::names {

namespace {

constexpr int table_size = 256;

using names_array = std::array<const char *, table_size>;

constexpr names_array make_names(std::span<const builtin_name> builtins) {
    names_array t{};
    for (const auto &b : builtins) t[size_t(b.id)] = b.name;
    return t;
}

// Names to numbers without a walk over the 256 numbers: the index of the
// loaded table, built at the end of the load from the walk over the
// numbers, so that each name finds its lowest number.  At most 256 names
// in 512 slots keep the probes short.
constexpr size_t index_slots = 512;
static_assert(index_slots >= index_slots_for(table_size));
using name_index = std::array<index_slot, index_slots>;

index_layout layout_of(const name_index &index) noexcept {
    return index_for(const_cast<index_slot *>(index.data()), index_slots, table_size);
}

void build_index(name_index &index, const names_array &names) noexcept {
    index.fill(0);
    for (uint32_t i = 0; i < names.size(); ++i) {
        const char *n = names[i];
        if (n == nullptr) continue;
        // The search meets the lower numbers first.
        layout_of(index).add(
            name_hash(n, strlen(n)), i, [&](uint32_t other) { return same_text(names[other], n); },
            [](uint32_t a, uint32_t b) { return a < b; });
    }
}

// The lowest number whose name is `name`, or -1.
int find_name(const name_index &index, const names_array &names, const char *name) noexcept {
    return int(layout_of(index).find(name_hash(name, strlen(name)),
                                     [&](uint32_t i) { return same_text(names[i], name); }));
}

struct name_table {
    const database &db;
    const char *path;
    const names_array &builtins;
    bool hex_text;  // _n2a writes an unnamed 0..255 as "0x%02x", else "%d"

    once_load once;
    names_array loaded;
    name_index index;  // of loaded
    const char *const *cache;  // a slot of loaded; atomic
    // By number, the copy of the name the file gave it (null: a built-in
    // name or none), kept for the life of the process and released only
    // by a reset.
    std::array<char *, table_size> copies;
};

constexpr names_array dsfield_builtin_names = make_names(dsfield_builtins);
constexpr names_array realm_builtin_names = make_names(realm_builtins);
constexpr names_array scope_builtin_names = make_names(scope_builtins);
constexpr names_array route_protocol_builtin_names = make_names(route_protocol_builtins);

constinit name_table dsfield_names{dsfield_database, KESTOVA_CONFDIR "/rt_dsfield",
                                   dsfield_builtin_names, true, {}, {}, {}, nullptr, {}};
constinit name_table realm_names{realm_database, KESTOVA_CONFDIR "/rt_realms",
                                 realm_builtin_names, false, {}, {}, {}, nullptr, {}};
constinit name_table scope_names{scope_database, KESTOVA_CONFDIR "/rt_scopes",
                                 scope_builtin_names, false, {}, {}, {}, nullptr, {}};
constinit name_table route_protocol_names{route_protocol_database, KESTOVA_CONFDIR "/rt_protos",
                                          route_protocol_builtin_names, false, {}, {}, {},
                                          nullptr, {}};

// By table_kind, the routing tables excepted.
name_table *const indexed_tables[] = {&dsfield_names, &realm_names, &scope_names,
                                      &route_protocol_names};

static_assert(std::string_view(KESTOVA_CONFDIR "/rt_dsfield").ends_with(dsfield_database.file));
static_assert(std::string_view(KESTOVA_CONFDIR "/rt_realms").ends_with(realm_database.file));
static_assert(std::string_view(KESTOVA_CONFDIR "/rt_scopes").ends_with(scope_database.file));
static_assert(std::string_view(KESTOVA_CONFDIR "/rt_protos").ends_with(route_protocol_database.file));

struct table_target {
    const char **table;
    int size;
    char **copies;
    // The copy a line replaced last: released at the next line (the
    // listener may still read it as the previous name) or at the end.
    char *replaced;
};

// Of the names the file gives one number only the last is kept: the
// table is read only once the load has run, so no caller ever saw the
// earlier ones.  The table's memory stays bounded by its 256 names, and a
// long file under memory pressure reuses the blocks it released rather
// than failing an allocation per line.  Without memory the entry becomes
// absent.
entry_outcome set_table_entry(void *context, int32_t number, const char *name,
                              size_t len) noexcept {
    auto *t = static_cast<table_target *>(context);
    if (number < 0 || number >= t->size) return {false, nullptr, nullptr, false};
    free(t->replaced);
    t->replaced = t->copies[number];
    const char *previous = t->table[number];
    char *copy = static_cast<char *>(malloc(len + 1));
    if (copy != nullptr) {
        memcpy(copy, name, len);
        copy[len] = '\0';
    }
    t->table[number] = t->copies[number] = copy;
    return {true, copy, previous, false};
}

struct load_request {
    name_table &table;
    const char *path;
    line_listener listener;
    void *context;
    load_result result;
};

// The names before the file: the built-in ones and the scope table's own.
names_array names_before_file(const name_table &t) noexcept {
    names_array names = t.builtins;
    for (const auto &b : t.db.load_names) names[b.id] = b.name;
    return names;
}

// One of them, without the copy of the table.
const char *name_before_file(const name_table &t, size_t id) noexcept {
    const char *n = t.builtins[id];
    for (const auto &b : t.db.load_names)
        if (b.id == id) n = b.name;
    return n;
}

// The load step: the names before the file, then the file.  An open that
// fails for a passing reason leaves the table unloaded.
bool load_step(void *request) noexcept {
    auto &r = *static_cast<load_request *>(request);
    name_table &t = r.table;
    const regular_file file = open_regular_file(r.path);
    r.result = {file_outcome::unopenable, file.error, 0, 0, 0};
    if (file.failed_for_now()) return false;
    // Copies a load that a fork interrupted made are dropped, not released
    // (reset_indexed_table releases those of a load that ended).
    t.copies = {};
    t.loaded = names_before_file(t);
    r.result = load_name_table(file, r.path, t.loaded.data(), table_size, t.copies.data(),
                               r.listener, r.context);
    build_index(t.index, t.loaded);
    return true;
}

// The first load of the configured file.  Out of line: its request is the
// one object of the lookups that lives in memory (and wants a stack guard).
[[gnu::noinline]] bool load_configured(name_table &t) noexcept {
    load_request r{t, t.path, nullptr, nullptr, {}};
    return t.once.run(load_step, &r);
}

// Whether the file is loaded, so that t.loaded and t.index answer.
bool need_file(name_table &t) noexcept {
    return t.once.has_run() || load_configured(t);
}

// The lowest number that `names` gives `name`, or -1: for a table whose
// file could not be opened just now.
int search_names(const names_array &names, const char *name) noexcept {
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] != nullptr && same_text(names[i], name)) return int(i);
    return -1;
}

// The number of name among the names the table has before its file (the
// file unread for a passing failure).  Out of line: those names are a copy
// of the table that lives in memory (and wants a stack guard).
[[gnu::noinline]] int search_names_before_file(const name_table &t, const char *name) noexcept {
    return search_names(names_before_file(t), name);
}

int name_to_number(name_table &t, uint32_t *id, const char *name) noexcept {
    if (const char *const *c = __atomic_load_n(&t.cache, __ATOMIC_ACQUIRE);
        c != nullptr && same_text(*c, name)) {
        *id = uint32_t(c - t.loaded.data());
        return 0;
    }
    if (!need_file(t)) {
        if (const int i = search_names_before_file(t, name); i >= 0) {
            *id = uint32_t(i);
            return 0;
        }
    } else if (const int i = find_name(t.index, t.loaded, name); i >= 0) {
        // The lowest number carrying the name wins.
        __atomic_store_n(&t.cache, &t.loaded[size_t(i)], __ATOMIC_RELEASE);
        *id = uint32_t(i);
        return 0;
    }
    uint32_t v;
    if (!read_whole_u32(name, t.db.base, &v) || v >= table_size) return -1;
    *id = v;
    return 0;
}

const char *number_to_name(name_table &t, int id, char *buf, int len) noexcept {
    if (id < 0 || id >= table_size) return put_decimal(buf, len, id);
    // A present entry answers without the file, so a built-in name shows
    // until some conversion has needed the file.
    const char *n;
    if (t.once.has_run())
        n = t.loaded[size_t(id)];
    else if (!(n = t.builtins[size_t(id)]))
        n = need_file(t) ? t.loaded[size_t(id)] : name_before_file(t, size_t(id));
    if (n != nullptr) return n;
    return t.hex_text ? put_format(buf, len, "0x%02x", unsigned(id)) : put_decimal(buf, len, id);
}

}  // namespace

load_result load_name_table(const regular_file &file, const char *path, const char **table,
                            int size, char **copies, line_listener listener,
                            void *context) noexcept {
    table_target t{table, size, copies, nullptr};
    const load_result r = read_name_database(file, path, set_table_entry, &t, listener, context);
    free(t.replaced);
    return r;
}

void reset_indexed_table(table_kind kind) noexcept {
    name_table &t = *indexed_tables[size_t(kind)];
    // The copies of a load that a fork interrupted are dropped, not
    // released.
    for (char *&copy : t.copies) {
        if (!t.once.interrupted()) free(copy);
        copy = nullptr;
    }
    __atomic_store_n(&t.cache, nullptr, __ATOMIC_RELEASE);
    t.once.rearm();
}

load_result load_indexed_table(table_kind kind, const char *path, line_listener listener,
                               void *context) noexcept {
    reset_indexed_table(kind);
    name_table &t = *indexed_tables[size_t(kind)];
    load_request r{t, path, listener, context, {}};
    t.once.run(load_step, &r);
    return r.result;
}

void for_each_indexed_name(table_kind kind, name_visitor visit, void *context) noexcept {
    const name_table &t = *indexed_tables[size_t(kind)];
    const names_array &names = t.once.has_run() ? t.loaded : t.builtins;
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] != nullptr) visit(context, uint32_t(i), names[i]);
}

}  // namespace kestova::names

using kestova::names::name_to_number;
using kestova::names::number_to_name;

extern "C" {

int rtnl_dsfield_a2n(uint32_t *id, const char *name) noexcept {
    return name_to_number(kestova::names::dsfield_names, id, name);
}

const char *rtnl_dsfield_n2a(int id, char *buf, int len) noexcept {
    return number_to_name(kestova::names::dsfield_names, id, buf, len);
}

int rtnl_rtrealm_a2n(uint32_t *id, const char *name) noexcept {
    return name_to_number(kestova::names::realm_names, id, name);
}

const char *rtnl_rtrealm_n2a(int id, char *buf, int len) noexcept {
    return number_to_name(kestova::names::realm_names, id, buf, len);
}

int rtnl_rtscope_a2n(uint32_t *id, const char *name) noexcept {
    return name_to_number(kestova::names::scope_names, id, name);
}

const char *rtnl_rtscope_n2a(int id, char *buf, int len) noexcept {
    return number_to_name(kestova::names::scope_names, id, buf, len);
}

int rtnl_rtprot_a2n(uint32_t *id, const char *name) noexcept {
    return name_to_number(kestova::names::route_protocol_names, id, name);
}

const char *rtnl_rtprot_n2a(int id, char *buf, int len) noexcept {
    return number_to_name(kestova::names::route_protocol_names, id, buf, len);
}

}  // extern "C"

// The library's own calls of the lookups (kestova_parse_name) go straight
// here, past the dynamic symbol table.
namespace kestova::names {
[[gnu::visibility("hidden"), gnu::alias("rtnl_rtprot_a2n")]] int rtprot_a2n_local(uint32_t *id,
                                                                const char *name) noexcept;
[[gnu::visibility("hidden"), gnu::alias("rtnl_rtscope_a2n")]] int rtscope_a2n_local(uint32_t *id,
                                                                const char *name) noexcept;
[[gnu::visibility("hidden"), gnu::alias("rtnl_rtrealm_a2n")]] int rtrealm_a2n_local(uint32_t *id,
                                                                const char *name) noexcept;
[[gnu::visibility("hidden"), gnu::alias("rtnl_dsfield_a2n")]] int dsfield_a2n_local(uint32_t *id,
                                                                const char *name) noexcept;
}  // namespace kestova::names
