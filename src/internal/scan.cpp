// SPDX-License-Identifier: MIT
// Copyright the kestova developers
#include "internal/scan.h"

#include <array>
#include <cerrno>

namespace kestova {

namespace {

// How many digits of base b always fit 64 bits: the largest n with
// b^n <= 2^64 - 1.
constexpr std::array<uint8_t, 37> make_safe_digits() noexcept {
    std::array<uint8_t, 37> t{};
    for (unsigned b = 2; b <= 36; ++b) {
        unsigned n = 0;
        for (uint64_t p = 1; p <= UINT64_MAX / b; p *= b) ++n;
        t[b] = uint8_t(n);
    }
    return t;
}

constexpr std::array<uint8_t, 37> safe_digits = make_safe_digits();
static_assert(safe_digits[10] == 19 && safe_digits[16] == 15 && safe_digits[36] == 12);

struct scanned {
    uint64_t magnitude;  // saturated at the limit given
    const char *end;     // text when nothing was converted
    bool negative;
    bool overflow;
    uint8_t implied;     // base 0 only: the base the number's prefix chose
    const char *digits;  // where the digits (after sign and prefix) begin
};

// The one scanner behind every width: the syntax of strtoul, the magnitude
// accumulated with a saturation limit instead of the width of long.
scanned scan(const char *text, int base, uint64_t limit) noexcept {
    scanned r{0, text, false, false, 0, text};
    if (base < 0 || base == 1 || base > 36) {
        errno = EINVAL;
        return r;
    }
    auto s = reinterpret_cast<const unsigned char *>(text);
    while (is_c_space(*s)) ++s;
    if (*s == '+' || *s == '-') {
        r.negative = *s == '-';
        ++s;
    }
    // "0x" counts as a prefix only when a hex digit follows; otherwise the
    // conversion takes the "0" and stops at the "x", as strtoul does.
    const bool implied = base == 0;
    if ((base == 0 || base == 16) && s[0] == '0' && (s[1] | 0x20) == 'x' &&
        digit_value[s[2]] < 16) {
        s += 2;
        base = 16;
    } else if (base == 0) {
        base = s[0] == '0' ? 8 : 10;
    }
    if (implied) r.implied = uint8_t(base);
    const unsigned b = unsigned(base);
    const unsigned char *digits = s;
    // The first digits cannot overflow 64 bits and need no test; that is
    // the whole of every number of a sane length.
    uint64_t v = 0;
    unsigned d;
    for (unsigned n = safe_digits[b]; n != 0 && (d = digit_value[*s]) < b; --n, ++s)
        v = v * b + d;
    if (v > limit) {
        r.overflow = true;
        v = limit;
    }
    if (digit_value[*s] < b) {
        // A longer run: go on with the saturating test on each digit.
        const uint64_t cutoff = limit / b;
        const unsigned cutlim = unsigned(limit % b);
        for (; (d = digit_value[*s]) < b; ++s) {
            if (r.overflow) continue;
            if (v > cutoff || (v == cutoff && d > cutlim)) {
                r.overflow = true;
                v = limit;
            } else {
                v = v * b + d;
            }
        }
    }
    r.digits = reinterpret_cast<const char *>(digits);
    if (s == digits) return r;  // no digit: nothing converted
    r.magnitude = v;
    r.end = reinterpret_cast<const char *>(s);
    if (r.overflow) errno = ERANGE;
    return r;
}

// What a conversion met, into *d: see scan_u32_noted.  wrapped: a "-"
// negated a nonzero magnitude of an unsigned conversion.
void note_scan(const scanned &r, const char *text, int base, bool wrapped, diag *d) noexcept {
    if (r.end == text) {
        d->offset = int(r.digits - text);
        refuse(d, base < 0 || base == 1 || base > 36 ? refusal::bad_base : refusal::no_number,
               base);
        return;
    }
    if (r.overflow) d->notes |= note_saturated;
    if (wrapped) d->notes |= note_sign_wrapped;
    // A leading "0" matters once the number reads otherwise in decimal.
    if (r.implied == 8 && r.magnitude >= 8) d->notes |= note_octal;
    if (r.implied == 16) d->notes |= note_hex;
}

uint32_t u32_of(const scanned &r) noexcept {
    if (r.overflow) return UINT32_MAX;
    uint32_t v = uint32_t(r.magnitude);
    return r.negative ? uint32_t(0u - v) : v;
}

// The signed 32-bit value, and whether it is a limit standing for more.
int32_t s32_of(const scanned &r, bool *saturated) noexcept {
    *saturated = true;
    if (r.negative) {
        if (r.overflow || r.magnitude > 0x80000000u) {
            errno = ERANGE;
            return INT32_MIN;
        }
        *saturated = false;
        return int32_t(-int64_t(r.magnitude));
    }
    if (r.overflow || r.magnitude > INT32_MAX) {
        errno = ERANGE;
        return INT32_MAX;
    }
    *saturated = false;
    return int32_t(r.magnitude);
}

uint64_t u64_of(const scanned &r) noexcept {
    if (r.overflow) return UINT64_MAX;
    return r.negative ? 0 - r.magnitude : r.magnitude;
}

bool wraps(const scanned &r) noexcept { return r.negative && !r.overflow && r.magnitude != 0; }

}  // namespace

uint32_t scan_u32_general(const char *text, const char **end, int base) noexcept {
    scanned r = scan(text, base, UINT32_MAX);
    *end = r.end;
    return u32_of(r);
}

whole_u32 read_whole_u32_general(const char *text, int base) noexcept {
    scanned r = scan(text, base, UINT32_MAX);
    return {u32_of(r), r.end != text && *r.end == '\0'};
}

int32_t scan_s32_general(const char *text, const char **end, int base) noexcept {
    scanned r = scan(text, base, UINT32_MAX);
    *end = r.end;
    bool saturated;
    return s32_of(r, &saturated);
}

uint64_t scan_u64(const char *text, const char **end, int base) noexcept {
    scanned r = scan(text, base, UINT64_MAX);
    *end = r.end;
    return u64_of(r);
}

uint32_t scan_u32_noted(const char *text, const char **end, int base, diag *d) noexcept {
    scanned r = scan(text, base, UINT32_MAX);
    *end = r.end;
    note_scan(r, text, base, wraps(r), d);
    return u32_of(r);
}

int32_t scan_s32_noted(const char *text, const char **end, int base, diag *d) noexcept {
    scanned r = scan(text, base, UINT32_MAX);
    *end = r.end;
    note_scan(r, text, base, false, d);
    bool saturated;
    const int32_t v = s32_of(r, &saturated);
    if (saturated && r.end != text) d->notes |= note_saturated;
    return v;
}

uint64_t scan_u64_noted(const char *text, const char **end, int base, diag *d) noexcept {
    scanned r = scan(text, base, UINT64_MAX);
    *end = r.end;
    note_scan(r, text, base, wraps(r), d);
    return u64_of(r);
}

}  // namespace kestova
