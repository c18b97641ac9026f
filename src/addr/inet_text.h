/* SPDX-License-Identifier: MIT */
/* Copyright the kestova developers */
// IPv6 text read as the C library's inet_pton reads it, and IPv4 and IPv6
// addresses printed as its inet_ntop prints them, without its per-call
// overhead and formatted-output machinery.
#pragma once

#include "internal/bytes.h"
#include "internal/digits.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <sys/socket.h>

namespace kestova {

// inet_ntop(family, addr, buf, size) for AF_INET and AF_INET6: the same
// text (dotted decimal; IPv6 in lower-case hexadecimal groups, the first
// longest run of two or more zero groups as "::", and the last 32 bits in
// dotted form after "::" or "::ffff:"), the same refusal of a buffer too
// small for the text and its NUL (null, errno ENOSPC, buf not written),
// and null with errno EAFNOSUPPORT for any other family.  errno is not
// touched on success.
[[gnu::visibility("hidden")]] const char *format_inet(int family, const void *addr, char *buf,
                                                      socklen_t size) noexcept;

// inet_pton(AF_INET6, text, out): 1 with the 16 bytes in out, or 0 with out
// untouched.  The text is eight groups of one to four hexadecimal digits
// joined by ":", where one "::" may stand for one or more zero groups and
// the last two groups may be written as a dotted IPv4 address of four
// decimal parts 0 to 255 without leading zeros; nothing else (no blank,
// no sign, no prefix length) may stand in it.
[[gnu::visibility("hidden")]] int parse_ipv6(const char *text, void *out) noexcept;

// inet_pton(AF_INET, ...) for the text from s to its NUL (or to the byte
// stop, for an address that a prefix length follows): four dotted decimal
// parts, each 0 to 255, none with a leading zero.  Returns whether the
// text is such an address, with its bytes in out; out may be written when
// it is not.
template <char stop = '\0'>
inline bool parse_dotted4(const unsigned char *s, uint8_t *out) noexcept {
    for (int part = 0; part < 4; ++part) {
        unsigned d = unsigned(*s) - '0';
        if (d >= 10) return false;
        unsigned v = d;
        ++s;
        for (int more = 0; more < 2 && (d = unsigned(*s) - '0') < 10; ++more, ++s) {
            if (v == 0) return false;  // a leading zero
            v = v * 10 + d;
        }
        if (v > 255 || (unsigned(*s) - '0') < 10) return false;
        out[part] = uint8_t(v);
        if (part < 3 && *s++ != '.') return false;
    }
    return *s == static_cast<unsigned char>(stop);
}

namespace detail {

// 128 bits as two halves, for the groups of an address as they are read.
struct bits128 {
    uint64_t hi, lo;
};

// x << k for k in 0..128 (a leading "::" shifts its no groups by 128).
constexpr bits128 shift_left(bits128 x, unsigned k) noexcept {
    if (k == 0) return x;
    if (k >= 128) return {0, 0};
    if (k >= 64) return {x.lo << (k - 64), 0};
    return {x.hi << k | x.lo >> (64 - k), x.lo << k};
}

// v at p, most significant byte first.
inline void put_be64(uint8_t *p, uint64_t v) noexcept {
    if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
    memcpy(p, &v, 8);
}

}  // namespace detail

// parse_ipv6, inline where get_addr_1 reads its usual forms; the text
// ends at its NUL, or at the byte stop (a "/" before a prefix length).
template <char stop = '\0'>
[[gnu::always_inline]] inline int read_ipv6(const char *text, void *out) noexcept {
    auto s = reinterpret_cast<const unsigned char *>(text);
    // The groups go into a 128-bit register as they are read, each new one
    // at the bottom: kept in registers, they need no memory until the end.
    // At the "::" the groups before it are set aside in head, and acc
    // starts again for the groups after it.
    detail::bits128 acc{0, 0}, head{0, 0};
    int n = 0;     // groups read
    int gap = -1;  // where "::" stands, in groups
    if (*s == ':' && *++s != ':') return 0;  // a leading ":" only as "::"
    for (;;) {
        // One group: up to four digits, each byte read only after a digit,
        // then the byte that ends it.
        const unsigned char *const group = s;
        unsigned value = 0;
        unsigned c = *s;
        if (unsigned d = digit_value[c]; d < 16) {
            value = d;
            if (d = digit_value[c = *++s]; d < 16) {
                value = value << 4 | d;
                if (d = digit_value[c = *++s]; d < 16) {
                    value = value << 4 | d;
                    if (d = digit_value[c = *++s]; d < 16) {
                        value = value << 4 | d;
                        if (digit_value[c = *++s] < 16) return 0;  // a fifth digit
                    }
                }
            }
        }
        const bool empty = s == group;
        ++s;
        if (c == ':') {
            if (empty) {
                if (gap >= 0) return 0;
                gap = n;
                head = acc;
                acc = {0, 0};
                continue;
            }
            if (n == 8) return 0;
            acc = {acc.hi << 16 | acc.lo >> 48, acc.lo << 16 | value};
            ++n;
            continue;
        }
        if (c == '.') {
            // The group read so far begins a dotted IPv4 address, which
            // stands for the last two groups: six before it, or a gap.
            uint8_t v4[4];
            if ((gap >= 0 ? n > 6 : n != 6) || !parse_dotted4<stop>(group, v4)) return 0;
            acc = {acc.hi << 32 | acc.lo >> 32, acc.lo << 32 | big_endian_word(v4)};
            n += 2;
            break;
        }
        if (c != static_cast<unsigned char>(stop)) return 0;
        if (!empty) {
            if (n == 8) return 0;
            acc = {acc.hi << 16 | acc.lo >> 48, acc.lo << 16 | value};
            ++n;
        } else if (gap != n) {
            return 0;  // a ":" ends the text, and is not the end of "::"
        }
        break;
    }
    if (gap >= 0 ? n == 8 : n != 8) return 0;  // "::" must stand for at least one group
    if (gap >= 0) {
        // The groups before the gap go to the top, zeros between.
        const detail::bits128 top = detail::shift_left(head, 16 * unsigned(8 - gap));
        acc = {top.hi | acc.hi, top.lo | acc.lo};
    }
    detail::put_be64(static_cast<uint8_t *>(out), acc.hi);
    detail::put_be64(static_cast<uint8_t *>(out) + 8, acc.lo);
    return 1;
}

}  // namespace kestova
