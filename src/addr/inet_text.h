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
// no sign, no prefix length) may stand in it.  parse_ipv6_to<'/'> reads
// the text up to a "/" (that a prefix length follows) in the same way.
template <char stop>
[[gnu::visibility("hidden")]] int parse_ipv6_to(const char *text, void *out) noexcept;
inline int parse_ipv6(const char *text, void *out) noexcept { return parse_ipv6_to<'\0'>(text, out); }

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

}  // namespace kestova
