// SPDX-License-Identifier: MIT
// Copyright the kestova developers
// Colon-separated hexadecimal byte strings, both directions.
#include <kestova.h>

#include "internal/diag.h"
#include "internal/text.h"

namespace {

// hexstring_a2n; with d, the components beyond out_len (note_cut, count:
// how many there are) and the component refused (part, offset).
uint8_t *read_hex_bytes(const char *text, uint8_t *out, int out_len, kestova::diag *d) noexcept {
    using kestova::refuse;
    using kestova::refusal;
    auto s = reinterpret_cast<const unsigned char *>(text);
    int stored = 0, components = 0;
    for (;; ++components) {
        // One component: hex digits up to ':' or the end.  The value is
        // tested after every digit, so it never exceeds 255 * 16 + 15 and
        // any number of leading zeros is fine.
        unsigned value = 0;
        const unsigned hi = kestova::digit_value[s[0]];
        const unsigned lo = hi < 16 ? kestova::digit_value[s[1]] : 0xff;
        if (lo < 16 && (s[2] == ':' || s[2] == '\0')) {
            // The usual component: two digits.
            value = hi << 4 | lo;
            s += 2;
        }
        for (; *s != ':' && *s != '\0'; ++s) {
            unsigned digit = kestova::digit_value[*s];
            if (d != nullptr) {
                d->part = components;
                d->offset = int(s - reinterpret_cast<const unsigned char *>(text));
            }
            if (digit >= 16) return refuse(d, refusal::not_hex), nullptr;
            value = value * 16 + digit;
            if (value > 255) return refuse(d, refusal::part_above_255, value, 255), nullptr;
        }
        if (stored < out_len) out[stored++] = uint8_t(value);
        if (*s == '\0') break;
        ++s;
    }
    if (d != nullptr) {
        d->part = -1;
        d->offset = -1;
        d->count = components + 1;
        if (components + 1 > out_len) d->notes |= kestova::note_cut;
    }
    for (int i = stored; i < out_len; ++i) out[i] = 0;
    return out;
}

}  // namespace

uint8_t *kestova::noted_hexstring(const char *text, uint8_t *out, int out_len,
                                  diag *d) noexcept {
    return read_hex_bytes(text, out, out_len, d);
}

extern "C" {

uint8_t *hexstring_a2n(const char *text, uint8_t *out, int out_len) noexcept {
    return read_hex_bytes(text, out, out_len, nullptr);
}

char *hexstring_n2a(const uint8_t *in_bytes, int in_len, char *out, int out_size) noexcept {
    if (out_size <= 0) return out;
    // Each converted byte needs three bytes of out: two digits and either
    // the colon before the next pair or the final NUL.  Only whole pairs are
    // written and no colon ends the text.
    int n = in_len < out_size / 3 ? in_len : out_size / 3;
    char *p = out;
    for (int i = 0; i < n; ++i) {
        if (i > 0) *p++ = ':';
        p = kestova::write_hex_byte(p, in_bytes[i]);
    }
    *p = '\0';
    return out;
}

}  // extern "C"
