// SPDX-License-Identifier: MIT
// Copyright the kestova developers
#include "peer.h"

#include <dlfcn.h>

namespace bench {

namespace {

template <class F>
bool take(void *lib, const char *name, F *&out) {
    out = reinterpret_cast<F *>(dlsym(lib, name));
    return out != nullptr;
}

bool open_peer(peer_calls &c) {
    void *core = dlopen("libnl-3.so.200", RTLD_NOW | RTLD_LOCAL);
    if (core == nullptr) return false;
    void *route = dlopen("libnl-route-3.so.200", RTLD_NOW | RTLD_LOCAL);
    if (route == nullptr) return false;
    // The chain stops at the first missing symbol, leaving the table partly filled; peer() then
    // returns null instead.
    return take(core, "nl_addr_parse", c.addr_parse) && take(core, "nl_addr_put", c.addr_put) &&
           take(core, "nl_str2ether_proto", c.str2ether_proto) &&
           take(core, "nl_str2ip_proto", c.str2ip_proto) &&
           take(route, "rtnl_route_read_table_names", c.route_read_table_names) &&
           take(route, "rtnl_route_str2table", c.route_str2table) &&
           take(route, "rtnl_route_read_protocol_names", c.route_read_protocol_names) &&
           take(route, "rtnl_route_str2proto", c.route_str2proto) &&
           take(route, "rtnl_str2scope", c.str2scope);
}

}  // namespace

const peer_calls *peer() {
    static peer_calls calls;
    // Runs once, on the first call; later calls reuse the result, failure included.
    static const bool have = open_peer(calls);
    return have ? &calls : nullptr;
}

}  // namespace bench
