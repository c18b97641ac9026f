// SPDX-License-Identifier: MIT
// Copyright the kestova developers
// Address words: dotted IPv4 and IPv6 addresses and IPv4 prefixes read
// with get_addr_1 / get_prefix_1 against inet_pton, and addresses printed
// with rt_addr_n2a against inet_ntop.
#include "bench.h"
#include "peer.h"

#include <kestova.h>

#include <arpa/inet.h>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <sys/socket.h>

namespace bench {

namespace {

// IPv4 addresses as they come on command lines: private ranges, hosts of
// public networks, the usual special addresses.
std::vector<std::array<uint8_t, 4>> ipv4_addresses(uint64_t seed) {
    rng r(seed);
    std::vector<std::array<uint8_t, 4>> out;
    auto any = [&] { return uint8_t(r()); };
    // Each pass adds exactly one address, so the result holds 1024, a power of two: word_ring then
    // drops none, and print_addresses can wrap its index with a mask.
    while (out.size() < 1024) {
        switch (pick(r, 10)) {
        case 0: case 1: case 2: case 3:
            out.push_back({10, any(), any(), any()});
            break;
        case 4: case 5:
            // Three times in four the third octet is drawn from 0 to 3, otherwise it is any byte,
            // so 192.168.2.x is far more common than 192.168.200.x.
            out.push_back({192, 168, uint8_t(pick(r, 4) ? pick(r, 4) : any()), any()});
            break;
        case 6:
            out.push_back({172, uint8_t(16 + pick(r, 16)), any(), any()});
            break;
        case 7: case 8:
            // The first octet runs from 1 to 223, which leaves out 0 and everything from multicast
            // (224) up; it can still come out as 10 or 127.
            out.push_back({uint8_t(1 + pick(r, 223)), any(), any(), any()});
            break;
        default: {
            static const std::array<uint8_t, 4> special[] = {
                {0, 0, 0, 0}, {127, 0, 0, 1}, {255, 255, 255, 255}, {8, 8, 8, 8},
                {224, 0, 0, 1}, {169, 254, 1, 1}};
            // The bound 6 is the number of entries in special; change the two together, or the
            // index misses entries or runs past the end.
            out.push_back(special[pick(r, 6)]);
        }
        }
    }
    return out;
}

// IPv6 addresses of the usual shapes: documentation and global unicast
// with a zero run, link-local with an interface identifier, loopback and
// multicast, IPv4-mapped, and every group written out.
std::vector<std::array<uint8_t, 16>> ipv6_addresses(uint64_t seed) {
    rng r(seed);
    std::vector<std::array<uint8_t, 16>> out;
    while (out.size() < 1024) {
        // Zeroed anew for each address: the cases set only the bytes they need, and the rest form
        // the zero run that inet_ntop shortens to "::".
        std::array<uint8_t, 16> a{};
        switch (pick(r, 8)) {
        case 0: case 1:  // 2001:db8:x:y::z
            a[0] = 0x20; a[1] = 0x01; a[2] = 0x0d; a[3] = 0xb8;
            // Each of these four bytes is zero two times in three. Bytes 4 and 5 make the third
            // group, 6 and 7 the fourth: 0, 0x1f, 0, 0 gives 2001:db8:1f::z, the fourth group
            // joining the zero run.
            for (int i = 4; i < 8; ++i) a[i] = uint8_t(pick(r, 3) ? 0 : r());
            a[15] = uint8_t(r());
            if (pick(r, 2)) a[14] = uint8_t(r());
            break;
        case 2: case 3:  // fe80::iid
            a[0] = 0xfe; a[1] = 0x80;
            for (int i = 8; i < 16; ++i) a[i] = uint8_t(r());
            break;
        case 4:  // global, all groups set
            a[0] = uint8_t(0x20 + pick(r, 2)); a[1] = uint8_t(r());
            for (int i = 2; i < 16; ++i) a[i] = uint8_t(r());
            break;
        case 5:  // ::1, ::, ff02::1, ff02::1:2
            switch (pick(r, 4)) {
            case 0: a[15] = 1; break;
            case 1: break;
            case 2: a[0] = 0xff; a[1] = 0x02; a[15] = 1; break;
            default: a[0] = 0xff; a[1] = 0x02; a[13] = 1; a[15] = 2; break;
            }
            break;
        case 6:  // ::ffff:a.b.c.d
            a[10] = a[11] = 0xff;
            for (int i = 12; i < 16; ++i) a[i] = uint8_t(r());
            break;
        default:  // 2a00:1450:4001:80b::200e
            a[0] = 0x2a; a[1] = 0x00; a[2] = 0x14; a[3] = 0x50;
            a[4] = 0x40; a[5] = uint8_t(pick(r, 16)); a[6] = 0x08; a[7] = uint8_t(r());
            a[14] = uint8_t(r()); a[15] = uint8_t(r());
            break;
        }
        out.push_back(a);
    }
    return out;
}

// N is the address size in bytes and alone decides the family: 4 means IPv4 and anything else is
// taken as IPv6, so callers must pass arrays of 4 or 16 bytes.
template <size_t N>
std::vector<std::string> as_text(const std::vector<std::array<uint8_t, N>> &addrs) {
    std::vector<std::string> out;
    char buf[INET6_ADDRSTRLEN];
    for (const auto &a : addrs) {
        inet_ntop(N == 4 ? AF_INET : AF_INET6, a.data(), buf, sizeof buf);
        out.emplace_back(buf);
    }
    return out;
}

std::vector<std::string> ipv6_words() {
    auto words = as_text(ipv6_addresses(66));
    // One word in eight written out in full, as in configuration files.
    rng r(67);
    for (auto &w : words) {
        if (pick(r, 8) != 0) continue;
        in6_addr a;
        inet_pton(AF_INET6, w.c_str(), &a);
        char buf[64];
        // Each group joins two bytes, high byte first: 0x20 and 0x01 give 2001. %x drops leading
        // zeros but still writes a zero group as 0, so ::1 becomes 0:0:0:0:0:0:0:1. The longest
        // result is 39 characters and the NUL, which fits buf.
        snprintf(buf, sizeof buf, "%x:%x:%x:%x:%x:%x:%x:%x", (a.s6_addr[0] << 8) | a.s6_addr[1],
                 (a.s6_addr[2] << 8) | a.s6_addr[3], (a.s6_addr[4] << 8) | a.s6_addr[5],
                 (a.s6_addr[6] << 8) | a.s6_addr[7], (a.s6_addr[8] << 8) | a.s6_addr[9],
                 (a.s6_addr[10] << 8) | a.s6_addr[11], (a.s6_addr[12] << 8) | a.s6_addr[13],
                 (a.s6_addr[14] << 8) | a.s6_addr[15]);
        w = buf;
    }
    return words;
}

// Every group written out: global unicast with no zero group.
std::vector<std::string> ipv6_full_words() {
    rng r(68);
    std::vector<std::string> out;
    char buf[64];
    while (out.size() < 1024) {
        unsigned g[8];
        g[0] = 0x2000 + pick(r, 0x1000);
        // One plus 0 to 0xfffe gives 1 to 0xffff: no group is zero, so the address has no shorter
        // "::" form.
        for (int i = 1; i < 8; ++i) g[i] = 1 + pick(r, 0xffff);
        snprintf(buf, sizeof buf, "%x:%x:%x:%x:%x:%x:%x:%x", g[0], g[1], g[2], g[3], g[4], g[5],
                 g[6], g[7]);
        out.emplace_back(buf);
    }
    return out;
}

// IPv4-mapped addresses, as dual-stack sockets report IPv4 peers.
std::vector<std::string> ipv6_mapped_words() {
    auto v4 = as_text(ipv4_addresses(69));
    for (auto &w : v4) w = "::ffff:" + w;
    return v4;
}

// The compressed forms tools meet most, in a random order: a documentation
// host, a link-local address with an interface identifier, and the zero
// run in the middle.
std::vector<std::string> ipv6_compressed_words() {
    static const char *const forms[] = {"2001:db8::1", "fe80::1:2:3:4", "2001:db8:85a3::8a2e:370:7334"};
    rng r(70);
    std::vector<std::string> out;
    while (out.size() < 1024) out.emplace_back(forms[pick(r, 3)]);
    return out;
}

// Words of a ring with a prefix length after each, from the lengths given.
std::vector<std::string> with_lengths(std::vector<std::string> words, std::initializer_list<unsigned> lengths,
                                      uint64_t seed) {
    rng r(seed);
    // Copied into a vector because an initializer_list has no indexing. The list must not be
    // empty, since pick takes the draw modulo its size.
    const std::vector<unsigned> ls(lengths);
    for (auto &w : words) w += "/" + std::to_string(ls[pick(r, unsigned(ls.size()))]);
    return words;
}

// IPv6 route prefixes: documentation and global networks of the usual
// lengths, the link-local network, default.
std::vector<std::string> prefix6_words() {
    rng r(616);
    std::vector<std::string> out;
    char buf[64];
    while (out.size() < 1024) {
        switch (pick(r, 6)) {
        case 0: case 1:
            snprintf(buf, sizeof buf, "2001:db8:%x::/48", unsigned(r() & 0xffff));
            break;
        case 2:
            snprintf(buf, sizeof buf, "2001:db8:%x:%x::/64", unsigned(r() & 0xffff),
                     unsigned(r() & 0xffff));
            break;
        case 3:
            snprintf(buf, sizeof buf, "2a00:%x::/32", unsigned(r() & 0xffff));
            break;
        case 4:
            snprintf(buf, sizeof buf, "fe80::/64");
            break;
        default:
            // The longest word is 38 characters of address and 4 of length, 42 in all, which fits
            // buf.
            snprintf(buf, sizeof buf, "2001:db8:%x:%x:%x:%x:%x:%x/128", unsigned(r() & 0xffff),
                     unsigned(r() & 0xffff), unsigned(r() & 0xffff), unsigned(r() & 0xffff),
                     unsigned(r() & 0xffff), unsigned(r() & 0xffff));
            break;
        }
        out.emplace_back(buf);
    }
    return out;
}

// Prefixes of routes: networks with their lengths, default, host routes.
std::vector<std::string> prefix_words() {
    rng r(16);
    std::vector<std::string> out;
    char buf[32];
    while (out.size() < 1024) {
        unsigned len;
        uint8_t a[4] = {0, 0, 0, 0};
        switch (pick(r, 8)) {
        case 0: len = 8; a[0] = 10; break;
        case 1: case 2: len = 16; a[0] = 10; a[1] = uint8_t(r()); break;
        case 3: case 4: len = 24; a[0] = 192; a[1] = 168; a[2] = uint8_t(r()); break;
        case 5: len = 32; a[0] = 10; a[1] = uint8_t(r()); a[2] = uint8_t(r()); a[3] = uint8_t(r()); break;
        case 6: len = 12 + pick(r, 17); a[0] = 172; a[1] = uint8_t(16 + pick(r, 16)); break;
        default: len = 0; break;
        }
        snprintf(buf, sizeof buf, "%u.%u.%u.%u/%u", a[0], a[1], a[2], a[3], len);
        out.emplace_back(buf);
    }
    return out;
}

// Returns 0 with addr and *len filled, or -1. *len is set only on success, while addr may already
// be written when the length is refused. addr needs room for 16 bytes with AF_INET6. noinline
// keeps this a real call from the timing loop.
[[gnu::noinline]] int pton_prefix(int family, uint8_t *addr, unsigned *len, char *text) {
    char *slash = strchr(text, '/');
    if (slash == nullptr) return -1;
    *slash = '\0';
    // inet_pton takes a bare address and refuses a trailing "/24", so the slash is a NUL during
    // the call. It goes back before the result is tested, so that a refused word is also whole for
    // its next turn in the ring.
    int ok = inet_pton(family, text, addr);
    *slash = '/';
    if (ok <= 0) return -1;
    char *end;
    // Base 0 lets the length be hex or octal as well: /0x18 reads as 24.
    unsigned long n = strtoul(slash + 1, &end, 0);
    // Refuses an empty length, trailing characters and a length wider than the address. A number
    // too big for unsigned long comes back as ULONG_MAX and "-1" wraps to the same value, so the
    // range test catches both.
    if (end == slash + 1 || *end != '\0' || n > (family == AF_INET6 ? 128u : 32u)) return -1;
    *len = unsigned(n);
    return 0;
}

// get_addr_1 as tools call it (any family), or inet_pton of the family
// the words are written in.
void read_addresses(benchmark::State &state, const word_ring &words, int family, bool library) {
    net_prefix p;
    over_words(state, words, [&](const char *w) {
        // The library is given AF_UNSPEC while inet_pton is told the family. Both sides go through
        // the same loop and the same test of library, so that overhead weighs on them equally.
        int r = library ? get_addr_1(&p, w, AF_UNSPEC) : inet_pton(family, w, p.data);
        benchmark::DoNotOptimize(r);
        benchmark::DoNotOptimize(p);
    });
}

// The peer's reader: the address (or prefix) into a record of its own,
// which it allocates and the caller drops.
void peer_parse(benchmark::State &state, const word_ring &words, int family) {
    over_words(state, words, [&](const char *w) {
        // Reset for each word, so that a parse which sets no record cannot lead to releasing the
        // previous one twice.
        nl_addr *a = nullptr;
        int r = peer()->addr_parse(w, family, &a);
        benchmark::DoNotOptimize(r);
        // The release falls inside the timed loop, so the peer's figure covers both parse and
        // drop.
        if (a != nullptr) peer()->addr_put(a);
    });
}

void read_prefixes(benchmark::State &state, const word_ring &words) {
    net_prefix p;
    over_words(state, words, [&](const char *w) {
        // The cast lets the callee write into the ring's own storage, so the rings that reach here
        // are declared without const in register_addresses.
        int r = get_prefix_1(&p, const_cast<char *>(w), AF_UNSPEC);
        benchmark::DoNotOptimize(r);
        benchmark::DoNotOptimize(p);
    });
}

void pton_prefixes(benchmark::State &state, const word_ring &words, int family) {
    uint8_t a[16];
    unsigned len;
    over_words(state, words, [&](const char *w) {
        int r = pton_prefix(family, a, &len, const_cast<char *>(w));
        benchmark::DoNotOptimize(r);
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(len);
    });
}

template <size_t N>
void print_addresses(benchmark::State &state, const std::vector<std::array<uint8_t, N>> &addrs,
                     bool library) {
    const int family = N == 4 ? AF_INET : AF_INET6;
    char buf[INET6_ADDRSTRLEN];
    // Works only for a power of two: 1024 addresses give 1023, and index 1024 wraps to 0. These
    // vectors do not pass through word_ring, which would trim them to such a size, so the
    // functions that make them must keep to it.
    const size_t mask = addrs.size() - 1;
    size_t i = 0;
    for (auto _ : state) {
        const void *a = addrs[i & mask].data();
        const char *text = library ? rt_addr_n2a(family, int(N), a, buf, sizeof buf)
                                   : inet_ntop(family, a, buf, sizeof buf);
        benchmark::DoNotOptimize(text);
        // DoNotOptimize keeps the pointer; this makes the compiler assume the characters behind it
        // are read too, so writing them cannot be dropped.
        benchmark::ClobberMemory();
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}

// The rings are static because the benchmarks run after this function has returned; it also lets
// lambdas without captures name them.
void register_addresses(unsigned) {
    static const word_ring v4(as_text(ipv4_addresses(4)));
    static const word_ring v6(ipv6_words());
    static word_ring prefixes(prefix_words());
    static const auto v4_bytes = ipv4_addresses(44);
    static const auto v6_bytes = ipv6_addresses(666);

    pair("get_addr_1:ipv4",
         [](benchmark::State &s) { read_addresses(s, v4, AF_INET, true); },
         [](benchmark::State &s) { read_addresses(s, v4, AF_INET, false); });
    static word_ring prefixes6(prefix6_words());
    static const word_ring v6_full(ipv6_full_words());
    static const word_ring v6_mapped(ipv6_mapped_words());

    peer_case("get_addr_1:ipv4", [](benchmark::State &s) { peer_parse(s, v4, AF_UNSPEC); });
    pair("get_prefix_1:ipv4", [](benchmark::State &s) { read_prefixes(s, prefixes); },
         [](benchmark::State &s) { pton_prefixes(s, prefixes, AF_INET); });
    peer_case("get_prefix_1:ipv4", [](benchmark::State &s) { peer_parse(s, prefixes, AF_UNSPEC); });
    pair("get_prefix_1:ipv6", [](benchmark::State &s) { read_prefixes(s, prefixes6); },
         [](benchmark::State &s) { pton_prefixes(s, prefixes6, AF_INET6); });
    peer_case("get_prefix_1:ipv6", [](benchmark::State &s) { peer_parse(s, prefixes6, AF_UNSPEC); });
    static const word_ring v6_compressed(ipv6_compressed_words());
    static word_ring prefixes6_compressed(with_lengths(ipv6_compressed_words(), {64, 128}, 71));
    static word_ring prefixes6_full(with_lengths(ipv6_full_words(), {64, 128}, 72));
    static word_ring prefixes6_mapped(with_lengths(ipv6_mapped_words(), {96, 120, 128}, 73));
    // A braced list needs one type throughout, so the writable prefix rings are looped over here
    // and the const address rings in a second loop below.
    for (const auto &[name, ring] : {std::pair{"get_prefix_1:ipv6-compressed", &prefixes6_compressed},
                                     std::pair{"get_prefix_1:ipv6-full", &prefixes6_full},
                                     std::pair{"get_prefix_1:ipv6-mapped", &prefixes6_mapped}}) {
        // A plain copy of the pointer, since a C++17 lambda cannot capture a structured binding.
        // Captured by value, it stays good after the loop because the ring it points to is static.
        word_ring *words = ring;
        pair(name, [words](benchmark::State &s) { read_prefixes(s, *words); },
             [words](benchmark::State &s) { pton_prefixes(s, *words, AF_INET6); });
        peer_case(name, [words](benchmark::State &s) { peer_parse(s, *words, AF_UNSPEC); });
    }
    for (const auto &[name, ring] : {std::pair{"get_addr_1:ipv6", &v6},
                                     std::pair{"get_addr_1:ipv6-compressed", &v6_compressed},
                                     std::pair{"get_addr_1:ipv6-full", &v6_full},
                                     std::pair{"get_addr_1:ipv6-mapped", &v6_mapped}}) {
        const word_ring *words = ring;
        pair(name, [words](benchmark::State &s) { read_addresses(s, *words, AF_INET6, true); },
             [words](benchmark::State &s) { read_addresses(s, *words, AF_INET6, false); });
        peer_case(name, [words](benchmark::State &s) { peer_parse(s, *words, AF_UNSPEC); });
    }
    pair("rt_addr_n2a:ipv4",
         [](benchmark::State &s) { print_addresses(s, v4_bytes, true); },
         [](benchmark::State &s) { print_addresses(s, v4_bytes, false); });
    pair("rt_addr_n2a:ipv6",
         [](benchmark::State &s) { print_addresses(s, v6_bytes, true); },
         [](benchmark::State &s) { print_addresses(s, v6_bytes, false); });
}

}  // namespace

// Static initialisation only notes the function in groups(); the words are generated later, when
// register_addresses is called.
KESTOVA_BENCH_GROUP("general", register_addresses);

}  // namespace bench
