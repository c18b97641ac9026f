// SPDX-License-Identifier: MIT
// Copyright the kestova developers
// get_addr_1 and get_prefix_1 in every family, with the word's text checked
// to be unchanged afterwards; IPv6 and DECnet against inet_pton and
// dnet_pton, IPv4 against a model of the dotted reader; every address read
// printed back with every buffer size and read again; inet_addr_match
// against a flipped bit; mask2bits against the 33 contiguous masks.
#include <kestova.h>

#include "fuzz_support.h"

#include <arpa/inet.h>
#include <sys/socket.h>

namespace {

using kestova_fuzz::heap_block;
using kestova_fuzz::heap_text;

const int families[] = {AF_UNSPEC, AF_INET, AF_INET6, AF_DECnet, AF_IPX, AF_PACKET, 99};

bool is_keyword(const char *t) {
    return strcmp(t, "default") == 0 || strcmp(t, "all") == 0 || strcmp(t, "any") == 0;
}

const unsigned char *bytes_of(const net_prefix &p) {
    return reinterpret_cast<const unsigned char *>(p.data);
}

int full_length(int family) { return family == AF_INET6 ? 128 : family == AF_DECnet ? 16 : 32; }

// The dotted reader: one to four parts, each a strtoul number in base 0
// with 32-bit arithmetic, at most 255, joined by single dots.
bool dotted(const char *text, unsigned char out[4]) {
    memset(out, 0, 4);
    const char *s = text;
    for (int part = 0;; ++part) {
        const char *end;
        uint32_t v = kestova_fuzz::strtoul32(s, &end, 0);
        if (end == s || v > 255) return false;
        out[part] = uint8_t(v);
        if (*end == '\0') return true;
        if (part == 3 || *end != '.') return false;
        s = end + 1;
    }
}

// Prints the record with every buffer size up to a few bytes past what
// the family needs, each buffer exactly as large as the call is told.
void print_back(const net_prefix &p) {
    if (p.family == AF_IPX) return;  // no text of its own to read back
    if (p.family != AF_INET && p.family != AF_INET6 && p.family != AF_DECnet) {
        heap_block buf(4);
        memset(buf.data(), 0x5a, 4);
        const char *r = rt_addr_n2a(p.family, p.byte_len, p.data, buf.data(), 4);
        FUZZ_CHECK(r != buf.data() && strcmp(r, "???") == 0);
        FUZZ_CHECK(memcmp(buf.data(), "\x5a\x5a\x5a\x5a", 4) == 0);
        return;
    }
    const int need = p.family == AF_INET ? INET_ADDRSTRLEN : p.family == AF_INET6 ? INET6_ADDRSTRLEN : 8;
    char want[INET6_ADDRSTRLEN] = "";
    if (p.family == AF_INET || p.family == AF_INET6)
        FUZZ_CHECK(inet_ntop(p.family, p.data, want, sizeof want) == want);
    for (int size = 0; size <= need + 2; ++size) {
        heap_block buf{size_t(size)};
        const char *r = rt_addr_n2a(p.family, p.byte_len, p.data, buf.data(), size);
        heap_block buf2{size_t(size)};
        const char *f = format_host(p.family, p.byte_len, p.data, buf2.data(), size);
        FUZZ_CHECK((r == nullptr) == (f == nullptr));
        if (r == nullptr) {
            FUZZ_CHECK(p.family == AF_INET || p.family == AF_INET6);
            FUZZ_CHECK(size_t(size) <= strlen(want));
            continue;
        }
        FUZZ_CHECK(r == buf.data() && f == buf2.data());
        if (p.family == AF_DECnet && size < 8) continue;  // may be cut short
        FUZZ_CHECK(memchr(r, '\0', size_t(size)) != nullptr);
        FUZZ_CHECK(strcmp(r, f) == 0);
        if (p.family != AF_DECnet) FUZZ_CHECK(strcmp(r, want) == 0);

        // Read back.
        net_prefix again;
        FUZZ_CHECK(get_addr_1(&again, r, p.family) == 0);
        FUZZ_CHECK(again.family == p.family && again.byte_len == p.byte_len);
        FUZZ_CHECK(memcmp(again.data, p.data, sizeof p.data) == 0);
    }
}

// b is a with bit `bit` flipped; the first `bits` bits agree exactly when
// bits <= bit.
void match_flipped(const net_prefix &a, unsigned bit) {
    net_prefix b = a;
    reinterpret_cast<unsigned char *>(b.data)[bit / 8] ^= uint8_t(0x80u >> (bit % 8));
    for (int bits = 0; bits <= 256; ++bits) {
        int want = unsigned(bits) <= bit ? 0 : bit < 32u * unsigned(bits / 32) ? -1 : 1;
        FUZZ_CHECK(inet_addr_match(&a, &b, bits) == want);
        FUZZ_CHECK(inet_addr_match(&a, &a, bits) == 0);
    }
}

bool read_addr(net_prefix *p, const char *text, int family) {
    heap_text copy(text);
    int ret = get_addr_1(p, copy.data(), family);
    FUZZ_CHECK(ret == 0 || ret == -1);
    FUZZ_CHECK(strcmp(copy.data(), text) == 0);
    if (ret != 0) FUZZ_CHECK(p->byte_len == 0 && p->bit_len == 0 && p->flags == 0);
    return ret == 0;
}

void address(const char *text, int family, unsigned bit) {
    net_prefix p;
    memset(&p, 0xa5, sizeof p);
    bool ok = read_addr(&p, text, family);

    bool want;
    unsigned char expect[16] = {};
    int expect_family, expect_len;
    if (is_keyword(text)) {
        want = family != AF_DECnet;
        expect_family = family;
        expect_len = family == AF_INET6 ? 16 : 4;
    } else if (strchr(text, ':') != nullptr) {
        want = (family == AF_UNSPEC || family == AF_INET6) && inet_pton(AF_INET6, text, expect) == 1;
        expect_family = AF_INET6;
        expect_len = 16;
    } else if (family == AF_DECnet) {
        decnet_addr d;
        want = dnet_pton(AF_DECnet, text, &d) == 1;
        if (want) memcpy(expect, d.bytes, 2);
        expect_family = AF_DECnet;
        expect_len = 2;
    } else {
        want = (family == AF_UNSPEC || family == AF_INET) && dotted(text, expect);
        expect_family = AF_INET;
        expect_len = 4;
    }
    FUZZ_CHECK(ok == want);
    if (!ok) return;

    FUZZ_CHECK(p.family == uint8_t(expect_family) && p.byte_len == expect_len);
    FUZZ_CHECK(p.bit_len == -1 && p.flags == 0);
    FUZZ_CHECK(memcmp(bytes_of(p), expect, size_t(expect_len)) == 0);
    for (size_t i = size_t(expect_len); i < sizeof p.data; ++i) FUZZ_CHECK(bytes_of(p)[i] == 0);

    print_back(p);
    match_flipped(p, bit);
}

void prefix(const char *text, int family) {
    heap_text copy(text);
    net_prefix p;
    memset(&p, 0xa5, sizeof p);
    int ret = get_prefix_1(&p, copy.data(), family);
    FUZZ_CHECK(ret == 0 || ret == -1);
    FUZZ_CHECK(strcmp(copy.data(), text) == 0);  // the '/' is back

    if (is_keyword(text)) {
        FUZZ_CHECK(ret == (family == AF_DECnet ? -1 : 0));
        if (ret == 0) {
            FUZZ_CHECK(p.family == uint8_t(family) && p.byte_len == 0 && p.bit_len == 0 && p.flags == 0);
            for (size_t i = 0; i < sizeof p.data; ++i) FUZZ_CHECK(bytes_of(p)[i] == 0);
        }
        return;
    }

    // The address part, then the length or netmask after the first '/'.
    const char *slash = strchr(text, '/');
    heap_text addr_text(reinterpret_cast<const uint8_t *>(text), slash ? size_t(slash - text) : strlen(text));
    net_prefix a;
    bool want = read_addr(&a, addr_text.data(), family);
    int want_bits = want ? full_length(a.family) : 0;
    if (want && slash != nullptr) {
        unsigned n;
        net_prefix mask;
        if (get_unsigned(&n, slash + 1, 0) != 0) {
            int bits = -1;
            if (read_addr(&mask, slash + 1, AF_INET) && mask.family == AF_INET)
                bits = mask2bits(ntohl(mask.data[0]));
            n = unsigned(bits);
        }
        want = n <= unsigned(want_bits);
        want_bits = int(n);
    }
    FUZZ_CHECK((ret == 0) == want);
    if (ret != 0) return;
    FUZZ_CHECK(p.family == a.family && p.byte_len == a.byte_len);
    FUZZ_CHECK(memcmp(p.data, a.data, sizeof p.data) == 0);
    FUZZ_CHECK(p.bit_len == want_bits);
    FUZZ_CHECK(p.flags == (slash ? PREFIX_LEN_GIVEN : 0u));
}

void netmask(uint32_t mask) {
    int want = -1;
    for (int n = 0; n <= 32; ++n)
        if (mask == (n == 0 ? 0u : ~0u << (32 - n))) want = n;
    FUZZ_CHECK(mask2bits(mask) == want);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    heap_text text(data, size);
    unsigned bit = size > 0 ? data[size - 1] : 0;
    for (int family : families) {
        address(text.data(), family, bit);
        prefix(text.data(), family);
    }
    if (size >= 4) {
        uint32_t m;
        memcpy(&m, data, 4);
        netmask(m);
        netmask(ntohl(m));
    }
    return 0;
}
