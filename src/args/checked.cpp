// SPDX-License-Identifier: MIT
// Copyright the kestova developers
// The strict unsigned readers: digits alone, no white space, no sign, no
// octal guess, and a value past the width refused rather than saturated.
#include <kestova.h>

#include "internal/checked.h"

namespace kestova {

namespace {

[[gnu::noinline, gnu::cold]] int number_refused(strict_number r, uint64_t high,
                                                const char *word, int base,
                                                kestova_error *err) noexcept {
    return refused(err, strict_refusal(r, high), word, base);
}

// The exported readers: the value stored on success only.
template <class T>
[[gnu::always_inline]] inline int parse_unsigned(T *val, const char *word, int base,
                                                 kestova_error *err) noexcept {
    constexpr uint64_t high = T(~T(0));
    if (word == nullptr) return number_refused({0, refusal::empty, -1}, high, word, base, err);
    const strict_number r = read_strict(word, base, high);
    if (r.why != refusal::none) return number_refused(r, high, word, base, err);
    *val = T(r.value);
    accepted(err);
    return 0;
}

}  // namespace

}  // namespace kestova

extern "C" {

int kestova_parse_u64(uint64_t *val, const char *word, int base, kestova_error *err) noexcept {
    return kestova::parse_unsigned(val, word, base, err);
}

int kestova_parse_u32(uint32_t *val, const char *word, int base, kestova_error *err) noexcept {
    return kestova::parse_unsigned(val, word, base, err);
}

int kestova_parse_u16(uint16_t *val, const char *word, int base, kestova_error *err) noexcept {
    return kestova::parse_unsigned(val, word, base, err);
}

int kestova_parse_u8(uint8_t *val, const char *word, int base, kestova_error *err) noexcept {
    return kestova::parse_unsigned(val, word, base, err);
}

const char *kestova_error_name(int code) noexcept {
    switch (code) {
    case 0: return "none";
    case KESTOVA_E_SYNTAX: return "syntax";
    case KESTOVA_E_RANGE: return "range";
    case KESTOVA_E_FAMILY: return "family";
    case KESTOVA_E_LENGTH: return "length";
    case KESTOVA_E_UNKNOWN_NAME: return "unknown_name";
    case KESTOVA_E_TOO_MANY_WORDS: return "too_many_words";
    case KESTOVA_E_INVALID: return "invalid";
    case KESTOVA_E_HOST_BITS: return "host_bits";
    default: return "unknown";
    }
}

}  // extern "C"
