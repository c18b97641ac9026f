// SPDX-License-Identifier: MIT
// Copyright the kestova developers
// IPX addresses: "NETWORK.NODE" in hexadecimal, the 32-bit network number
// most significant byte first and a 6-byte node.
#include "addr/addr.h"

#include "internal/scan.h"

#include <cerrno>
#include <sys/socket.h>

namespace kestova {

const char *print_ipx(const void *addr, char *buf, int buf_size) noexcept {
    // net lies in memory most significant byte first and node follows it,
    // so the first 10 bytes of the record are printed in order, with a "."
    // after the fourth.
    static_assert(offsetof(ipx_addr, node) == sizeof(uint32_t));
    errno = 0;
    const auto *bytes = static_cast<const unsigned char *>(addr);
    char text[21];
    char *p = text;
    for (int i = 0; i < 10; ++i) {
        if (i == 4) *p++ = '.';
        p = write_hex_byte(p, bytes[i], upper_hex);
    }
    put_text(buf, buf_size, text, sizeof text);
    return buf;
}

}  // namespace kestova

namespace {

unsigned hex_digit(char c) noexcept { return kestova::digit_value[static_cast<unsigned char>(c)]; }

// Reads the text into the cleared record; false for malformed text.
bool read_ipx(const char *text, ipx_addr *addr) noexcept {
    const char *p = text;
    uint32_t net = 0;
    int digits = 0;
    for (unsigned d; (d = hex_digit(*p)) < 16; ++p) {
        if (++digits > 8) return false;
        net = net << 4 | d;
    }
    auto *net_bytes = reinterpret_cast<unsigned char *>(&addr->net);
    net_bytes[0] = uint8_t(net >> 24);
    net_bytes[1] = uint8_t(net >> 16);
    net_bytes[2] = uint8_t(net >> 8);
    net_bytes[3] = uint8_t(net);
    if (*p == '\0') return true;
    if (*p != '.') return false;
    ++p;
    for (auto &byte : addr->node) {
        const unsigned hi = hex_digit(p[0]);
        if (hi >= 16) return false;
        const unsigned lo = hex_digit(p[1]);
        if (lo >= 16) return false;
        byte = uint8_t(hi << 4 | lo);
        p += 2;
        if (*p == ':') ++p;
    }
    return true;
}

}  // namespace

extern "C" {

const char *ipx_ntop(int family, const void *addr, char *buf, int buf_size) noexcept {
    if (family != AF_IPX) {
        errno = EAFNOSUPPORT;
        return nullptr;
    }
    return kestova::print_ipx(addr, buf, buf_size);
}

int ipx_pton(int family, const char *text, void *addr) noexcept {
    if (family != AF_IPX) {
        errno = EAFNOSUPPORT;
        return -1;
    }
    errno = 0;
    auto *rec = static_cast<ipx_addr *>(addr);
    *rec = ipx_addr{};
    return read_ipx(text, rec) ? 1 : 0;
}

}  // extern "C"
