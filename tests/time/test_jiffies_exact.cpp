// SPDX-License-Identifier: MIT
// Copyright the kestova developers
// get_jiffies against an exact model of its arithmetic: every quotient and
// product computed on integers and rounded to double (53 bits, ties to
// even) by hand, so the model holds whatever the floating-point unit of the
// host and the flags of this test.  The words are chosen so that many exact
// products lie within a hair of the midpoint between two doubles next to a
// whole number: arithmetic that rounds twice (x87's 64 bits, then 53) gives
// one tick less or more there.
#include <kestova.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// An unsigned integer of up to 256 bits, 32-bit limbs, least significant
// first: enough for a 53 x 53-bit product shifted by a few dozen bits.
struct wide {
    static constexpr int limbs = 8;
    uint32_t w[limbs] = {};

    static wide of(uint64_t v) {
        wide r;
        r.w[0] = uint32_t(v);
        r.w[1] = uint32_t(v >> 32);
        return r;
    }
    int bits() const {
        for (int i = limbs - 1; i >= 0; --i)
            if (w[i] != 0) return i * 32 + 32 - __builtin_clz(w[i]);
        return 0;
    }
    bool bit(int n) const { return n >= 0 && (w[n / 32] >> (n % 32) & 1) != 0; }
    bool any_below(int n) const {  // any bit below bit n set
        for (int i = 0; i < n; ++i)
            if (bit(i)) return true;
        return false;
    }
    wide shl(int n) const {
        wide r;
        int limb = n / 32, bit = n % 32;
        for (int i = limbs - 1; i >= limb; --i) {
            uint64_t v = uint64_t(w[i - limb]) << bit;
            if (bit != 0 && i - limb - 1 >= 0) v |= w[i - limb - 1] >> (32 - bit);
            r.w[i] = uint32_t(v);
        }
        return r;
    }
    wide mul(const wide &o) const {
        wide r;
        for (int i = 0; i < limbs; ++i) {
            uint64_t carry = 0;
            for (int j = 0; i + j < limbs; ++j) {
                uint64_t cur = uint64_t(w[i]) * o.w[j] + r.w[i + j] + carry;
                r.w[i + j] = uint32_t(cur);
                carry = cur >> 32;
            }
        }
        return r;
    }
    // Divides in place; returns the remainder.
    uint32_t divide(uint32_t d) {
        uint64_t rem = 0;
        for (int i = limbs - 1; i >= 0; --i) {
            uint64_t cur = rem << 32 | w[i];
            w[i] = uint32_t(cur / d);
            rem = cur % d;
        }
        return uint32_t(rem);
    }
    // The top `precision` bits rounded to nearest, ties to even, given
    // whether anything nonzero lies below this number (sticky).
    uint64_t round_top(int precision, bool sticky, int *dropped) const {
        int n = bits();
        int drop = n > precision ? n - precision : 0;
        uint64_t top = 0;
        for (int i = n - 1; i >= drop; --i) top = top << 1 | uint64_t(bit(i));
        bool half = bit(drop - 1), below = sticky || any_below(drop - 1);
        if (half && (below || (top & 1))) ++top;
        *dropped = drop;
        return top;
    }
};

// A positive double as m * 2^e with m an integer (exact, whatever the FPU).
struct parts {
    uint64_t m;
    int e;
};

parts split(double x) {
    int e;
    double f = std::frexp(x, &e);
    return {uint64_t(std::ldexp(f, 53)), e - 53};
}

// num / den * 2^e rounded to `precision` bits, as m * 2^e.
parts round_quotient(wide num, uint32_t den, int e, int precision) {
    num = num.shl(64 + 32);  // room for the quotient's bits
    e -= 64 + 32;
    bool sticky = num.divide(den) != 0;
    int dropped;
    uint64_t m = num.round_top(precision, sticky, &dropped);
    return {m, e + dropped};
}

double value(parts p) { return std::ldexp(double(p.m), p.e); }

