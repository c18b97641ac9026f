// The fixed-width integer parsers: one guard, one conversion of the shared
// scanner, a whole-word test, a range test, one store.
#include <kestova.h>

#include "internal/scan.h"

#include <type_traits>

namespace {

using kestova::read_whole_u32;

bool read_whole_s32(const char *text, int base, int32_t *value) noexcept {
    if (text == nullptr || *text == '\0') return false;
    const char *end;
    int32_t v = kestova::scan_s32(text, &end, base);
    if (end == text || *end != '\0') return false;
    *value = v;
    return true;
}

bool read_u32(const char *text, int base, uint32_t *value) noexcept {
    return text != nullptr && *text != '\0' && read_whole_u32(text, base, value);
}

}  // namespace

extern "C" {

int get_integer(int *out, const char *text, int base) noexcept {
    int32_t v;
    if (!read_whole_s32(text, base, &v)) return -1;
    *out = v;
    return 0;
}

int get_s16(int16_t *out, const char *text, int base) noexcept {
    int32_t v;
    if (!read_whole_s32(text, base, &v) || v < INT16_MIN || v > INT16_MAX) return -1;
    *out = int16_t(v);
    return 0;
}

int get_s8(int8_t *out, const char *text, int base) noexcept {
    int32_t v;
    if (!read_whole_s32(text, base, &v) || v < INT8_MIN || v > INT8_MAX) return -1;
    *out = int8_t(v);
    return 0;
}

int get_u32(uint32_t *out, const char *text, int base) noexcept {
    uint32_t v;
    if (!read_u32(text, base, &v)) return -1;
    *out = v;
    return 0;
}

int get_unsigned(unsigned int *out, const char *text, int base) noexcept {
    // One operation under two names: on Linux uint32_t is unsigned int.
    static_assert(std::is_same_v<unsigned int, uint32_t>);
    return get_u32(out, text, base);
}

int get_u16(uint16_t *out, const char *text, int base) noexcept {
    uint32_t v;
    if (!read_u32(text, base, &v) || v > UINT16_MAX) return -1;
    *out = uint16_t(v);
    return 0;
}

int get_u8(uint8_t *out, const char *text, int base) noexcept {
    uint32_t v;
    if (!read_u32(text, base, &v) || v > UINT8_MAX) return -1;
    *out = uint8_t(v);
    return 0;
}

int get_u64(uint64_t *out, const char *text, int base) noexcept {
    if (text == nullptr || *text == '\0') return -1;
    const char *end;
    uint64_t v = kestova::scan_u64(text, &end, base);
    // All ones is what overflow, "-1" and the number itself give alike.
    if (end == text || *end != '\0' || v == UINT64_MAX) return -1;
    *out = v;
    return 0;
}

}  // extern "C"
