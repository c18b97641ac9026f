/*
 * Converts text to saturating signed 32-bit or wrapping unsigned 64-bit values, using one scan
 * that reports magnitude, sign and overflow separately.
 */
#include "args/scan.h"

namespace kestova {

int32_t scan_s32(const char *text, const char **end, int base) noexcept {
    detail::scanned r = detail::scan<UINT32_MAX>(text, base);
    *end = r.end;
    if (r.negative) {
        if (r.overflow || r.magnitude > 0x80000000u) {
            errno = ERANGE;
            return INT32_MIN;
        }
        // Negated in 64 bits, since the magnitude of -2147483648 does not fit int32_t.
        return int32_t(-int64_t(r.magnitude));
    }
    if (r.overflow || r.magnitude > INT32_MAX) {
        errno = ERANGE;
        return INT32_MAX;
    }
    return int32_t(r.magnitude);
}

uint64_t scan_u64(const char *text, const char **end, int base) noexcept {
    detail::scanned r = detail::scan<UINT64_MAX>(text, base);
    *end = r.end;
    if (r.overflow) return UINT64_MAX;
    // Unsigned negation wraps: "-1" gives 2^64 - 1.
    return r.negative ? 0 - r.magnitude : r.magnitude;
}

}  // namespace kestova
