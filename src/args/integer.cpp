// SPDX-License-Identifier: MIT
// Copyright the kestova developers
// The fixed-width integer parsers: one guard, one conversion of the shared
// scanner, a whole-word test, a range test, one store.  Each runs with a
// diag record (the noted readers) or without one (the exported functions).
#include <kestova.h>

#include "internal/diag.h"
#include "internal/scan.h"

#include <type_traits>

namespace {

using kestova::diag;
using kestova::refuse;
using kestova::refusal;

// The whole of text is the number.  Its failures: no text, no number (the
// scanner's reason), something after the number.
template <class T>
bool read_whole(const char *text, int base, T *value, diag *d) noexcept {
    if (text == nullptr || *text == '\0') return refuse(d, refusal::empty);
    // Without a record nothing needs the end of the number: the whole-word
    // reader keeps neither it nor the number in memory (no stack guard).
    if constexpr (std::is_same_v<T, uint32_t>)
        if (d == nullptr) return kestova::read_whole_u32(text, base, value);
    const char *end;
    T v;
    if constexpr (std::is_same_v<T, int32_t>)
        v = kestova::scan_s32(text, &end, base, d);
    else if constexpr (std::is_same_v<T, uint32_t>)
        v = kestova::scan_u32(text, &end, base, d);
    else
        v = kestova::scan_u64(text, &end, base, d);
    if (end == text) return false;
    if (*end != '\0') {
        if (d != nullptr) d->offset = int(end - text);
        return refuse(d, refusal::text_after);
    }
    // "0x" says hex itself: no remark for a number on its own.
    if (d != nullptr) d->notes &= ~uint32_t(kestova::note_hex);
    *value = v;
    return true;
}

int read_signed(int32_t *out, const char *text, int base, int32_t low, int32_t high,
                diag *d) noexcept {
    int32_t v;
    if (!read_whole(text, base, &v, d)) return -1;
    if (v < low) return refuse(d, refusal::below, v, low), -1;
    if (v > high) return refuse(d, refusal::above, v, high), -1;
    *out = v;
    return 0;
}

int read_unsigned(uint32_t *out, const char *text, int base, uint32_t high, diag *d) noexcept {
    uint32_t v;
    if (!read_whole(text, base, &v, d)) return -1;
    if (v > high) return refuse(d, refusal::above, v, high), -1;
    *out = v;
    return 0;
}

int read_u64(uint64_t *out, const char *text, int base, diag *d) noexcept {
    uint64_t v;
    if (!read_whole(text, base, &v, d)) return -1;
    // All ones is what overflow, "-1" and the number itself give alike.
    if (v == UINT64_MAX) return refuse(d, refusal::all_ones), -1;
    *out = v;
    return 0;
}

}  // namespace

namespace kestova {

int noted_signed(int32_t *out, const char *text, int base, int32_t low, int32_t high,
                 diag *d) noexcept {
    return read_signed(out, text, base, low, high, d);
}

int noted_unsigned(uint32_t *out, const char *text, int base, uint32_t high, diag *d) noexcept {
    return read_unsigned(out, text, base, high, d);
}

int noted_u64(uint64_t *out, const char *text, int base, diag *d) noexcept {
    return read_u64(out, text, base, d);
}

}  // namespace kestova

extern "C" {

int get_integer(int *out, const char *text, int base) noexcept {
    int32_t v;
    if (read_signed(&v, text, base, INT32_MIN, INT32_MAX, nullptr) != 0) return -1;
    *out = v;
    return 0;
}

int get_s16(int16_t *out, const char *text, int base) noexcept {
    int32_t v;
    if (read_signed(&v, text, base, INT16_MIN, INT16_MAX, nullptr) != 0) return -1;
    *out = int16_t(v);
    return 0;
}

int get_s8(int8_t *out, const char *text, int base) noexcept {
    int32_t v;
    if (read_signed(&v, text, base, INT8_MIN, INT8_MAX, nullptr) != 0) return -1;
    *out = int8_t(v);
    return 0;
}

int get_u32(uint32_t *out, const char *text, int base) noexcept {
    return read_unsigned(out, text, base, UINT32_MAX, nullptr);
}

int get_unsigned(unsigned int *out, const char *text, int base) noexcept {
    // One operation under two names: on Linux uint32_t is unsigned int.
    static_assert(std::is_same_v<unsigned int, uint32_t>);
    return read_unsigned(out, text, base, UINT32_MAX, nullptr);
}

int get_u16(uint16_t *out, const char *text, int base) noexcept {
    uint32_t v;
    if (read_unsigned(&v, text, base, UINT16_MAX, nullptr) != 0) return -1;
    *out = uint16_t(v);
    return 0;
}

int get_u8(uint8_t *out, const char *text, int base) noexcept {
    uint32_t v;
    if (read_unsigned(&v, text, base, UINT8_MAX, nullptr) != 0) return -1;
    *out = uint8_t(v);
    return 0;
}

int get_u64(uint64_t *out, const char *text, int base) noexcept {
    return read_u64(out, text, base, nullptr);
}

}  // extern "C"
