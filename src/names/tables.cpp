// The four indexed name tables: DS field, realm, scope and route protocol,
// each 256 names by number, completed once from its database file.
#include <kestova.h>

#include "args/scan.h"
#include "names/internal.h"

#include <array>
#include <cstring>
#include <initializer_list>

namespace {

using kestova::names::put_format;

constexpr int table_size = 256;

struct builtin_name {
    int id;
    const char *name;
};

struct name_table {
    std::array<const char *, table_size> names;
    bool loaded;
    const char *cached_name;
    uint32_t cached_id;
};

constexpr name_table make_table(std::initializer_list<builtin_name> builtins) {
    name_table t{{}, false, nullptr, 0};
    for (const auto &b : builtins) t.names[size_t(b.id)] = b.name;
    return t;
}

// How one attribute differs from the others.
struct family {
    name_table &table;
    const char *path;
    int base;        // of the numeric form in _a2n
    bool hex_text;   // _n2a writes an unnamed 0..255 as "0x%02x", else "%d"
    bool scope;      // the load step first puts the four scope names in place
};

constinit name_table dsfield_names = make_table({{0, "0"}});
constinit name_table realm_names = make_table({{0, "unknown"}});
constinit name_table scope_names = make_table({{0, "global"}});
constinit name_table route_protocol_names = make_table({
    {0, "none"}, {1, "redirect"}, {2, "kernel"}, {3, "boot"}, {4, "static"},
    {8, "gated"}, {9, "ra"}, {10, "mrt"}, {11, "zebra"}, {12, "bird"},
    {13, "dnrouted"}, {14, "xorp"}, {15, "ntk"}, {16, "dhcp"},
});

constexpr family dsfield{dsfield_names, KESTOVA_CONFDIR "/rt_dsfield", 16, true, false};
constexpr family realm{realm_names, KESTOVA_CONFDIR "/rt_realms", 0, false, false};
constexpr family scope{scope_names, KESTOVA_CONFDIR "/rt_scopes", 0, false, true};
constexpr family route_protocol{route_protocol_names, KESTOVA_CONFDIR "/rt_protos", 0, false, false};

// Runs at most once per table: the flag is set before the file is opened,
// whatever the file turns out to be.
void load(const family &f) noexcept {
    name_table &t = f.table;
    t.loaded = true;
    if (f.scope) {
        t.names[200] = "site";
        t.names[253] = "link";
        t.names[254] = "host";
        t.names[255] = "nowhere";
    }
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
    if (!kestova::read_whole_u32(name, f.base, &v) || v >= table_size) return -1;
    *id = v;
    return 0;
}

const char *number_to_name(const family &f, int id, char *buf, int len) noexcept {
    if (id < 0 || id >= table_size) return put_format(buf, len, "%d", id);
    name_table &t = f.table;
    // A present entry answers without the file, so a built-in name shows
    // until some conversion has needed the file.
    if (const char *n = t.names[size_t(id)]) return n;
    if (!t.loaded) {
        load(f);
        if (const char *n = t.names[size_t(id)]) return n;
    }
    return f.hex_text ? put_format(buf, len, "0x%02x", unsigned(id)) : put_format(buf, len, "%d", id);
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
