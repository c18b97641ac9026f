// SPDX-License-Identifier: MIT
// Copyright the kestova developers
// get_jiffies checked by its properties, at several clock rates (negative
// and extreme ones included) and in several bases:
//  - its results agree with an exact model: the word's number (a 32-bit
//    strtoul, or strtod for a word with a point) times the rate over the
//    unit's divisor, computed on integers without rounding, then rounded
//    up.  The conversion works in doubles, so where the exact value lies
//    within a few units in the last place of a whole number (or of the
//    ends of 0..4294967295) it may be one tick off; everywhere else it
//    must be the exact count.
//  - a word without a point and without a unit is a count of ticks, read
//    exactly as get_u32 reads it, and the tick unit "j" after it changes
//    nothing but *raw;
//  - within one unit word and at a positive rate, a larger number never
//    gives fewer ticks, and it is refused only where the smaller one is
//    refused or larger than 4294967295 ticks as well.
#include <kestova.h>

#include "fuzz_support.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <strings.h>
#include <utility>

namespace {

using kestova_fuzz::heap_text;
using u128 = unsigned __int128;

constexpr unsigned sentinel = 0x5a5a5a5au;
constexpr int no_raw = 7;

struct result {
    int ret;
    unsigned out;
    int raw;
};

result jiffies(const char *text, int base, int rate) {
    __velmarch_hz_internal = rate;
    result r{0, sentinel, no_raw};
    r.ret = get_jiffies(&r.out, text, base, &r.raw);
    FUZZ_CHECK(__velmarch_hz_internal == rate);
    FUZZ_CHECK(r.ret == 0 || r.ret == -1);
    if (r.ret == 0) {
        FUZZ_CHECK(r.raw == 0 || r.raw == 1);
    } else {
        FUZZ_CHECK(r.out == sentinel);
        FUZZ_CHECK(r.raw == no_raw || r.raw == 0 || r.raw == 1);
    }
    return r;
}

// The unit words and how many of them make a second; 0 for ticks.
struct unit_word {
    const char *word;
    uint32_t per_second;
};
constexpr unit_word units[] = {
    {"s", 1},          {"sec", 1},          {"secs", 1},          {"ms", 1000},
    {"msec", 1000},    {"msecs", 1000},     {"us", 1000000},      {"usec", 1000000},
    {"usecs", 1000000}, {"ns", 1000000000}, {"nsec", 1000000000}, {"nsecs", 1000000000},
    {"j", 0},          {"hz", 0},           {"jiffies", 0},
};

// What the model says of a word.
struct expectation {
    bool number;     // a number leads the word (else -1, *raw untouched)
    bool raw;        // no unit word follows it
    bool known;      // the unit word is one of the above (or there is none)
    bool negative;   // the exact tick count is below 0
    bool too_large;  // it is above 4294967295
    uint64_t ticks;  // otherwise: the exact count rounded up
    bool near;       // the exact count lies where doubles may round across
                     // a whole number or an end of the range
};

// value * 2^exp2 * rate / per_second exactly, value < 2^64.  The
// tolerance is 2^-48 of the value, well above the two roundings of the
// conversion, plus an absolute 2^-900 for results that underflow.
expectation exact(uint64_t value, int exp2, int64_t rate, uint32_t per_second, bool ticks_unit) {
    expectation x{true, false, true, false, false, 0, false};
    if (value == 0) return x;  // 0 ticks, also at a negative rate
    if (ticks_unit) {
        rate = 1;
        per_second = 1;
    }
    if (rate == 0) return x;
    x.negative = rate < 0;
    const u128 r = u128(rate < 0 ? -rate : rate);
    // num / den with num = value * r * 2^max(exp2, 0), den = per_second * 2^max(-exp2, 0).
    u128 num = u128(value) * r;  // < 2^96
    int shift_num = exp2 > 0 ? exp2 : 0, shift_den = exp2 < 0 ? -exp2 : 0;
    // The value is at least 2^(bits(num) - 1 + shift_num) / (per_second * 2^shift_den).
    int num_bits = 0;
    for (u128 n = num; n != 0; n >>= 1) ++num_bits;
    if (num_bits + shift_num - shift_den > 32 + 31) {  // far above 2^32 even after the divisor
        x.too_large = !x.negative;
        x.near = false;
        if (x.negative) x.ticks = 0;
        return x;
    }
    if (shift_den - num_bits > 900) {  // far below one tick: it may underflow to 0
        x.ticks = 1;
        x.near = true;
        return x;
    }
    // Bring both to at most 127 bits: drop low bits of a huge denominator
    // (they change the result by far less than the tolerance).
    num <<= shift_num;  // at most 63 bits then
    int drop = 0;
    while (shift_den > 64) {
        --shift_den;
        ++drop;
    }
    u128 den = u128(per_second) << shift_den;
    if (drop > 0) {
        // num / (den * 2^drop): shift num right, keeping a sticky low bit.
        u128 lost = drop >= 128 ? num : num & ((u128(1) << drop) - 1);
        num = drop >= 128 ? 0 : num >> drop;
        if (lost != 0) {
            num = num << 1 | 1;
            den <<= 1;
        }
    }
    const u128 q = num / den, rem = num % den;
    const u128 up = q + (rem != 0);
    // Near a whole number: the remainder (or what is left to the next
    // whole number) is within 2^-48 of the value, num / den.
    const u128 slack = num >> 48;
    x.near = rem <= slack || den - rem <= slack || num == 0;
    if (x.negative) {  // refused, whatever the rounding
        x.ticks = 0;
        x.near = false;
        return x;
    }
    if (up > 4294967295u) {
        x.too_large = true;
        // Near the top of the range: the rounded count may still fit.
        x.near = x.near || up == 4294967296u;
        return x;
    }
    x.ticks = uint64_t(up);
    return x;
}

// The word split as get_jiffies reads it, with the exact model of its count.
expectation model(const char *text, int base, int rate) {
    expectation x{};
    uint64_t value = 0;
    int exp2 = 0;
    const char *end;
    if (strchr(text, '.') != nullptr) {
        char *e;
        double t = strtod(text, &e);
        end = e;
        if (end == text) return x;
        if (!(t >= 0.0)) {  // negative (refused before anything else) or NaN
            x.number = std::isnan(t);
            x.too_large = std::isnan(t);
            if (!x.number) return x;
        } else if (std::isinf(t)) {
            x.number = true;
            x.too_large = true;
        } else {
            int e2;
            double f = std::frexp(t, &e2);
            value = uint64_t(std::ldexp(f, 53));
            exp2 = e2 - 53;
            x.number = true;
        }
        if (x.too_large) {  // NaN and infinity: never a count, whatever the unit
            x.raw = *end == '\0';
            x.known = x.raw;
            for (const auto &u : units) x.known = x.known || strcasecmp(end, u.word) == 0;
            x.near = false;
            return x;
        }
    } else {
        value = kestova_fuzz::strtoul32(text, &end, base);
        if (end == text) return x;
    }
    if (*end == '\0') {
        expectation e = exact(value, exp2, rate, 1, true);
        e.raw = true;
        return e;
    }
    for (const auto &u : units) {
        if (strcasecmp(end, u.word) != 0) continue;
        return exact(value, exp2, rate, u.per_second, u.per_second == 0);
    }
    x.number = true;
    x.known = false;
    return x;
}

void check_against_model(const char *text, int base, int rate) {
    const result r = jiffies(text, base, rate);
    const expectation x = model(text, base, rate);
    if (!x.number) {
        FUZZ_CHECK(r.ret == -1 && r.raw == no_raw);
        return;
    }
    FUZZ_CHECK(r.raw == (x.raw ? 1 : 0));
    if (!x.known || (x.negative && !x.near) || (x.too_large && !x.near)) {
        FUZZ_CHECK(r.ret == -1);
        return;
    }
    if (x.negative) {  // a tiny negative count: refused, or 0 where it underflows
        FUZZ_CHECK(r.ret == -1 || r.out == 0);
        return;
    }
    if (x.too_large) {  // just above the range: refused, or its last count
        FUZZ_CHECK(r.ret == -1 || r.out == 4294967295u);
        return;
    }
    if (!x.near) {
        FUZZ_CHECK(r.ret == 0 && r.out == x.ticks);
    } else if (r.ret == 0) {
        FUZZ_CHECK(r.out + uint64_t(1) >= x.ticks && r.out <= x.ticks + 1);
    } else {
        FUZZ_CHECK(x.ticks >= 4294967295u - 1);
    }
}

constexpr int rates[] = {1, 17, 100, 250, 1000, 1000000000, INT_MAX, -100, INT_MIN};
constexpr int bases[] = {0, 8, 10, 16, 36};

// A count of ticks, bare or with "j": the number get_u32 reads.
void check_counts(const char *text, const char *with_tick_unit) {
    for (int base : bases) {
        uint32_t ticks;
        const bool count = get_u32(&ticks, text, base) == 0;
        for (int rate : {250, -100}) {
            result r = jiffies(text, base, rate);
            FUZZ_CHECK((r.ret == 0 && r.raw == 1) == count);
            if (!count) continue;
            FUZZ_CHECK(r.out == ticks);
            if (base > 16) continue;  // above 16, "j" would be a digit
            result j = jiffies(with_tick_unit, base, rate);
            FUZZ_CHECK(j.ret == 0 && j.raw == 0 && j.out == ticks);
        }
    }
}

// Two numbers from the input, the smaller first, with one unit word at
// one positive rate: the larger never gives fewer ticks.
void check_order(const uint8_t *data, size_t size) {
    if (size < 11) return;
    uint32_t a, b;
    memcpy(&a, data, 4);
    memcpy(&b, data + 4, 4);
    if (a > b) std::swap(a, b);
    const unit_word &u = units[data[8] % std::size(units)];
    const int rate = rates[data[9] % 7];  // the positive ones
    const bool decimal = data[10] & 1;
    char small[48], large[48];
    if (decimal) {  // the same fraction after both, so the order stays
        const unsigned frac = data[10] >> 1;
        snprintf(small, sizeof small, "%u.%03u%s", a, frac, u.word);
        snprintf(large, sizeof large, "%u.%03u%s", b, frac, u.word);
    } else {
        snprintf(small, sizeof small, "%u%s", a, u.word);
        snprintf(large, sizeof large, "%u%s", b, u.word);
    }
    const result s = jiffies(small, 10, rate), l = jiffies(large, 10, rate);
    if (l.ret == 0) FUZZ_CHECK(s.ret == 0 && s.out <= l.out);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    // The rate lookup, when it happens, reads this and no file.
    setenv("HZ", "250", 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    heap_text text(data, size);
    const size_t len = strlen(text.data());
    heap_text with_j(reinterpret_cast<const uint8_t *>(text.data()), len + 1);
    with_j.data()[len] = 'j';

    for (int rate : rates)
        for (int base : bases) check_against_model(text.data(), base, rate);
    if (strchr(text.data(), '.') == nullptr) check_counts(text.data(), with_j.data());
    check_order(data, size);

    // Unknown rate: the first number looks it up, a failure may leave it.
    __velmarch_hz_internal = 0;
    int raw;
    unsigned out;
    get_jiffies(&out, text.data(), 0, &raw);
    FUZZ_CHECK(__velmarch_hz_internal == 0 || __velmarch_hz_internal == 250);
    return 0;
}
