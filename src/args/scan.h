// Number scanning with the C library's strtol/strtoul/strtoull syntax but a
// fixed arithmetic width.  The tools were written for a 32-bit target where
// long is 32 bits, so "4294967296" saturates and "-1" is 4294967295 there;
// calling the host's strtoul on x86_64 would give other answers.  Every
// reader in the library that follows those rules goes through here.
#pragma once

#include <array>
#include <cerrno>
#include <cstdint>

namespace kestova {

// strtol with a 32-bit long: saturates at -2147483648 and 2147483647.
[[gnu::visibility("hidden")]] int32_t scan_s32(const char *text, const char **end, int base) noexcept;

// strtoull: 64-bit unsigned arithmetic, saturating at 2^64 - 1.
[[gnu::visibility("hidden")]] uint64_t scan_u64(const char *text, const char **end, int base) noexcept;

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

inline bool is_c_space(unsigned char c) noexcept {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

namespace detail {

struct scanned {
    uint64_t magnitude;  // saturated at the limit
    const char *end;     // text when nothing was converted
    bool negative;
    bool overflow;
};

// The one scanner behind every width: the syntax of strtoul, the magnitude
// accumulated up to Limit instead of the width of long.  Inline so that the
// hot readers (dotted addresses, prefix lengths) get it without a call.
template <uint64_t Limit>
[[gnu::always_inline]] inline scanned scan(const char *text, int base) noexcept {
    if (base < 0 || base == 1 || base > 36) {
        errno = EINVAL;
        return {0, text, false, false};
    }
    auto s = reinterpret_cast<const unsigned char *>(text);
    while (is_c_space(*s)) ++s;
    bool negative = false;
    if (*s == '+' || *s == '-') {
        negative = *s == '-';
        ++s;
    }
    // "0x" counts as a prefix only when a hex digit follows; otherwise the
    // conversion takes the "0" and stops at the "x", as strtoul does.
    if ((base == 0 || base == 16) && s[0] == '0' && (s[1] | 0x20) == 'x' &&
        digit_value[s[2]] < 16) {
        s += 2;
        base = 16;
    } else if (base == 0) {
        base = s[0] == '0' ? 8 : 10;
    }
    const unsigned b = unsigned(base);
    const unsigned char *digits = s;
    uint64_t v = 0;
    bool overflow = false;
    // Each step is checked as it is made, without a division: below a
    // 32-bit limit v * 36 + 35 cannot wrap 64 bits.
    for (unsigned d; (d = digit_value[*s]) < b; ++s) {
        uint64_t next;
        bool wrapped = false;
        if constexpr (Limit <= UINT32_MAX)
            next = v * b + d;
        else
            wrapped = __builtin_mul_overflow(v, b, &next) || __builtin_add_overflow(next, d, &next);
        if (wrapped || next > Limit) {
            overflow = true;
            v = Limit;
            while (digit_value[*s] < b) ++s;
            break;
        }
        v = next;
    }
    if (s == digits) return {0, text, false, false};  // no digit: nothing converted
    if (overflow) errno = ERANGE;
    return {v, reinterpret_cast<const char *>(s), negative, overflow};
}

}  // namespace detail

// strtoul with a 32-bit unsigned long: leading white space (C locale), an
// optional sign, "0x"/"0X" in base 16 or 0, octal after "0" in base 0.  A
// magnitude above 4294967295 gives 4294967295 whatever the sign (errno is
// set to ERANGE, as the C library does); otherwise "-" negates modulo 2^32.
// *end is the first byte not taken, or text itself when no digit was taken
// (also for a base outside 0 and 2..36, which sets errno to EINVAL).
[[gnu::always_inline]] inline uint32_t scan_u32(const char *text, const char **end, int base) noexcept {
    const detail::scanned r = detail::scan<UINT32_MAX>(text, base);
    *end = r.end;
    if (r.overflow) return UINT32_MAX;
    const uint32_t v = uint32_t(r.magnitude);
    return r.negative ? uint32_t(0u - v) : v;
}

// The whole of text (not null, not empty) is one number in base.
inline bool read_whole_u32(const char *text, int base, uint32_t *value) noexcept {
    const char *end;
    const uint32_t v = scan_u32(text, &end, base);
    if (end == text || *end != '\0') return false;
    *value = v;
    return true;
}

}  // namespace kestova
