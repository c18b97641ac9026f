/* SPDX-License-Identifier: MIT */
/* Copyright the kestova developers */
// Number scanning with the C library's strtol/strtoul/strtoull syntax but a
// fixed arithmetic width.  The tools were written for a 32-bit target where
// long is 32 bits, so "4294967296" saturates and "-1" is 4294967295 there;
// calling the host's strtoul on x86_64 would give other answers.  Every
// reader in the library that follows those rules goes through here.
#pragma once

#include "internal/diag.h"
#include "internal/digits.h"

#include <cstdint>

namespace kestova {

// strtoul with a 32-bit unsigned long: leading white space (C locale), an
// optional sign, "0x"/"0X" in base 16 or 0, octal after "0" in base 0.  A
// magnitude above 4294967295 gives 4294967295 whatever the sign (errno is
// set to ERANGE, as the C library does); otherwise "-" negates modulo 2^32.
// *end is the first byte not taken, or text itself when no digit was taken
// (also for a base outside 0 and 2..36, which sets errno to EINVAL).
inline uint32_t scan_u32(const char *text, const char **end, int base) noexcept;

// strtol with a 32-bit long: saturates at -2147483648 and 2147483647.
inline int32_t scan_s32(const char *text, const char **end, int base) noexcept;

// strtoull: 64-bit unsigned arithmetic, saturating at 2^64 - 1.
[[gnu::visibility("hidden")]] uint64_t scan_u64(const char *text, const char **end, int base) noexcept;

// The whole of text (not null) is one number in base.
inline bool read_whole_u32(const char *text, int base, uint32_t *value) noexcept;

// The same, refused above high: get_u32, get_u16 and get_u8 without a
// call through the dynamic symbol table.
inline bool read_whole_u32_at_most(const char *text, int base, uint32_t high,
                                   uint32_t *value) noexcept;

namespace detail {

// Length of a run of one to nine decimal digits at s that a byte other
// than a digit ends, with its value in *value; 0 for anything else.
inline int short_decimal(const unsigned char *s, uint32_t *value) noexcept {
    unsigned d = unsigned(s[0]) - '0';
    if (d >= 10) return 0;
    uint32_t v = d;
    for (int i = 1; i < 10; ++i) {
        d = unsigned(s[i]) - '0';
        if (d >= 10) {
            *value = v;
            return i;
        }
        v = v * 10 + d;  // wraps only on the tenth digit, which is refused
    }
    return 0;
}

// The same for one to eight hexadecimal digits, without a "0x" prefix.
inline int short_hex(const unsigned char *s, uint32_t *value) noexcept {
    unsigned d = digit_value[s[0]];
    if (d >= 16 || (d == 0 && (s[1] | 0x20) == 'x')) return 0;
    uint32_t v = d;
    for (int i = 1; i < 9; ++i) {
        d = digit_value[s[i]];
        if (d >= 16) {
            *value = v;
            return i;
        }
        v = v * 16 + d;
    }
    return 0;
}

// Most words are short numbers directly at the start of the text: up to
// nine decimal digits in base 10 or base 0 (where a leading "0" is octal,
// and a lone "0" is zero), or up to eight hexadecimal digits without a
// prefix in base 16.  Returns the length of such a number at s, with its
// value in *value, or 0 for every other word (white space, a sign, a
// prefix, octal digits, longer numbers), which the general conversion
// reads; for a short number it gives the same value and length.
inline int short_number(const unsigned char *s, int base, uint32_t *value) noexcept {
    if (base == 10 || (base == 0 && s[0] != '0')) return short_decimal(s, value);
    if (base == 16) return short_hex(s, value);
    if (base == 0 && (s[1] | 0x20) != 'x' && unsigned(s[1]) - '0' >= 8) {
        *value = 0;  // "0" alone
        return 1;
    }
    return 0;
}

}  // namespace detail

// scan_u32 and scan_s32 for every word: the general conversions.
[[gnu::visibility("hidden")]] uint32_t scan_u32_general(const char *text, const char **end,
                                                        int base) noexcept;
[[gnu::visibility("hidden")]] int32_t scan_s32_general(const char *text, const char **end,
                                                       int base) noexcept;

// The short numbers are converted here, inline in the caller.
inline uint32_t scan_u32(const char *text, const char **end, int base) noexcept {
    uint32_t v;
    const int n = detail::short_number(reinterpret_cast<const unsigned char *>(text), base, &v);
    if (n == 0) return scan_u32_general(text, end, base);
    *end = text + n;
    return v;
}

inline int32_t scan_s32(const char *text, const char **end, int base) noexcept {
    uint32_t v;
    const int n = detail::short_number(reinterpret_cast<const unsigned char *>(text), base, &v);
    if (n == 0 || v > INT32_MAX) return scan_s32_general(text, end, base);
    *end = text + n;
    return int32_t(v);
}

// The conversions above, noting in *d (not null) what they met: a
// saturated or sign-wrapped value, a base 0 number read in octal or after
// "0x" in hex; and when no digit was taken, the refusal (no_number, or
// bad_base for a base outside 0 and 2..36).
[[gnu::visibility("hidden")]] uint32_t scan_u32_noted(const char *text, const char **end,
                                                      int base, diag *d) noexcept;
[[gnu::visibility("hidden")]] int32_t scan_s32_noted(const char *text, const char **end,
                                                     int base, diag *d) noexcept;
[[gnu::visibility("hidden")]] uint64_t scan_u64_noted(const char *text, const char **end,
                                                      int base, diag *d) noexcept;

// The readers' form: with a null d (the exported path, where d is a
// constant) the plain conversion, inline; otherwise the noted one, which
// gives the same value and end.
inline uint32_t scan_u32(const char *text, const char **end, int base, diag *d) noexcept {
    return d != nullptr ? scan_u32_noted(text, end, base, d) : scan_u32(text, end, base);
}
inline int32_t scan_s32(const char *text, const char **end, int base, diag *d) noexcept {
    return d != nullptr ? scan_s32_noted(text, end, base, d) : scan_s32(text, end, base);
}
inline uint64_t scan_u64(const char *text, const char **end, int base, diag *d) noexcept {
    return d != nullptr ? scan_u64_noted(text, end, base, d) : scan_u64(text, end, base);
}

// read_whole_u32 for every word, its answer returned by value: a caller
// whose short numbers are read inline keeps no number or end pointer in
// memory, so its frame needs no stack guard (get_u8 and the IP protocol
// numbers take 30 to 40 % more instructions with one).
struct whole_u32 {
    uint32_t value;
    bool whole;
};
[[gnu::visibility("hidden")]] whole_u32 read_whole_u32_general(const char *text, int base) noexcept;

inline bool read_whole_u32(const char *text, int base, uint32_t *value) noexcept {
    auto s = reinterpret_cast<const unsigned char *>(text);
    uint32_t v;
    const int n = detail::short_number(s, base, &v);
    if (n == 0) {
        const whole_u32 r = read_whole_u32_general(text, base);
        if (!r.whole) return false;
        v = r.value;
    } else if (s[n] != '\0') {
        return false;
    }
    *value = v;
    return true;
}

// The same with the conversion noted in *d, when d is not null, and the
// refusal text_after when something follows the number.
inline bool read_whole_u32(const char *text, int base, uint32_t *value, diag *d) noexcept {
    if (d == nullptr) return read_whole_u32(text, base, value);
    const char *end;
    const uint32_t v = scan_u32_noted(text, &end, base, d);
    if (end == text) return false;
    if (*end != '\0') {
        d->offset = int(end - text);
        return refuse(d, refusal::text_after);
    }
    *value = v;
    return true;
}

inline bool read_whole_u32_at_most(const char *text, int base, uint32_t high,
                                   uint32_t *value) noexcept {
    uint32_t v;
    if (!read_whole_u32(text, base, &v) || v > high) return false;
    *value = v;
    return true;
}

}  // namespace kestova
