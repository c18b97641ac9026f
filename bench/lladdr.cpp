// SPDX-License-Identifier: MIT
// Copyright the kestova developers
// Six-byte hardware addresses read with ll_addr_a2n and hexstring_a2n
// against ether_aton_r, and against the peer library's address reader.
#include "bench.h"
#include "peer.h"

#include <kestova.h>

#include <cstring>
#include <netinet/ether.h>
#include <sys/socket.h>

namespace bench {

namespace {

// Addresses as users type and tools print them: two lower-case digits per
// byte mostly, some upper case, some with one-digit bytes.
std::vector<std::string> mac_words() {
    rng r(48);
    std::vector<std::string> out;
    char buf[32];
    while (out.size() < 1024) {
        uint8_t b[6];
        for (auto &x : b) x = uint8_t(r());
        if (pick(r, 4) == 0) b[0] &= 0xfe;
        const char *form = "%02x:%02x:%02x:%02x:%02x:%02x";
        switch (pick(r, 8)) {
        case 0: form = "%02X:%02X:%02X:%02X:%02X:%02X"; break;
        case 1: form = "%x:%x:%x:%x:%x:%x"; break;
        default: break;
        }
        snprintf(buf, sizeof buf, form, b[0], b[1], b[2], b[3], b[4], b[5]);
        out.emplace_back(buf);
    }
    return out;
}

void ether_baseline(benchmark::State &state, const word_ring &macs) {
    ether_addr out;
    over_words(state, macs, [&](const char *w) {
        ether_addr *r = ether_aton_r(w, &out);
        benchmark::DoNotOptimize(r);
        benchmark::DoNotOptimize(out);
    });
}

void register_link_layer(unsigned) {
    static word_ring macs(mac_words());
    static const colon_restore restore(macs);

    pair("ll_addr_a2n", [](benchmark::State &s) { ll_addr_a2n_in_place(s, macs, restore); },
         [](benchmark::State &s) { ether_baseline(s, macs); });
    // As a caller must call it on a word it keeps: the word copied first,
    // since the reader writes into it.
    pair("ll_addr_a2n:copy",
         [](benchmark::State &s) {
             unsigned char out[6];
             char copy[64];
             over_words(s, macs, [&](const char *w) {
                 strcpy(copy, w);
                 int n = ll_addr_a2n(out, sizeof out, copy);
                 benchmark::DoNotOptimize(n);
                 benchmark::DoNotOptimize(out);
             });
         },
         [](benchmark::State &s) { ether_baseline(s, macs); });
    pair("hexstring_a2n",
         [](benchmark::State &s) {
             uint8_t out[6];
             over_words(s, macs, [&](const char *w) {
                 uint8_t *r = hexstring_a2n(w, out, sizeof out);
                 benchmark::DoNotOptimize(r);
                 benchmark::DoNotOptimize(out);
             });
         },
         [](benchmark::State &s) { ether_baseline(s, macs); });
    // The peer reads a word into a record of its own, which it allocates.
    auto peer_mac = [](benchmark::State &s) {
        over_words(s, macs, [&](const char *w) {
            nl_addr *a = nullptr;
            int r = peer()->addr_parse(w, AF_LLC, &a);
            benchmark::DoNotOptimize(r);
            if (a != nullptr) peer()->addr_put(a);
        });
    };
    peer_case("ll_addr_a2n", peer_mac);
    peer_case("hexstring_a2n", peer_mac);
}

}  // namespace

KESTOVA_BENCH_GROUP("general", register_link_layer);

}  // namespace bench
