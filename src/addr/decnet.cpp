// SPDX-License-Identifier: MIT
// Copyright the kestova developers
// DECnet Phase IV addresses: "AREA.NODE" in decimal, stored as the 16-bit
// number area * 1024 + node, least significant byte first.
#include "addr/addr.h"

#include "internal/scan.h"

#include <cerrno>
#include <sys/socket.h>

namespace kestova {

namespace {

// A run of decimal digits at p (no white space or sign before it), as one
// number; runs too long for 32 bits saturate, which every caller refuses.
// Returns false when p does not start with a digit.
bool read_decimal_run(const char *p, const char **end, uint32_t *value) noexcept {
    if (*p < '0' || *p > '9') return false;
    *value = scan_u32(p, end, 10);
    return true;
}

}  // namespace

bool read_decnet(const char *text, decnet_addr *addr) noexcept {
    const char *p;
    uint32_t area, node;
    const bool ok = read_decimal_run(text, &p, &area) && area <= 63 && *p == '.' &&
                    read_decimal_run(p + 1, &p, &node) && node <= 1023;
    errno = 0;  // a saturated digit run may have left ERANGE
    if (!ok) return false;
    const unsigned v = area << 10 | node;
    addr->length = 2;
    addr->bytes[0] = uint8_t(v & 0xff);
    addr->bytes[1] = uint8_t(v >> 8);
    return true;
}

const char *print_decnet(const decnet_addr *addr, char *buf, int buf_size) noexcept {
    errno = 0;
    if (addr->length != 2) return nullptr;
    const unsigned v = unsigned(addr->bytes[0]) | unsigned(addr->bytes[1]) << 8;
    char text[8];  // "63.1023"
    char *p = write_decimal(text, v >> 10);
    *p++ = '.';
    p = write_decimal(p, v & 1023);
    put_text(buf, buf_size, text, size_t(p - text));
    return buf;
}

}  // namespace kestova

extern "C" {

const char *dnet_ntop(int family, const void *addr, char *buf, int buf_size) noexcept {
    if (family != AF_DECnet) {
        errno = EAFNOSUPPORT;
        return nullptr;
    }
    return kestova::print_decnet(static_cast<const decnet_addr *>(addr), buf, buf_size);
}

int dnet_pton(int family, const char *text, void *addr) noexcept {
    if (family != AF_DECnet) {
        errno = EAFNOSUPPORT;
        return -1;
    }
    return kestova::read_decnet(text, static_cast<decnet_addr *>(addr)) ? 1 : 0;
}

}  // extern "C"
