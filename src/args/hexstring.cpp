// Colon-separated hexadecimal byte strings, both directions.
#include <kestova.h>

#include "internal/text.h"

extern "C" {

uint8_t *hexstring_a2n(const char *text, uint8_t *out, int out_len) noexcept {
    auto s = reinterpret_cast<const unsigned char *>(text);
    int stored = 0;
    for (;;) {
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
            unsigned d = kestova::digit_value[*s];
            if (d >= 16) return nullptr;
            value = value * 16 + d;
            if (value > 255) return nullptr;
        }
        if (stored < out_len) out[stored++] = uint8_t(value);
        if (*s == '\0') break;
        ++s;
    }
    for (int i = stored; i < out_len; ++i) out[i] = 0;
    return out;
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
