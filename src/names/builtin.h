/* SPDX-License-Identifier: MIT */
/* Copyright the kestova developers */
// Each table's built-in names, file and numeric base: one set of facts for
// the tables and the database checker of the kestova command.
#pragma once

#include <kestova.h>

#include <cstddef>
#include <cstdint>
#include <span>

namespace kestova::names {

struct builtin_name {
    uint32_t id;
    const char *name;
};

inline constexpr builtin_name dsfield_builtins[] = {{0, "0"}};
inline constexpr builtin_name realm_builtins[] = {{0, "unknown"}};
inline constexpr builtin_name scope_builtins[] = {{0, "global"}};
// Put in place by the scope table's load step, just before its file is
// read, so a file line can still rename them.
inline constexpr builtin_name scope_load_names[] = {
    {200, "site"}, {253, "link"}, {254, "host"}, {255, "nowhere"}};
inline constexpr builtin_name route_protocol_builtins[] = {
    {0, "none"},   {1, "redirect"}, {2, "kernel"},    {3, "boot"},  {4, "static"},
    {8, "gated"},  {9, "ra"},       {10, "mrt"},      {11, "zebra"}, {12, "bird"},
    {13, "dnrouted"}, {14, "xorp"}, {15, "ntk"},      {16, "dhcp"},
};
inline constexpr builtin_name rttable_builtins[] = {
    {253, "default"}, {254, "main"}, {255, "local"}};

// One database file, by its name in the configuration directory.
struct database {
    const char *file;
    const char *kind;  // the table's name for people: "dsfield", "rttable", ...
    std::span<const builtin_name> builtins;
    std::span<const builtin_name> load_names;  // added by the load step
    int base;             // of the numeric reading of an unknown name
    bool routing_tables;  // numbers 0..2147483647 in buckets, else 0..255
    int (*name_to_number)(uint32_t *id, const char *name) noexcept;  // the table's _a2n
};

inline constexpr database dsfield_database{"rt_dsfield", "dsfield", dsfield_builtins, {}, 16,
                                           false, rtnl_dsfield_a2n};
inline constexpr database realm_database{"rt_realms", "realm", realm_builtins, {}, 0,
                                         false, rtnl_rtrealm_a2n};
inline constexpr database scope_database{"rt_scopes", "scope", scope_builtins, scope_load_names, 0,
                                         false, rtnl_rtscope_a2n};
inline constexpr database route_protocol_database{"rt_protos", "rtprot", route_protocol_builtins,
                                                  {}, 0, false, rtnl_rtprot_a2n};
inline constexpr database rttable_database{"rt_tables", "rttable", rttable_builtins, {}, 0, true,
                                           rtnl_rttable_a2n};

inline constexpr const database *all_databases[] = {
    &dsfield_database, &realm_database, &scope_database, &route_protocol_database,
    &rttable_database};

}  // namespace kestova::names
