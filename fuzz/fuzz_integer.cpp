// SPDX-License-Identifier: MIT
// Copyright the kestova developers
// The integer parsers against the host's strtoul, strtol and strtoull.
//
// The host's long is 64 bits wide; the parsers behave as with a 32-bit
// long.  Where the magnitude fits in 32 bits the two agree bit for bit,
// and where it does not the 32-bit parsers saturate, so the expected
// result can be derived from the host's one for every word.  Every parser
// runs on the word in every base, the ones outside the contract included.
#include <kestova.h>

#include "fuzz_support.h"

#include <climits>
#include <cstdlib>

namespace {

// What a C library with a 32-bit unsigned long returns for text.
struct expected {
    bool whole;   // at least one digit, and the number ends the text
    uint32_t u32; // strtoul
    int32_t s32;  // strtol
    bool u64_ok;  // strtoull gives something other than all ones
    uint64_t u64;
};

expected host(const char *text, int base) {
    expected e{};
    const char *stop;
    e.u32 = kestova_fuzz::strtoul32(text, &stop, base);
    e.whole = *text != '\0' && stop != text && *stop == '\0';

    char *end;
    long s = strtol(text, &end, base);
    e.s32 = s < INT32_MIN ? INT32_MIN : s > INT32_MAX ? INT32_MAX : int32_t(s);

    unsigned long long u = strtoull(text, &end, base);
    e.u64 = u;
    e.u64_ok = u != ULLONG_MAX;
    return e;
}

// Runs one parser with a sentinel in *out; checks the result and that a
// failure left the sentinel.
template <class T, class F>
void check(F parse, const char *text, int base, bool ok, T value) {
    const T sentinel = T(0x5a5a5a5a5a5a5a5aull);
    T out = sentinel;
    int ret = parse(&out, text, base);
    FUZZ_CHECK(ret == (ok ? 0 : -1));
    FUZZ_CHECK(out == (ok ? value : sentinel));
}

void all_parsers(const char *text, int base) {
    bool contract = base == 0 || (base >= 2 && base <= 36);
    expected e{};
    if (contract) e = host(text, base);
    bool w = contract && e.whole;

    check<uint32_t>(get_u32, text, base, w, e.u32);
    check<unsigned int>(get_unsigned, text, base, w, e.u32);
    check<uint16_t>(get_u16, text, base, w && e.u32 <= UINT16_MAX, uint16_t(e.u32));
    check<uint8_t>(get_u8, text, base, w && e.u32 <= UINT8_MAX, uint8_t(e.u32));
    check<int>(get_integer, text, base, w, e.s32);
    check<int16_t>(get_s16, text, base, w && e.s32 >= INT16_MIN && e.s32 <= INT16_MAX,
                   int16_t(e.s32));
    check<int8_t>(get_s8, text, base, w && e.s32 >= INT8_MIN && e.s32 <= INT8_MAX,
                  int8_t(e.s32));
    check<uint64_t>(get_u64, text, base, w && e.u64_ok, e.u64);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    kestova_fuzz::heap_text text(data, size);
    for (int base = -1; base <= 37; ++base) all_parsers(text.data(), base);
    all_parsers(text.data(), INT_MIN);
    all_parsers(text.data(), INT_MAX);
    return 0;
}
