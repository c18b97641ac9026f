// SPDX-License-Identifier: MIT
// Copyright the kestova developers
// Protocol names: IP protocol conversions repeated, so that the library's
// one-entry caches answer, against the C library's database lookups; and
// link-layer protocol names and numbers against a plain list of the same
// names with strcasecmp and strtoul, and against the peer library.
#include "bench.h"
#include "peer.h"

#include <kestova.h>

#include <cerrno>
#include <cstdlib>
#include <netdb.h>
#include <strings.h>

namespace bench {

namespace {

// The link-layer protocol names, as the library prints them: the list the
// C library baseline searches.
struct ll_list {
    std::vector<std::pair<std::string, uint16_t>> names;
    ll_list() {
        char buf[16];
        for (int id = 0; id <= 0xffff; ++id) {
            const char *n = ll_proto_n2a(id, buf, sizeof buf);
            if (n != buf) names.emplace_back(n, uint16_t(id));
        }
    }
};

[[gnu::noinline]] int list_proto(const ll_list &l, uint16_t *id, const char *name) {
    for (const auto &[n, v] : l.names)
        if (strcasecmp(n.c_str(), name) == 0) {
            *id = v;
            return 0;
        }
    char *end;
    errno = 0;
    unsigned long v = strtoul(name, &end, 0);
    if (end == name || *end != '\0' || errno != 0 || v > 0xffff) return -1;
    *id = uint16_t(v);
    return 0;
}

// Names as tools take them: short ones early in the table ("ip", "arp"),
// long ones and ones late in it, in the case users type them, and numbers.
std::vector<std::string> ll_words(bool long_names) {
    static const char *const short_names[] = {"ip", "arp", "ipv6", "all", "IP", "loop", "lat",
                                              "ARP", "pup", "dec", "ipx", "aoe"};
    static const char *const long_names_[] = {"ppp_disc", "ieeepupat", "localtalk", "tr_802_2",
                                              "802.1Q", "ipv4", "wan_ppp", "mobitex", "PPP_SES",
                                              "atmmpoa", "econet", "control", "0x88cc", "0x8847"};
    rng r(long_names ? 1602 : 1601);
    std::vector<std::string> out;
    while (out.size() < 1024) {
        if (long_names)
            out.emplace_back(long_names_[pick(r, std::size(long_names_))]);
        else
            out.emplace_back(short_names[pick(r, std::size(short_names))]);
    }
    return out;
}

void register_protocols(unsigned) {
    pair("inet_proto_a2n",
         [](benchmark::State &s) {
             for (auto _ : s) {
                 int p = inet_proto_a2n("tcp");
                 benchmark::DoNotOptimize(p);
             }
             s.SetItemsProcessed(s.iterations());
         },
         [](benchmark::State &s) {
             for (auto _ : s) {
                 protoent *p = getprotobyname("tcp");
                 benchmark::DoNotOptimize(p);
             }
             s.SetItemsProcessed(s.iterations());
         });
    peer_case("inet_proto_a2n", [](benchmark::State &s) {
        for (auto _ : s) {
            int p = peer()->str2ip_proto("tcp");
            benchmark::DoNotOptimize(p);
        }
        s.SetItemsProcessed(s.iterations());
    });
    pair("inet_proto_n2a",
         [](benchmark::State &s) {
             char buf[32];
             for (auto _ : s) {
                 const char *n = inet_proto_n2a(6, buf, sizeof buf);
                 benchmark::DoNotOptimize(n);
             }
             s.SetItemsProcessed(s.iterations());
         },
         [](benchmark::State &s) {
             for (auto _ : s) {
                 protoent *p = getprotobynumber(6);
                 benchmark::DoNotOptimize(p);
             }
             s.SetItemsProcessed(s.iterations());
         });

    static const ll_list list;
    static const word_ring short_words(ll_words(false)), long_words(ll_words(true));
    for (const word_ring *ring : {&short_words, &long_words}) {
        const std::string name = ring == &short_words ? "ll_proto_a2n:short" : "ll_proto_a2n:long";
        pair(name,
             [ring](benchmark::State &s) {
                 uint16_t id;
                 over_words(s, *ring, [&](const char *w) {
                     int r = ll_proto_a2n(&id, w);
                     benchmark::DoNotOptimize(r);
                     benchmark::DoNotOptimize(id);
                 });
             },
             [ring](benchmark::State &s) {
                 uint16_t id;
                 over_words(s, *ring, [&](const char *w) {
                     int r = list_proto(list, &id, w);
                     benchmark::DoNotOptimize(r);
                     benchmark::DoNotOptimize(id);
                 });
             });
        peer_case(name, [ring](benchmark::State &s) {
            over_words(s, *ring, [&](const char *w) {
                int r = peer()->str2ether_proto(w);
                benchmark::DoNotOptimize(r);
            });
        });
    }
}

}  // namespace

KESTOVA_BENCH_GROUP("general", register_protocols);

}  // namespace bench
