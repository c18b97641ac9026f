// SPDX-License-Identifier: MIT
// Copyright the kestova developers
// The checked readers against their quiet counterparts, on words both
// accept: kestova_parse_u32 against get_u32 and so on, and
// kestova_split_words against makeargs.  Each checked reader is given an
// error record, as a tool that wants the reasons gives one.
#include "bench.h"

#include <kestova.h>

#include <cstring>
#include <sys/socket.h>

namespace bench {

namespace {

// Numbers both readers accept: decimal without leading zeros, and hex
// after "0x".
std::vector<std::string> number_words(unsigned limit) {
    rng r(34);
    std::vector<std::string> out;
    char buf[32];
    while (out.size() < 1024) {
        // A limit of 0 stands for the full range and gives 0 to 0xfffffffe; any other gives 0 to
        // limit, so 255 takes the draw modulo 256. Do not pass 0xffffffff: limit + 1 would wrap to
        // 0 and become the divisor.
        const unsigned v = unsigned(r()) % (limit == 0 ? 0xffffffffu : limit + 1);
        // One word in five is hex. Of the decimal ones a third keep the full value and the rest
        // are cut below 10000, so 4000012345 becomes 2345. With limit 255 the cut changes nothing.
        if (pick(r, 5) == 0)
            snprintf(buf, sizeof buf, "0x%x", v);
        else
            snprintf(buf, sizeof buf, "%u", pick(r, 3) == 0 ? v : v % 10000);
        out.emplace_back(buf);
    }
    return out;
}

std::vector<std::string> address_words(bool with_length, bool ipv6) {
    rng r(ipv6 ? 66 : 44);
    std::vector<std::string> out;
    char buf[64];
    while (out.size() < 1024) {
        // Gives 8, 16, 24 or 32. It is drawn even when no length is wanted, which keeps the
        // generator in step: the plain ring and the prefix ring of a family hold the same
        // addresses in the same order.
        const unsigned len = 8 * (1 + pick(r, 4));
        if (ipv6)
            snprintf(buf, sizeof buf, "2001:db8:%x:%x::%x", pick(r, 65536), pick(r, 65536),
                     pick(r, 256));
        else
            snprintf(buf, sizeof buf, "%u.%u.%u.%u", 1 + pick(r, 223), pick(r, 256), pick(r, 256),
                     pick(r, 256));
        std::string w = buf;
        if (with_length) w += "/" + std::to_string(ipv6 ? 4 * len : len);
        out.push_back(w);
    }
    return out;
}

// Two digits for every byte give each word 17 characters, with colons at offsets 2, 5, 8, 11 and
// 14, which colon_restore records.
std::vector<std::string> mac_words() {
    rng r(48);
    std::vector<std::string> out;
    char buf[32];
    while (out.size() < 1024) {
        snprintf(buf, sizeof buf, "%02x:%02x:%02x:%02x:%02x:%02x", pick(r, 256), pick(r, 256),
                 pick(r, 256), pick(r, 256), pick(r, 256), pick(r, 256));
        out.emplace_back(buf);
    }
    return out;
}

std::vector<std::string> time_words() {
    static const char *const units[] = {"", "s", "ms", "us", "sec", "msec"};
    rng r(61);
    std::vector<std::string> out;
    while (out.size() < 1024)
        out.push_back(std::to_string(1 + pick(r, 3000)) + units[pick(r, 6)]);
    return out;
}

// Mixes names with decimal and hex numbers; the bound 7 in the draw must match the number of
// entries.
std::vector<std::string> table_words() {
    static const char *const names[] = {"main", "local", "default", "100", "200", "254", "0x10"};
    rng r(70);
    std::vector<std::string> out;
    while (out.size() < 1024) out.emplace_back(names[pick(r, 7)]);
    return out;
}

std::vector<std::string> command_lines() {
    static const char *const lines[] = {
        "route add 10.0.0.0/8 via 192.0.2.1 dev eth0 proto static metric 100",
        "addr add 2001:db8::1/64 dev eth1",
        "neigh add 192.0.2.7 lladdr 00:11:22:33:44:55 dev eth0 nud permanent",
        "route replace default via 192.0.2.254 table 100 scope global",
        "link set dev eth0 mtu 9000 up",
    };
    std::vector<std::string> out;
    // word_ring keeps a power of two of its words, so five lines alone would be cut to four and
    // the last never run. Eight keep them all, the first three coming twice.
    for (int i = 0; i < 8; ++i) out.emplace_back(lines[i % 5]);
    return out;
}

// The caller must name T, as it appears in no parameter it could be deduced from. Both the result
// of parse and the value it stores are kept, so the compiler can drop neither.
template <class T, class Parse>
void numbers(benchmark::State &state, const word_ring &ring, Parse parse) {
    T v = 0;
    over_words(state, ring, [&](const char *w) {
        benchmark::DoNotOptimize(parse(&v, w));
        benchmark::DoNotOptimize(v);
    });
}

// In these pairs the "library" side is the checked reader and the "baseline" side the quiet one
// from the same library. The rings are static, as the benchmarks run after this function returns.
void register_checked(unsigned) {
    static const word_ring u32(number_words(0));
    static const word_ring u8(number_words(255));
    static const word_ring v4(address_words(false, false));
    static const word_ring v6(address_words(false, true));
    // The prefix and MAC rings are not const because the quiet readers get their words as char *
    // and may write in them.
    static word_ring prefixes(address_words(true, false));
    static word_ring prefixes6(address_words(true, true));
    static word_ring macs(mac_words());
    // Must follow macs and be built before a benchmark runs: it can find the colons only while the
    // words are whole.
    static const colon_restore restore(macs);
    static const word_ring times(time_words());
    static const word_ring tables(table_words());
    static const word_ring lines(command_lines());

    pair("checked:kestova_parse_u32",
         [](benchmark::State &s) {
             numbers<uint32_t>(s, u32, [](uint32_t *v, const char *w) {
                 // Made anew for each call and not read afterwards.
                 kestova_error e;
                 return kestova_parse_u32(v, w, 0, &e);
             });
         },
         [](benchmark::State &s) {
             numbers<uint32_t>(s, u32, [](uint32_t *v, const char *w) { return get_u32(v, w, 0); });
         });
    pair("checked:kestova_parse_u8",
         [](benchmark::State &s) {
             // The ring was built with limit 255, so no word is out of range for a uint8_t.
             numbers<uint8_t>(s, u8, [](uint8_t *v, const char *w) {
                 kestova_error e;
                 return kestova_parse_u8(v, w, 0, &e);
             });
         },
         [](benchmark::State &s) {
             numbers<uint8_t>(s, u8, [](uint8_t *v, const char *w) { return get_u8(v, w, 0); });
         });
    for (const auto &[name, ring] : {std::pair{"checked:kestova_parse_addr:ipv4", &v4},
                                     std::pair{"checked:kestova_parse_addr:ipv6", &v6}}) {
        const word_ring *words = ring;
        pair(name,
             [words](benchmark::State &s) {
                 net_prefix p;
                 over_words(s, *words, [&](const char *w) {
                     kestova_error e;
                     benchmark::DoNotOptimize(kestova_parse_addr(&p, w, AF_UNSPEC, 0, &e));
                     benchmark::DoNotOptimize(p);
                 });
             },
             [words](benchmark::State &s) {
                 net_prefix p;
                 over_words(s, *words, [&](const char *w) {
                     benchmark::DoNotOptimize(get_addr_1(&p, w, AF_UNSPEC));
                     benchmark::DoNotOptimize(p);
                 });
             });
    }
    for (const auto &[name, ring] : {std::pair{"checked:kestova_parse_prefix:ipv4", &prefixes},
                                     std::pair{"checked:kestova_parse_prefix:ipv6", &prefixes6}}) {
        word_ring *words = ring;
        pair(name,
             [words](benchmark::State &s) {
                 net_prefix p;
                 over_words(s, *words, [&](const char *w) {
                     kestova_error e;
                     benchmark::DoNotOptimize(kestova_parse_prefix(&p, w, AF_UNSPEC, 0, &e));
                     benchmark::DoNotOptimize(p);
                 });
             },
             // get_prefix_1 puts its "/" back: the words may be its own.
             [words](benchmark::State &s) {
                 net_prefix p;
                 over_words(s, *words, [&](const char *w) {
                     benchmark::DoNotOptimize(get_prefix_1(&p, const_cast<char *>(w), AF_UNSPEC));
                     benchmark::DoNotOptimize(p);
                 });
             });
    }
    pair("checked:kestova_parse_lladdr",
         [](benchmark::State &s) {
             unsigned char out[6];
             over_words(s, macs, [&](const char *w) {
                 kestova_error e;
                 // Takes the word as const char *, so nothing needs mending afterwards. The
                 // baseline puts the colons back after each call, which leaves the shared ring
                 // whole for this side.
                 benchmark::DoNotOptimize(kestova_parse_lladdr(out, sizeof out, w, 6, &e));
                 benchmark::DoNotOptimize(out);
             });
         },
         [](benchmark::State &s) { ll_addr_a2n_in_place(s, macs, restore); });
    pair("checked:kestova_parse_jiffies",
         [](benchmark::State &s) {
             // Set on both sides before the loop, so that they run with the same value whichever
             // comes first or is run alone.
             __velmarch_hz_internal = 1000;
             unsigned t;
             int raw;
             over_words(s, times, [&](const char *w) {
                 kestova_error e;
                 benchmark::DoNotOptimize(kestova_parse_jiffies(&t, w, 0, &raw, &e));
                 benchmark::DoNotOptimize(t);
             });
         },
         [](benchmark::State &s) {
             __velmarch_hz_internal = 1000;
             unsigned t;
             int raw;
             over_words(s, times, [&](const char *w) {
                 benchmark::DoNotOptimize(get_jiffies(&t, w, 0, &raw));
                 benchmark::DoNotOptimize(t);
             });
         });
    pair("checked:kestova_parse_name",
         [](benchmark::State &s) {
             uint32_t id;
             over_words(s, tables, [&](const char *w) {
                 kestova_error e;
                 benchmark::DoNotOptimize(kestova_parse_name(KESTOVA_TABLE_RTTABLES, &id, w, &e));
                 benchmark::DoNotOptimize(id);
             });
         },
         [](benchmark::State &s) {
             uint32_t id;
             over_words(s, tables, [&](const char *w) {
                 benchmark::DoNotOptimize(rtnl_rttable_a2n(&id, w));
                 benchmark::DoNotOptimize(id);
             });
         });
    // Both split a fresh copy of the line.
    pair("checked:kestova_split_words",
         [](benchmark::State &s) {
             // Enough for the lines in command_lines, the longest of which stay under 80
             // characters and 11 words; strcpy checks no size, so a line added there must still
             // fit.
             char copy[256];
             char *words[32];
             over_words(s, lines, [&](const char *w) {
                 // Splitting needs writable text, so each call gets a new copy and the const ring
                 // stays untouched. The copying is timed, but on both sides.
                 std::strcpy(copy, w);
                 kestova_error e;
                 benchmark::DoNotOptimize(kestova_split_words(copy, words, 32, 0, &e));
                 benchmark::DoNotOptimize(words);
             });
         },
         [](benchmark::State &s) {
             char copy[256];
             char *words[32];
             over_words(s, lines, [&](const char *w) {
                 std::strcpy(copy, w);
                 benchmark::DoNotOptimize(makeargs(copy, words, 32));
                 benchmark::DoNotOptimize(words);
             });
         });
}

}  // namespace

KESTOVA_BENCH_GROUP("general", register_checked);

}  // namespace bench