// The smallest whole number not below m * 2^e, or -1 beyond 32 bits.
int64_t ceiling(parts p) {
    if (p.m == 0) return 0;
    if (p.e >= 0) return wide::of(p.m).bits() + p.e > 32 ? -1 : int64_t(p.m << p.e);
    if (-p.e >= 64) return 1;
    uint64_t whole = p.m >> -p.e;
    bool frac = (p.m & ((uint64_t(1) << -p.e) - 1)) != 0;
    uint64_t c = whole + frac;
    return c > 4294967295u ? -1 : int64_t(c);
}

// One word: a decimal number digits / 10^point_digits with a unit.
struct word {
    uint64_t digits;
    int point_digits;  // 0: written without a point
    int unit;          // 0 s, 1 ms, 2 us, 3 ns
    int rate;
};

constexpr const char *unit_names[] = {"s", "ms", "us", "ns"};
constexpr uint32_t unit_divisors[] = {1, 1000, 1000000, 1000000000};

std::string text_of(const word &w) {
    char buf[64];
    if (w.point_digits == 0) {
        snprintf(buf, sizeof buf, "%llu%s", (unsigned long long)w.digits, unit_names[w.unit]);
    } else {
        uint64_t scale = 1;
        for (int i = 0; i < w.point_digits; ++i) scale *= 10;
        snprintf(buf, sizeof buf, "%llu.%0*llu%s", (unsigned long long)(w.digits / scale),
                 w.point_digits, (unsigned long long)(w.digits % scale), unit_names[w.unit]);
    }
    return buf;
}

// How the arithmetic rounds: as the target does, each step to double; as
// x87 code does, the quotient and product kept in 80-bit registers (64-bit
// significands); or as x87 code that stores each step to a double, which
// rounds the product twice, to 64 bits and then to 53.
enum class rounding { target, x87_wide, x87_stored };

// The tick count of a word; -1: refused as out of range.
int64_t model(const word &w, rounding how) {
    uint32_t scale = 1;
    for (int i = 0; i < w.point_digits; ++i) scale *= 10;
    parts t = w.point_digits == 0 ? parts{w.digits, 0}
                                  : round_quotient(wide::of(w.digits), scale, 0, 53);
    int q_bits = how == rounding::x87_wide ? 64 : 53;
    parts q = round_quotient(wide::of(uint64_t(w.rate)), unit_divisors[w.unit], 0, q_bits);
    wide product = wide::of(t.m).mul(wide::of(q.m));
    parts p = round_quotient(product, 1, t.e + q.e, how == rounding::target ? 53 : 64);
    if (how == rounding::x87_stored) p = round_quotient(wide::of(p.m), 1, p.e, 53);
    return ceiling(p);
}

int64_t run(const word &w) {
    __velmarch_hz_internal = w.rate;
    unsigned int out = 0;
    int raw = -1;
    std::string text = text_of(w);
    int ret = get_jiffies(&out, text.c_str(), 10, &raw);
    __velmarch_hz_internal = 0;
    EXPECT_EQ(raw, 0) << text;
    return ret == 0 ? int64_t(out) : -1;
}

