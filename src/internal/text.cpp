// SPDX-License-Identifier: MIT
// Copyright the kestova developers
#include "internal/text.h"

#include <cstdarg>
#include <cstdio>

namespace kestova {

// Decimals are built whole in a local array, then cut to fit by put_text; other formats go through
// vsnprintf.
char *put_decimal(char *buf, int len, int64_t value) noexcept {
    if (len <= 0) return buf;
    char text[21];
    char *p = text;
    if (value < 0) *p++ = '-';
    // Negated as unsigned because INT64_MIN's magnitude, 9223372036854775808, does not fit
    // int64_t.
    p = write_decimal(p, value < 0 ? 0 - uint64_t(value) : uint64_t(value));
    put_text(buf, len, text, size_t(p - text));
    return buf;
}

char *put_format(char *buf, int len, const char *format, ...) noexcept {
    // A negative len would become a huge size_t below.
    if (len > 0) {
        va_list ap;
        va_start(ap, format);
        vsnprintf(buf, size_t(len), format, ap);
        va_end(ap);
    }
    return buf;
}

}  // namespace kestova
