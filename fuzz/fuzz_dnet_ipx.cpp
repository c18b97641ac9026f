// SPDX-License-Identifier: MIT
// Copyright the kestova developers
// dnet_pton and ipx_pton against models of their text forms, the wrong
// family refused; dnet_ntop and ipx_ntop of records made from the input
// with every buffer size, read back to the same record; rt_addr_n2a of
// those records.
#include <kestova.h>

#include "fuzz_support.h"

#include <cerrno>
#include <sys/socket.h>

namespace {

using kestova_fuzz::heap_block;
using kestova_fuzz::untouched;
using kestova_fuzz::hex_digit;
using kestova_fuzz::heap_text;

// Helps to show that a refused call wrote nothing: the caller fills the memory with the marker
// byte first, and every one of the n bytes must still hold it. With n of 0 the answer is true.
bool all_untouched(const void *p, size_t n) {
    auto b = static_cast<const unsigned char *>(p);
    for (size_t i = 0; i < n; ++i)
        if (b[i] != untouched) return false;
    return true;
}

// A run of decimal digits at s, at most `max`; false for no digit.
bool decimal(const char *&s, unsigned max, unsigned *value) {
    const char *start = s;
    unsigned long long v = 0;
    // Once v passes max it stops growing, but the digits are still consumed, so a run of any
    // length cannot overflow. With max 63, "640" stops at 64 and is refused below.
    for (; *s >= '0' && *s <= '9'; ++s)
        if (v <= max) v = v * 10 + unsigned(*s - '0');
    *value = unsigned(v);
    return s != start && v <= max;
}

// Area 0 to 63, a point, node 0 to 1023, joined as area * 1024 + node, so the largest is 65535 and
// fits two bytes: "1.5" gives 1029. Whatever follows the node's digits is not looked at, and
// *number is set only on success.
bool dnet_model(const char *s, unsigned *number) {
    unsigned area, node;
    if (!decimal(s, 63, &area) || *s++ != '.' || !decimal(s, 1023, &node)) return false;
    *number = area * 1024 + node;
    return true;
}

// The first four bytes of out are the network, high byte first, the last six the node. On false,
// out may be partly filled.
bool ipx_model(const char *s, uint8_t out[10]) {
    memset(out, 0, 10);
    uint32_t net = 0;
    int digits = 0;
    // No digit at all is accepted as network 0, so an empty text gives ten zero bytes; a ninth
    // digit is refused even when the leading ones are zeros.
    for (; hex_digit(uint8_t(*s)) >= 0; ++s) {
        if (++digits > 8) return false;
        net = net * 16 + uint32_t(hex_digit(uint8_t(*s)));
    }
    for (int i = 0; i < 4; ++i) out[i] = uint8_t(net >> (24 - 8 * i));
    if (*s == '\0') return true;
    if (*s++ != '.') return false;
    // Two digits are needed for each byte, with an optional colon after each pair. Text after the
    // sixth pair is ignored.
    for (int i = 0; i < 6; ++i) {
        int hi = hex_digit(uint8_t(s[0]));
        // Checked before s[1] is read, so the scan never steps past the terminating NUL.
        if (hi < 0) return false;
        int lo = hex_digit(uint8_t(s[1]));
        if (lo < 0) return false;
        out[4 + i] = uint8_t(hi * 16 + lo);
        s += 2;
        if (*s == ':') ++s;
    }
    return true;
}

void dnet_text(const char *text) {
    decnet_addr d;
    memset(&d, untouched, sizeof d);
    // A nonzero errno beforehand makes a stale value distinguishable from one the call sets.
    errno = EINVAL;
    FUZZ_CHECK(dnet_pton(AF_INET, text, &d) == -1 && errno == EAFNOSUPPORT);
    FUZZ_CHECK(all_untouched(&d, sizeof d));

    unsigned number = 0;
    bool want = dnet_model(text, &number);
    errno = EINVAL;
    int ret = dnet_pton(AF_DECnet, text, &d);
    FUZZ_CHECK(errno == 0);
    FUZZ_CHECK(ret == (want ? 1 : 0));
    if (!want) {
        FUZZ_CHECK(all_untouched(&d, sizeof d));
        return;
    }
    // Low byte first: 1029 is stored as 5, 4.
    FUZZ_CHECK(d.length == 2 && d.bytes[0] == (number & 0xff) && d.bytes[1] == (number >> 8));
    FUZZ_CHECK(all_untouched(d.bytes + 2, sizeof d.bytes - 2));
}

void ipx_text(const char *text) {
    ipx_addr a;
    memset(&a, untouched, sizeof a);
    errno = EINVAL;
    FUZZ_CHECK(ipx_pton(AF_INET, text, &a) == -1 && errno == EAFNOSUPPORT);
    FUZZ_CHECK(all_untouched(&a, sizeof a));

    uint8_t want[10];
    bool ok = ipx_model(text, want);
    errno = EINVAL;
    int ret = ipx_pton(AF_IPX, text, &a);
    FUZZ_CHECK(errno == 0);
    FUZZ_CHECK(ret == (ok ? 1 : 0));
    // For a refused text only the return value and errno are checked, not the contents of a.
    if (ok) {
        FUZZ_CHECK(memcmp(&a.net, want, 4) == 0 && memcmp(a.node, want + 4, 6) == 0);
    }
}

// Prints with every size up to past what is needed; the whole text from
// `need` bytes on; reads it back with `read`.
template <class Print, class Read>
void print_sizes(int need, Print print, Read read) {
    for (int size = 0; size <= need + 2; ++size) {
        heap_block buf{size_t(size)};
        memset(buf.data(), untouched, size_t(size));
        errno = EINVAL;
        const char *r = print(buf.data(), size);
        // A buffer that is too small is no error here: the call still returns it and clears errno.
        FUZZ_CHECK(r == buf.data() && errno == 0);
        if (size == 0 || size < need) continue;  // cut short, as the caller asked
        FUZZ_CHECK(strlen(r) < size_t(size));
        read(r);
    }
}

void dnet_record(const uint8_t *data, size_t size) {
    decnet_addr d;
    memset(&d, 0, sizeof d);
    d.length = 2;
    memcpy(d.bytes, data, size < 20 ? size : 20);
    // The reverse of the packing in dnet_model: the top six bits are the area, the low ten the
    // node.
    const unsigned v = d.bytes[0] + 256u * d.bytes[1];
    char want[16];
    snprintf(want, sizeof want, "%u.%u", v >> 10, v & 1023);
    const int need = int(strlen(want)) + 1;

    print_sizes(need, [&](char *buf, int n) { return dnet_ntop(AF_DECnet, &d, buf, n); },
                [&](const char *text) {
                    FUZZ_CHECK(strcmp(text, want) == 0);
                    decnet_addr back;
                    FUZZ_CHECK(dnet_pton(AF_DECnet, text, &back) == 1);
                    FUZZ_CHECK(back.length == 2 && memcmp(back.bytes, d.bytes, 2) == 0);
                });
    print_sizes(need, [&](char *buf, int n) { return rt_addr_n2a(AF_DECnet, 2, d.bytes, buf, n); },
                [&](const char *text) { FUZZ_CHECK(strcmp(text, want) == 0); });

    char buf[16];
    errno = EINVAL;
    FUZZ_CHECK(dnet_ntop(AF_INET, &d, buf, sizeof buf) == nullptr && errno == EAFNOSUPPORT);
    if (size > 0) {
        // Any length but 2 must give a null result with errno 0. This comes last because it spoils
        // d for the checks above.
        d.length = uint16_t(data[0] == 2 ? 3 : data[0]);
        errno = EINVAL;
        FUZZ_CHECK(dnet_ntop(AF_DECnet, &d, buf, sizeof buf) == nullptr && errno == 0);
    }
}

void ipx_record(const uint8_t *data, size_t size) {
    ipx_addr a;
    memset(&a, 0, sizeof a);
    memcpy(&a, data, size < sizeof a ? size : sizeof a);
    char want[32];
    const uint8_t *b = reinterpret_cast<const uint8_t *>(&a.net);
    snprintf(want, sizeof want, "%02X%02X%02X%02X.%02X%02X%02X%02X%02X%02X", b[0], b[1], b[2], b[3],
             a.node[0], a.node[1], a.node[2], a.node[3], a.node[4], a.node[5]);

    // 8 network digits, a point, 12 node digits and the NUL make 22.
    print_sizes(22, [&](char *buf, int n) { return ipx_ntop(AF_IPX, &a, buf, n); },
                [&](const char *text) {
                    FUZZ_CHECK(strcmp(text, want) == 0);
                    ipx_addr back;
                    FUZZ_CHECK(ipx_pton(AF_IPX, text, &back) == 1);
                    FUZZ_CHECK(memcmp(&back.net, &a.net, 4) == 0 && memcmp(back.node, a.node, 6) == 0);
                });
    print_sizes(22, [&](char *buf, int n) { return rt_addr_n2a(AF_IPX, 10, &a, buf, n); },
                [&](const char *text) { FUZZ_CHECK(strcmp(text, want) == 0); });

    char buf[32];
    errno = EINVAL;
    FUZZ_CHECK(ipx_ntop(AF_INET, &a, buf, sizeof buf) == nullptr && errno == EAFNOSUPPORT);
}

}  // namespace

// The same input serves twice, as text to parse and as raw bytes of a record to print.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    heap_text text(data, size);
    dnet_text(text.data());
    ipx_text(text.data());
    dnet_record(data, size);
    ipx_record(data, size);
    return 0;
}
