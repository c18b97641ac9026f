/* SPDX-License-Identifier: MIT */
/* Copyright the kestova developers */
// What the checked readers share: their error record filled from the
// diagnostic record, and the strict number reading.
#pragma once

#include <kestova.h>

#include "internal/diag.h"

#include <cstdint>

namespace kestova {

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

// A refusal without a word read: a bad argument of the call.
[[gnu::always_inline]] inline int refused(kestova_error *err, refusal why, int64_t value = 0,
                                          int64_t limit = 0) noexcept {
    diag d;
    refuse(&d, why, value, limit);
    return refused(err, d, nullptr);
}

[[gnu::always_inline]] inline void accepted(kestova_error *err) noexcept {
    if (err != nullptr) err->code = 0;
}

// The whole word (not null) is one unsigned number in base by the strict
// rules: digits of the base alone; in base 16 an optional "0x"; in base 0
// hex after "0x", a leading "0" before more digits refused, else decimal.
// Refused above high.  Returns whether it is, with the value in *value;
// otherwise d holds why.
[[gnu::visibility("hidden")]] bool read_strict(const char *word, int base, uint64_t high,
                                               uint64_t *value, diag *d) noexcept;

}  // namespace kestova
