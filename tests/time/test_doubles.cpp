// SPDX-License-Identifier: MIT
// Copyright the kestova developers
// The time values' double arithmetic on integers: the product and the
// quotients by powers of ten rounded as IEEE double arithmetic rounds them,
// whatever the floating-point unit of the host (on 32-bit x86 the x87 unit
// keeps wider intermediates: there the cases with known answers and the
// C library's strtod are the reference, elsewhere the hardware too).
#include "time/doubles.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <random>
#include <string>

#include "emulation.h"

namespace {

using namespace kestova::doubles;

std::string hex(double v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%a", v);
    return buf;
}

// The same double: the same bits, every NaN alike.
void expect_same(double got, double want, const std::string &what) {
    if (std::isnan(want)) {
        EXPECT_TRUE(std::isnan(got)) << what << ": " << hex(got);
        return;
    }
    EXPECT_EQ(bits_of(got), bits_of(want)) << what << ": " << hex(got) << ", not " << hex(want);
}

TEST(Doubles, ProductsWithKnownRoundings) {
    const struct {
        double a, b, product;
        const char *what;
    } rows[] = {
        {0x1.0000000000001p+0, 0x1.0000000000001p+0, 0x1.0000000000002p+0, "2^-104 dropped"},
        {0x1.0000000000001p+0, 0x1.8p+1, 0x1.8000000000002p+1, "a tie, up to the even one"},
        {0x1.0000000000003p+0, 0x1.8p+1, 0x1.8000000000004p+1, "a tie, down to the even one"},
        {0x1.1eb851eb851ecp-4, 0x1.9p+6, 0x1.c000000000001p+2, "0.07 * 100, just above 7"},
        {0x1.fffffffffffffp+0, 0x1.fffffffffffffp+0, 0x1.ffffffffffffep+1, "just below 4"},
        // Rounded to 64 bits first, as x87 arithmetic does, these products
        // land on the midpoint between two doubles, and then go to the
        // even one: the wrong one.
        {0x1.606040b76f84ep+0, 0x1.f0f7e912309dap+0, 0x1.5607dd893ed25p+1, "not rounded twice"},
        {0x1.2d5510e588acap+0, 0x1.4e0aadfb1b148p+0, 0x1.89318e282ffb5p+0, "not rounded twice"},
        {-0x1.8p+0, 0x1p+1, -0x1.8p+1, "one negative"},
        {-0x1.8p+0, -0x1.0000000000001p+0, 0x1.8000000000002p+0, "both negative"},
        {0x1p-1000, 0x1.8p-74, 0x0.0000000000002p-1022, "a subnormal tie, to 2^-1073"},
        {0x1p-1000, 0x1.4p-74, 0x0.0000000000001p-1022, "below a subnormal tie"},
        {0x1p-1000, 0x1p-75, 0.0, "half the least subnormal: a tie, to 0"},
        {0x1p-1000, 0x1.0000000000001p-75, 0x0.0000000000001p-1022, "just above that half"},
        {-0x1p-1000, 0x1p-80, -0.0, "far below the least subnormal"},
        {0x1.fffffffffffffp-1, 0x1p-1022, 0x1p-1022, "a tie, up to the least normal"},
        {0x1.ffffffffffffep-1, 0x1p-1022, 0x0.fffffffffffffp-1022, "a subnormal, exact"},
        {0x0.0000000000001p-1022, 0x1p+100, 0x1p-974, "a subnormal operand"},
        {0x0.fffffffffffffp-1022, 0x1.0000000000001p+0, 0x1p-1022, "a subnormal operand"},
        {0x1.fffffffffffffp+1023, 0x1p+0, 0x1.fffffffffffffp+1023, "the largest double"},
        {0x1.fffffffffffffp+511, 0x1.fffffffffffffp+511, 0x1.ffffffffffffep+1023, "below it"},
        {0x1.fffffffffffffp+1023, 0x1.0000000000001p+0, INFINITY, "overflow"},
        {0x1p+1023, 0x1p+1, INFINITY, "overflow to the power of two"},
        {-0x1p+1000, 0x1p+100, -INFINITY, "negative overflow"},
        {0.0, 5.0, 0.0, "zero"},
        {-0.0, 5.0, -0.0, "negative zero"},
        {INFINITY, -2.0, -INFINITY, "infinity"},
        {INFINITY, 0.0, NAN, "infinity times zero"},
        {NAN, 1.0, NAN, "NaN"},
    };
    for (const auto &r : rows) {
        expect_same(product(r.a, r.b), r.product, hex(r.a) + " * " + hex(r.b) + ", " + r.what);
        expect_same(product(r.b, r.a), r.product, hex(r.b) + " * " + hex(r.a) + ", " + r.what);
    }
}

// A double of random bits with its exponent within [low, high] (biased),
// subnormals and zeros at the low end.
double random_double(std::mt19937_64 &r, int low, int high) {
    const uint64_t field = uint64_t(low + int(r() % uint64_t(high - low + 1)));
    return of_bits((r() & sign_bit) | field << 52 | (r() & fraction_mask));
}

// Wherever the hardware rounds each operation to double, its products are
// the reference: pairs over the whole range, around the subnormal and
// overflow limits, and of the time values' sizes.
TEST(Doubles, ProductsAsTheHardwareRoundsThem) {
    if (FLT_EVAL_METHOD != 0) GTEST_SKIP() << "x87 arithmetic: the hardware is no reference";
    std::mt19937_64 r(33);
    const int count = kestova_test::under_emulation ? 200000 : 2000000;
    const struct {
        int low, high;
    } ranges[][2] = {
        {{0, 2046}, {0, 2046}},           // anything
        {{0, 600}, {400, 1000}},           // results about the subnormal range
        {{1500, 2046}, {1000, 1560}},      // results about the largest double
        {{1000, 1060}, {1000, 1060}},      // seconds and rates of time values
    };
    for (int i = 0; i < count; ++i) {
        const auto &range = ranges[i % std::size(ranges)];
        const double a = random_double(r, range[0].low, range[0].high);
        const double b = random_double(r, range[1].low, range[1].high);
        volatile double want = a * b;
        expect_same(product(a, b), want, hex(a) + " * " + hex(b));
        if (::testing::Test::HasFailure()) return;
    }
}

// n / 10^f as strtod reads "ne-f": the correctly rounded quotient.
double quotient_by_strtod(uint64_t n, int f) {
    char text[48];
    std::snprintf(text, sizeof text, "%llue-%d", (unsigned long long)n, f);
    return std::strtod(text, nullptr);
}

// The correction takes a guess one unit in the last place off either way
// (as x87 arithmetic may give it) to the nearest double; so does the
// quotient itself, whatever the division gave.
TEST(Doubles, QuotientsByPowersOfTen) {
    std::mt19937_64 r(1033);
    const int count = kestova_test::under_emulation ? 30000 : 300000;
    for (int i = 0; i < count; ++i) {
        const int f = 1 + int(r() % 22);
        const int digits = 1 + int(r() % 53);
        uint64_t n = r() >> (64 - digits);  // up to 2^53 - 1
        if (n == 0) n = 1;
        const double want = quotient_by_strtod(n, f);
        const std::string what = std::to_string(n) + "e-" + std::to_string(f);
        expect_same(decimal_quotient(n, f), want, what);
        for (int off : {-1, 1})
            expect_same(corrected_quotient(n, f, of_bits(bits_of(want) + uint64_t(int64_t(off)))),
                        want, what + " from one off");
        if (::testing::Test::HasFailure()) return;
    }
    // The ends: 2^53 and 10^22, the powers of two, the rates over 10^9.
    for (uint64_t n : {uint64_t(1), uint64_t(1) << 52, uint64_t(1) << 53, (uint64_t(1) << 53) - 1,
                       uint64_t(17), uint64_t(2147483648u), uint64_t(1000000000)})
        for (int f = 0; f <= 22; ++f) expect_same(decimal_quotient(n, f), quotient_by_strtod(n, f),
                                                  std::to_string(n) + "e-" + std::to_string(f));
}

// The double nearest to a quotient of integers, and its two neighbours
// that are not.
TEST(Doubles, NearestToAQuotient) {
    const struct {
        double v;
        uint64_t num, den;
        bool nearest;
    } rows[] = {
        {0.07, 7, 100, true},        {0x1.1eb851eb851edp-4, 7, 100, false},
        {3000.0, 51000, 17, true},   {0x1.7700000000001p+11, 51000, 17, false},
        {1.0, 1, 1, true},           {1.0, 2, 1, false},
        {0x1p-1074, 1, 1, false},    {2.5, 5, 2, true},
        // 2^52 + 1/2 lies halfway between 2^52 and 2^52 + 1: the even one.
        {0x1p+52, (uint64_t(1) << 53) + 1, 2, true},
        {0x1.0000000000001p+52, (uint64_t(1) << 53) + 1, 2, false},
        // Below a power of two the doubles lie twice as close: 1 - 2^-54 is
        // halfway between 1 and the double below it.
        {0x1p+0, (uint64_t(1) << 54) - 1, uint64_t(1) << 54, true},
        {0x1.fffffffffffffp-1, (uint64_t(1) << 54) - 1, uint64_t(1) << 54, false},
        {0x1.fffffffffffffp-1, (uint64_t(1) << 54) - 2, uint64_t(1) << 54, true},
    };
    for (const auto &row : rows)
        EXPECT_EQ(nearest_to(row.v, row.num, row.den), row.nearest)
            << hex(row.v) << " for " << row.num << " / " << row.den;

    std::mt19937_64 r(7);
    for (int i = 0; i < 100000; ++i) {
        const int k = int(r() % 10);
        const uint64_t num = r() % (uint64_t(1) << (1 + r() % 62));
        uint64_t den = 1;
        for (int j = 0; j < k; ++j) den *= 10;
        if (num == 0 || num > (uint64_t(1) << 53)) continue;
        const double v = decimal_quotient(num, k);
        const std::string what = std::to_string(num) + " / " + std::to_string(den);
        EXPECT_TRUE(nearest_to(v, num, den)) << what;
        EXPECT_FALSE(nearest_to(of_bits(bits_of(v) + 1), num, den)) << what;
        if (bits_of(v) > 1) {
            EXPECT_FALSE(nearest_to(of_bits(bits_of(v) - 1), num, den)) << what;
        }
        if (::testing::Test::HasFailure()) return;
    }
}

}  // namespace
