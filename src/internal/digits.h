/* SPDX-License-Identifier: MIT */
/* Copyright the kestova developers */
// Character classes and digit tables shared by every reader and printer:
// the C locale's rules, whatever locale the process runs in.
#pragma once

#include <array>
#include <cstdint>

namespace kestova {

constexpr std::array<uint8_t, 256> make_digit_table() noexcept {
    std::array<uint8_t, 256> t{};
    for (auto &v : t) v = 0xff;
    for (int c = '0'; c <= '9'; ++c) t[c] = uint8_t(c - '0');
    for (int c = 'a'; c <= 'z'; ++c) t[c] = uint8_t(c - 'a' + 10);
    for (int c = 'A'; c <= 'Z'; ++c) t[c] = uint8_t(c - 'A' + 10);
    return t;
}

// Value of a digit in bases up to 36, or 0xff for a byte that is no digit.
inline constexpr std::array<uint8_t, 256> digit_value = make_digit_table();

// Hexadecimal digits by value, in lower and in upper case.
inline constexpr char lower_hex[] = "0123456789abcdef";
inline constexpr char upper_hex[] = "0123456789ABCDEF";

// isspace in the C locale.
constexpr bool is_c_space(unsigned char c) noexcept {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// tolower in the C locale: only the 26 ASCII capitals change.  (In a
// Turkish locale the C library's tolower makes 'I' a dotless i.)
constexpr unsigned char ascii_lower(unsigned char c) noexcept {
    return unsigned(c - 'A') < 26u ? (c | 0x20) : c;
}

// The usual hardware address text, "hh:hh:hh:hh:hh:hh" and its NUL: six
// components of exactly two hexadecimal digits.  Their values go to out
// and true is returned; for any other text out is left alone.  No byte
// after the first one that does not fit the form is read.
inline bool read_six_hex_pairs(const unsigned char *s, uint8_t out[6]) noexcept {
    uint8_t bytes[6];
    for (int i = 0; i < 6; ++i, s += 3) {
        const unsigned hi = digit_value[s[0]];
        if (hi >= 16) return false;
        const unsigned lo = digit_value[s[1]];
        if (lo >= 16 || s[2] != (i < 5 ? ':' : '\0')) return false;
        bytes[i] = uint8_t(hi << 4 | lo);
    }
    for (int i = 0; i < 6; ++i) out[i] = bytes[i];
    return true;
}

}  // namespace kestova
