// SPDX-License-Identifier: MIT
// Copyright the kestova developers
// kestova_parse_jiffies: get_jiffies with the reason of a refusal.
#include <kestova.h>

#include "internal/checked.h"
#include "internal/diag.h"

extern "C" {

int kestova_parse_jiffies(unsigned *ticks, const char *word, int base, int *raw,
                          kestova_error *err) noexcept {
    using namespace kestova;
    if (word == nullptr) return refused(err, refusal::empty);
    unsigned t;
    int r = -1;
    if (noted_jiffies(&t, word, base, &r, nullptr) != 0) {
        if (err == nullptr) return -1;
        diag d;
        noted_jiffies(&t, word, base, &r, &d);
        return refused(err, d, word, base);
    }
    *ticks = t;
    if (raw != nullptr) *raw = r;
    accepted(err);
    return 0;
}

}  // extern "C"
