/* SPDX-License-Identifier: MIT */
/* Copyright the kestova developers */
// Writers of decimal and hexadecimal text into caller's buffers, with the
// truncation rules of snprintf where a caller's size is involved.
#pragma once

#include "internal/digits.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace kestova {

// Writes the decimal digits of v (at most 20) at p, without a terminator;
// returns the end.
inline char *write_decimal(char *p, uint64_t v) noexcept {
    char digits[20];
    int n = 0;
    do {
        digits[n++] = char('0' + v % 10);
        v /= 10;
    } while (v != 0);
    while (n > 0) *p++ = digits[--n];
    return p;
}

// Writes the two hexadecimal digits of b at p, from digits (lower_hex or
// upper_hex); returns the end.
inline char *write_hex_byte(char *p, uint8_t b, const char *digits = lower_hex) noexcept {
    p[0] = digits[b >> 4];
    p[1] = digits[b & 15];
    return p + 2;
}

// Copies the len bytes of text into buf as snprintf would: at most
// buf_size - 1 of them, then a NUL; nothing at all when buf_size <= 0.
inline void put_text(char *buf, int buf_size, const char *text, size_t len) noexcept {
    if (buf_size <= 0) return;
    if (len > size_t(buf_size - 1)) len = size_t(buf_size - 1);
    std::memcpy(buf, text, len);
    buf[len] = '\0';
}

// snprintf(buf, len, "%lld", value) without the formatted-output machinery:
// the decimal text cut to len - 1 bytes and terminated; a len of 0 or
// below leaves the buffer untouched.  Returns buf.
[[gnu::visibility("hidden")]] char *put_decimal(char *buf, int len, int64_t value) noexcept;

// snprintf into a caller's buffer of len bytes; a len of 0 or below leaves
// the buffer untouched.  Returns buf.
[[gnu::visibility("hidden"), gnu::format(printf, 3, 4)]] char *put_format(char *buf, int len,
                                                                           const char *format,
                                                                           ...) noexcept;

}  // namespace kestova
