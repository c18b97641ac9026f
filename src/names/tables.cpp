// The four indexed name tables: DS field, realm, scope and route protocol,
// each 256 names by number, completed once from its database file.
#include <kestova.h>

#include "internal/scan.h"
#include "names/builtin.h"
#include "names/internal.h"

#include <array>
#include <cstring>
#include <span>
#include <string_view>

namespace {

using kestova::names::put_decimal;
using kestova::names::put_format;

constexpr int table_size = 256;

using kestova::names::builtin_name;

struct name_table {
    std::array<const char *, table_size> names;
    bool loaded;
    const char *cached_name;
    uint32_t cached_id;
};

constexpr name_table make_table(std::span<const builtin_name> builtins) {
    name_table t{{}, false, nullptr, 0};
    for (const auto &b : builtins) t.names[size_t(b.id)] = b.name;
    return t;
}

// How one attribute differs from the others.
struct family {
    name_table &table;
    const char *path;
    const kestova::names::database &db;
    bool hex_text;   // _n2a writes an unnamed 0..255 as "0x%02x", else "%d"
};

constinit name_table dsfield_names = make_table(kestova::names::dsfield_builtins);
constinit name_table realm_names = make_table(kestova::names::realm_builtins);
constinit name_table scope_names = make_table(kestova::names::scope_builtins);
constinit name_table route_protocol_names = make_table(kestova::names::route_protocol_builtins);

constexpr family dsfield{dsfield_names, KESTOVA_CONFDIR "/rt_dsfield",
                         kestova::names::dsfield_database, true};
constexpr family realm{realm_names, KESTOVA_CONFDIR "/rt_realms", kestova::names::realm_database,
                       false};
constexpr family scope{scope_names, KESTOVA_CONFDIR "/rt_scopes", kestova::names::scope_database,
                       false};
constexpr family route_protocol{route_protocol_names, KESTOVA_CONFDIR "/rt_protos",
                                kestova::names::route_protocol_database, false};

static_assert(std::string_view(dsfield.path).ends_with(dsfield.db.file));
static_assert(std::string_view(realm.path).ends_with(realm.db.file));
static_assert(std::string_view(scope.path).ends_with(scope.db.file));
static_assert(std::string_view(route_protocol.path).ends_with(route_protocol.db.file));

// Runs at most once per table: the flag is set before the file is opened,
// whatever the file turns out to be.
void load(const family &f) noexcept {
    name_table &t = f.table;
    t.loaded = true;
    for (const auto &b : f.db.load_names) t.names[b.id] = b.name;
    kestova::names::load_name_table(f.path, t.names.data(), table_size);
}

int name_to_number(const family &f, uint32_t *id, const char *name) noexcept {
    name_table &t = f.table;
    if (t.cached_name != nullptr && strcmp(t.cached_name, name) == 0) {
        *id = t.cached_id;
        return 0;
    }
    if (!t.loaded) load(f);
    // The lowest number carrying the name wins.
    for (int i = 0; i < table_size; ++i) {
        const char *n = t.names[size_t(i)];
        if (n != nullptr && n[0] == name[0] && strcmp(n, name) == 0) {
            t.cached_name = n;
            t.cached_id = uint32_t(i);
            *id = uint32_t(i);
            return 0;
        }
    }
    uint32_t v;
    if (!kestova::read_whole_u32(name, f.db.base, &v) || v >= table_size) return -1;
    *id = v;
    return 0;
}

const char *number_to_name(const family &f, int id, char *buf, int len) noexcept {
    if (id < 0 || id >= table_size) return put_decimal(buf, len, id);
    name_table &t = f.table;
    // A present entry answers without the file, so a built-in name shows
    // until some conversion has needed the file.
    if (const char *n = t.names[size_t(id)]) return n;
    if (!t.loaded) {
        load(f);
        if (const char *n = t.names[size_t(id)]) return n;
    }
    return f.hex_text ? put_format(buf, len, "0x%02x", unsigned(id)) : put_decimal(buf, len, id);
}

}  // namespace

extern "C" {

int rtnl_dsfield_a2n(uint32_t *id, const char *name) noexcept {
    return name_to_number(dsfield, id, name);
}

const char *rtnl_dsfield_n2a(int id, char *buf, int len) noexcept {
    return number_to_name(dsfield, id, buf, len);
}

int rtnl_rtrealm_a2n(uint32_t *id, const char *name) noexcept {
    return name_to_number(realm, id, name);
}

const char *rtnl_rtrealm_n2a(int id, char *buf, int len) noexcept {
    return number_to_name(realm, id, buf, len);
}

int rtnl_rtscope_a2n(uint32_t *id, const char *name) noexcept {
    return name_to_number(scope, id, name);
}

const char *rtnl_rtscope_n2a(int id, char *buf, int len) noexcept {
    return number_to_name(scope, id, buf, len);
}

int rtnl_rtprot_a2n(uint32_t *id, const char *name) noexcept {
    return name_to_number(route_protocol, id, name);
}

const char *rtnl_rtprot_n2a(int id, char *buf, int len) noexcept {
    return number_to_name(route_protocol, id, buf, len);
}

}  // extern "C"
