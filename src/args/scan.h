// Number scanning with the C library's strtol/strtoul/strtoull syntax but a
// fixed arithmetic width.  The tools were written for a 32-bit target where
// long is 32 bits, so "4294967296" saturates and "-1" is 4294967295 there;
// calling the host's strtoul on x86_64 would give other answers.  Every
// reader in the library that follows those rules goes through here.
#pragma once

#include <array>
#include <cstdint>

namespace kestova {

// strtoul with a 32-bit unsigned long: leading white space (C locale), an
// optional sign, "0x"/"0X" in base 16 or 0, octal after "0" in base 0.  A
// magnitude above 4294967295 gives 4294967295 whatever the sign (errno is
// set to ERANGE, as the C library does); otherwise "-" negates modulo 2^32.
// *end is the first byte not taken, or text itself when no digit was taken
// (also for a base outside 0 and 2..36, which sets errno to EINVAL).
[[gnu::visibility("hidden")]] uint32_t scan_u32(const char *text, const char **end, int base) noexcept;

// strtol with a 32-bit long: saturates at -2147483648 and 2147483647.
[[gnu::visibility("hidden")]] int32_t scan_s32(const char *text, const char **end, int base) noexcept;

// strtoull: 64-bit unsigned arithmetic, saturating at 2^64 - 1.
[[gnu::visibility("hidden")]] uint64_t scan_u64(const char *text, const char **end, int base) noexcept;

// The whole of text (not null, not empty) is one number in base.
[[gnu::visibility("hidden")]] bool read_whole_u32(const char *text, int base, uint32_t *value) noexcept;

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

}  // namespace kestova
