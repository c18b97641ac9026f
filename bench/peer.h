/* SPDX-License-Identifier: MIT */
/* Copyright the kestova developers */
// The peer library, libnl-3, as a second baseline where it has a call that
// does the job of a library conversion.  It is opened with dlopen in the
// benchmark process only (scripts/install-deps installs it for the
// benchmarks); the library never links it.  Without it the "/peer"
// benchmarks are simply not registered.
#pragma once

#include "bench.h"

#include <string>

namespace bench {

struct nl_addr;  // opaque in libnl

struct peer_calls {
    // libnl-3
    int (*addr_parse)(const char *text, int family, nl_addr **out);
    void (*addr_put)(nl_addr *addr);
    int (*str2ether_proto)(const char *name);
    int (*str2ip_proto)(const char *name);
    // libnl-route-3
    int (*route_read_table_names)(const char *path);
    int (*route_str2table)(const char *name);
    int (*route_read_protocol_names)(const char *path);
    int (*route_str2proto)(const char *name);
    int (*str2scope)(const char *name);
};

// The calls, or null when libnl-3 and libnl-route-3 cannot be opened.
const peer_calls *peer();

// Registers "<name>/peer" when the peer library is there.
template <class Fn>
void peer_case(const std::string &name, Fn fn) {
    if (peer() != nullptr) benchmark::RegisterBenchmark((name + "/peer").c_str(), fn);
}

}  // namespace bench
