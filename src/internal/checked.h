/* SPDX-License-Identifier: MIT */
/* Copyright the kestova developers */
// What the checked readers share: their error record filled from the
// diagnostic record, and the strict number reading.
#pragma once

#include <kestova.h>

#include "internal/diag.h"
#include "internal/digits.h"

#include <cstdint>

namespace kestova {

// The name of an address family as the readers' reasons and the kestova
// command give it ("inet", "inet6", ...; "" for a number without one).
[[gnu::visibility("hidden")]] const char *family_name(int64_t family) noexcept;

// The KESTOVA_E_* code of a refusal.
[[gnu::visibility("hidden")]] int error_code(refusal why) noexcept;

// Fills *err (not null) with d's refusal of word: its code, its offset and
// its reason in words.  base: the number base the reader was given.
[[gnu::visibility("hidden"), gnu::cold]] void fill_error(kestova_error *err, const diag &d,
                                                         const char *word, int base) noexcept;

// For "return refused(err, d, word, base)" on a refusal: fills err when a
// caller gave one, returns -1.
[[gnu::always_inline]] inline int refused(kestova_error *err, const diag &d, const char *word,
                                          int base = 0) noexcept {
    if (err != nullptr) fill_error(err, d, word, base);
    return -1;
}

// A refusal without a word read (a bad argument of the call): its record
// is made out of line, so that the caller's frame holds none.
[[gnu::visibility("hidden"), gnu::cold]] void fill_call_error(kestova_error *err, refusal why,
                                                              int64_t value,
                                                              int64_t limit) noexcept;
[[gnu::always_inline]] inline int refused(kestova_error *err, refusal why, int64_t value = 0,
                                          int64_t limit = 0) noexcept {
    if (err != nullptr) fill_call_error(err, why, value, limit);
    return -1;
}

[[gnu::always_inline]] inline void accepted(kestova_error *err) noexcept {
    if (err != nullptr) err->code = 0;
}

// What the strict reading made of a word, returned by value (in
// registers): the value, or why it was refused and where.
struct strict_number {
    uint64_t value;
    refusal why;  // none: accepted
    int offset;
};

// Why the word is no number: the first byte that is no digit, at p.
[[gnu::always_inline]] inline strict_number no_digits(const unsigned char *word,
                                                      const unsigned char *p) noexcept {
    const refusal why = *p == '+' || *p == '-'      ? refusal::sign
                        : *p == '\0' && p == word ? refusal::empty
                                                   : refusal::no_number;
    return {0, why, int(p - word)};
}

// The whole word (not null) is one unsigned number in base by the strict
// rules: digits of the base alone; in base 16 an optional "0x"; in base 0
// hex after "0x", a leading "0" before more digits refused, else decimal.
// Refused above high.
[[gnu::always_inline]] inline strict_number read_strict(const char *text, int base,
                                                        uint64_t high) noexcept {
    const auto *word = reinterpret_cast<const unsigned char *>(text);
    if (base < 0 || base == 1 || base > 36) return {uint64_t(base), refusal::bad_base, -1};
    const unsigned char *p = word;
    if ((base == 16 || base == 0) && p[0] == '0' && (p[1] | 0x20) == 'x') {
        p += 2;
        base = 16;
    } else if (base == 0) {
        if (p[0] == '0' && unsigned(p[1]) - '0' < 10u) return {0, refusal::leading_zero, 0};
        base = 10;
    }
    const unsigned b = unsigned(base);
    if (digit_value[*p] >= b) return no_digits(word, p);
    // Up to nine digits of base 10 or less fit in 32 bits without a check.
    uint64_t v = 0;
    if (b <= 10) {
        uint32_t w = 0;
        for (int n = 0; n < 9; ++n, ++p) {
            const unsigned dv = unsigned(*p) - '0';
            if (dv >= b) break;
            w = w * b + dv;
        }
        // Most words end here.
        if (*p == '\0')
            return w > high ? strict_number{w, refusal::above, -1} : strict_number{w, refusal::none, 0};
        v = w;
    }
    bool beyond = false;  // more than 64 bits
    for (unsigned dv; (dv = digit_value[*p]) < b; ++p)
        if (__builtin_mul_overflow(v, uint64_t(b), &v) || __builtin_add_overflow(v, dv, &v)) beyond = true;
    if (*p != '\0') return {0, refusal::text_after, int(p - word)};
    if (beyond) return {0, refusal::above_u64, -1};
    if (v > high) return {v, refusal::above, -1};
    return {v, refusal::none, 0};
}

// The refusal of a strict reading, as a diagnostic record.
inline diag strict_refusal(strict_number r, uint64_t high) noexcept {
    diag d;
    d.offset = r.offset;
    refuse(&d, r.why, int64_t(r.value), int64_t(high));
    return d;
}

}  // namespace kestova
