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

}  // namespace kestova