// The model itself, on values whose rounding is known.
TEST(JiffiesExactModel, RoundsAsDoublesDo) {
    const double values[] = {0.07, 0.1, 1.0 / 3.0, 17 / 1000.0, 35 / 1e9, 2.5, 1e-9};
    for (double v : values) EXPECT_EQ(value(split(v)), v);
    EXPECT_EQ(value(round_quotient(wide::of(7), 100, 0, 53)), 0.07);
    EXPECT_EQ(value(round_quotient(wide::of(1), 3, 0, 53)), 1.0 / 3.0);
    EXPECT_EQ(value(round_quotient(wide::of(17), 1000, 0, 53)), 17 / 1000.0);
    EXPECT_EQ(split(17 / 1000.0).m, round_quotient(wide::of(17), 1000, 0, 53).m);
    // 2^53 + 1 is a tie: to even, down; 2^53 + 3 goes up.
    EXPECT_EQ(round_quotient(wide::of((uint64_t(1) << 53) + 1), 1, 0, 53).m, uint64_t(1) << 52);
    EXPECT_EQ(value(round_quotient(wide::of((uint64_t(1) << 53) + 3), 1, 0, 53)),
              9007199254740996.0);
    EXPECT_EQ(ceiling({7, 0}), 7);
    EXPECT_EQ(ceiling({15, -1}), 8);
    EXPECT_EQ(ceiling({1, -80}), 1);
    EXPECT_EQ(ceiling({0, 5}), 0);
    EXPECT_EQ(ceiling({uint64_t(1) << 32, 0}), -1);
    EXPECT_EQ(ceiling({(uint64_t(1) << 33) - 1, -1}), -1);  // 4294967295.5
}

// Words whose count x87 arithmetic gets wrong, with the counts of the
// 32-bit target.
TEST(JiffiesExactModel, WordsThatX87GetsWrong) {
    const struct {
        word w;
        int64_t ticks;
        rounding wrong_by;
    } rows[] = {
        // x87 gives 51, 3 and 7.
        {{3000, 0, 1, 17}, 52, rounding::x87_wide},
        {{300000, 0, 2, 10}, 4, rounding::x87_wide},
        {{200000000, 0, 3, 35}, 8, rounding::x87_wide},
        // "891601562.5ns" and "222900390.625ns": the exact product lies a
        // hair above the midpoint between 913 and the next double; rounded
        // to 64 bits first it is that midpoint, and the tie goes to 913.
        {{8916015625, 1, 3, 1024}, 914, rounding::x87_stored},
        {{222900390625, 3, 3, 4096}, 914, rounding::x87_stored},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(text_of(r.w) + " at " + std::to_string(r.w.rate));
        EXPECT_EQ(model(r.w, rounding::target), r.ticks);
        EXPECT_EQ(model(r.w, r.wrong_by), r.ticks - 1);
        EXPECT_EQ(run(r.w), r.ticks);
    }
}

// Whole multiples of a unit that the rate turns into a whole number of
// ticks, give or take the quotient's rounding error: the products land
// next to whole numbers, some next to a midpoint.  Plus decimal words.
TEST(JiffiesExactModel, ManyWordsNearWholeTicks) {
    std::vector<word> words;
    for (int rate = 1; rate <= 400; ++rate)
        for (int unit = 1; unit < 4; ++unit)
            for (uint64_t k = 1; k <= 12 && k * unit_divisors[unit] <= 4294967295u; ++k)
                words.push_back({k * unit_divisors[unit], 0, unit, rate});
    for (int rate : {17, 100, 250, 1000, 1024, 300000007})
        for (uint64_t d = 1; d <= 1500; ++d)
            for (int unit = 0; unit < 4; ++unit)
                words.push_back({d * 7 + 3, 2 + int(d % 6), unit, rate});
    for (int rate : {1, 17, 100, 250, 300, 1000, 1024, 1000000000})
        for (uint64_t i = 0; i < 300; ++i)
            for (int unit = 0; unit < 4; ++unit)
                words.push_back({i / 7 * 100 + i % 100, 2, unit, rate});

    int wrong = 0, x87_wrong = 0;
    for (const auto &w : words) {
        int64_t expected = model(w, rounding::target);
        int64_t got = run(w);
        if (got != expected && ++wrong <= 20)
            ADD_FAILURE() << text_of(w) << " at " << w.rate << ": " << got
                          << ", the target gives " << expected;
        x87_wrong += model(w, rounding::x87_wide) != expected;
    }
    EXPECT_EQ(wrong, 0) << "of " << words.size();
    // The table holds what it claims: words that x87 arithmetic gets wrong.
    EXPECT_GE(x87_wrong, 100) << "of " << words.size();
}

}  // namespace
