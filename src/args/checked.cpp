// SPDX-License-Identifier: MIT
// Copyright the kestova developers
// The strict unsigned readers: digits alone, no white space, no sign, no
// octal guess, and a value past the width refused rather than saturated.
#include <kestova.h>

#include "internal/checked.h"
#include "internal/digits.h"

namespace kestova {

namespace {

// Why the word is no number: the first byte that is no digit, at p.
[[gnu::noinline, gnu::cold]] bool no_digits(const unsigned char *word, const unsigned char *p,
                                            diag *d) noexcept {
    d->offset = int(p - word);
    return refuse(d, *p == '+' || *p == '-' ? refusal::sign
                     : *p == '\0' && p == word ? refusal::empty
                                               : refusal::no_number);
}

[[gnu::always_inline]] inline bool strict(const char *text, int base, uint64_t high,
                                          uint64_t *value, diag *d) noexcept {
    const auto *word = reinterpret_cast<const unsigned char *>(text);
    if (base < 0 || base == 1 || base > 36) return refuse(d, refusal::bad_base, base);
    const unsigned char *p = word;
    if ((base == 16 || base == 0) && p[0] == '0' && (p[1] | 0x20) == 'x') {
        p += 2;
        base = 16;
    } else if (base == 0) {
        if (p[0] == '0' && unsigned(p[1]) - '0' < 10u) {
            d->offset = 0;
            return refuse(d, refusal::leading_zero);
        }
        base = 10;
    }
    const unsigned b = unsigned(base);
    if (digit_value[*p] >= b) return no_digits(word, p, d);
    // Up to nine digits of base 10 or less fit in 32 bits without a check.
    uint64_t v = 0;
    if (b <= 10) {
        uint32_t w = 0;
        for (int n = 0; n < 9; ++n, ++p) {
            const unsigned dv = unsigned(*p) - '0';
            if (dv >= b) break;
            w = w * b + dv;
        }
        v = w;
    }
    bool beyond = false;  // more than 64 bits
    for (unsigned dv; (dv = digit_value[*p]) < b; ++p)
        beyond |= __builtin_mul_overflow(v, uint64_t(b), &v) | __builtin_add_overflow(v, dv, &v);
    if (*p != '\0') {
        d->offset = int(p - word);
        return refuse(d, refusal::text_after);
    }
    if (beyond || v > high) {
        d->offset = -1;
        return beyond ? refuse(d, refusal::above_u64, 0, int64_t(high))
                      : refuse(d, refusal::above, int64_t(v), int64_t(high));
    }
    *value = v;
    return true;
}

// The exported readers: the value stored on success only.
template <class T>
[[gnu::always_inline]] inline int parse_unsigned(T *val, const char *word, int base,
                                                 kestova_error *err) noexcept {
    diag d;
    uint64_t v = 0;
    if (word == nullptr) {
        refuse(&d, refusal::empty);
        return refused(err, d, word, base);
    }
    if (!strict(word, base, T(~T(0)), &v, &d)) return refused(err, d, word, base);
    *val = T(v);
    accepted(err);
    return 0;
}

}  // namespace

bool read_strict(const char *word, int base, uint64_t high, uint64_t *value, diag *d) noexcept {
    return strict(word, base, high, value, d);
}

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
