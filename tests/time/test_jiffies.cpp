// SPDX-License-Identifier: MIT
// Copyright the kestova developers
#include <kestova.h>

#include "child.h"
#include "clock_env.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

using namespace clock_test;

// In decimal this is 3735928559, the form in which it appears in the strings that show prints.
constexpr unsigned int out_unset = 0xdeadbeef;
// Any value but 0 and 1 would do, as these are the two that get_jiffies writes.
constexpr int raw_unset = 77;

struct row {
    const char *text;
    int base;
    int ret;
    unsigned int out;  // out_unset: not written
    int raw;           // raw_unset: not written
};

// Each row at the given rate, stored beforehand as a tool may do.
void check(int rate, std::initializer_list<row> rows) {
    for (const auto &r : rows) {
        SCOPED_TRACE(::testing::Message() << "rate " << rate << ", \"" << r.text << "\", base "
                                          << r.base);
        // A rate other than 0 keeps the lookup from running, so these tables do not depend on the
        // environment or on the host's files.
        __velmarch_hz_internal = rate;
        unsigned int out = out_unset;
        int raw = raw_unset;
        EXPECT_EQ(get_jiffies(&out, r.text, r.base, &raw), r.ret);
        EXPECT_EQ(out, r.out);
        EXPECT_EQ(raw, r.raw);
        EXPECT_EQ(__velmarch_hz_internal, rate) << "a stored rate is kept";
    }
    // Without this the last rate would stay for the tests that follow in the same process.
    __velmarch_hz_internal = 0;
}

constexpr unsigned int X = out_unset;
constexpr int R = raw_unset;

TEST(Jiffies, CountsAndUnits) {
    // A bare number leaves raw at 1, and a unit sets it to 0, even "j", which does not scale.
    // Parts of a tick round up: at rate 100 "15ms" is 1.5 ticks and gives 2, and "1ns" still gives
    // 1.
    check(100, {
        {"5", 0, 0, 5, 1},
        {"5j", 0, 0, 5, 0},
        {"5HZ", 0, 0, 5, 0},
        {"5Jiffies", 0, 0, 5, 0},
        {"2.5", 0, 0, 3, 1},
        {"0.5", 0, 0, 1, 1},
        {".5", 0, 0, 1, 1},
        {"5.", 0, 0, 5, 1},
        {"0", 0, 0, 0, 1},
        {"0.0", 0, 0, 0, 1},
        {"-0.0", 0, 0, 0, 1},
        {"-0.0s", 0, 0, 0, 0},
        {"1.5s", 0, 0, 150, 0},
        {"1.5SEC", 0, 0, 150, 0},
        {"1.5secs", 0, 0, 150, 0},
        {"+1.5sEcS", 0, 0, 150, 0},
        {"1ms", 0, 0, 1, 0},
        {"10ms", 0, 0, 1, 0},
        {"15ms", 0, 0, 2, 0},
        {"20MSEC", 0, 0, 2, 0},
        {"21msecs", 0, 0, 3, 0},
        {"1us", 0, 0, 1, 0},
        {"1ns", 0, 0, 1, 0},
        {"10000000nsec", 0, 0, 1, 0},
        {"10000001NSECS", 0, 0, 2, 0},
        {"20000Usec", 0, 0, 2, 0},
        {"0ns", 0, 0, 0, 0},
        {" 5", 0, 0, 5, 1},
        {"0x1.8p1s", 0, 0, 300, 0},  // a hexadecimal decimal word: 3 seconds
        {"2.5j", 0, 0, 3, 0},
    });
}

// The product is rounded to a double before it is rounded up (many more
// words against an exact model: test_jiffies_exact.cpp).
TEST(Jiffies, OrderOfOperations) {
    check(100, {
        {"0.07s", 0, 0, 8, 0},  // 0.07 * 100 is 7.000000000000001
        {"70ms", 0, 0, 7, 0},   // 70 * (100 / 1000.0) is exactly 7
        {"0.29s", 0, 0, 29, 0}, // 0.29 * 100 is 28.999999999999996
        // The product below half the least subnormal double is 0, and
        // 0 ticks; one above it is 1.
        {"1.0e-320ns", 0, 0, 0, 0},
        {"1.0e-320s", 0, 0, 1, 0},
    });
    check(17, {{"3000ms", 0, 0, 52, 0}});
    check(1000, {{"1ms", 0, 0, 1, 0}, {"0.001s", 0, 0, 1, 0}, {"1s", 0, 0, 1000, 0}});
    check(250, {{"3us", 0, 0, 1, 0}, {"4000us", 0, 0, 1, 0}, {"4001us", 0, 0, 2, 0}});
}

TEST(Jiffies, Failures) {
    // raw shows how far the reading came. It stays untouched when no number was found or the
    // decimal is negative, and is 0 when a number was read but the text after it is no known unit.
    // A blank belongs to the unit, so "5 ms" fails on " ms".
    check(100, {
        {"-0.5", 0, -1, X, R},
        {"-1.5s", 0, -1, X, R},
        {"-.5", 0, -1, X, R},
        {"5 ms", 0, -1, X, 0},
        {"5m", 0, -1, X, 0},
        {"5msx", 0, -1, X, 0},
        {"5 ", 0, -1, X, 0},
        {"5jiffiesx", 0, -1, X, 0},
        {"5jiffie", 0, -1, X, 0},
        {"5sec\n", 0, -1, X, 0},
        {"5\xc5\x9b", 0, -1, X, 0},
        {"1.5.s", 0, -1, X, 0},
        {"ms", 0, -1, X, R},
        {"", 0, -1, X, R},
        {".", 0, -1, X, R},
        {"-", 0, -1, X, R},
        {" ", 0, -1, X, R},
        {".s", 0, -1, X, R},
        {"1e3s", 0, -1, X, 0},  // no point: "e3s" is the unit word
        {"nan.", 0, -1, X, 0},
        {"inf.", 0, -1, X, 0},
    });
}

TEST(Jiffies, IntegerWords) {
    // Without a point the word is an unsigned integer in the given base: "-5" wraps to 4294967291,
    // "1as" in base 16 is 26 seconds or 2600 ticks, and "101s" in base 2 is 5 seconds. Base 10
    // reads only the 0 of "0x10ms" and is left with the unit "x10ms".
    check(100, {
        {"-5", 0, 0, 4294967291u, 1},
        {"-5j", 0, 0, 4294967291u, 0},
        {"0x10ms", 0, 0, 2, 0},
        {"0x10ms", 10, -1, X, 0},
        {"1as", 16, 0, 2600, 0},
        {"010", 0, 0, 8, 1},
        {"z", 36, 0, 35, 1},
        {"101s", 2, 0, 500, 0},
        {"4294967295", 0, 0, 4294967295u, 1},
        {"99999999999", 0, 0, 4294967295u, 1},
        {"-99999999999", 0, 0, 4294967295u, 1},
        {"4294967296j", 0, 0, 4294967295u, 0},
        {"1e3s", 16, 0, 0x1e3 * 100, 0},
    });
    // A base with a point in the word has no effect.
    check(100, {{"10.5", 16, 0, 11, 1}, {"1.5s", 2, 0, 150, 0}});
}

// A count that does not fit in 32 bits, infinity included, is refused;
// so is the negative value that a negative rate gives.
TEST(Jiffies, OutOfRangeIsRefused) {
    // The limit applies after rounding up: 4294967294.5 still becomes 4294967295, while
    // 4294967295.5 would become one more. In seconds at rate 100 the border lies between 42949672,
    // which gives 4294967200, and 42949673.
    check(100, {
        {"4294967295.0", 0, 0, 4294967295u, 1},
        {"4294967294.5", 0, 0, 4294967295u, 1},
        {"4294967295.5", 0, -1, X, 1},
        {"4294967296.0", 0, -1, X, 1},
        {"1.0e999", 0, -1, X, 1},
        {"1.0e999s", 0, -1, X, 0},
        {"1.0e999ns", 0, -1, X, 0},
        {"1.0e308s", 0, -1, X, 0},  // finite, the product infinite
        {"0x1.fffffffep31", 0, 0, 4294967295u, 1},
        {"0x1.0p32", 0, -1, X, 1},
        {"42949672s", 0, 0, 4294967200u, 0},
        {"42949673s", 0, -1, X, 0},
        {"4294967295j", 0, 0, 4294967295u, 0},
        {"4294967295ms", 0, 0, 429496730u, 0},
    });
    check(1000000000, {{"4.294967295s", 0, 0, 4294967295u, 0}, {"5s", 0, -1, X, 0}});
    check(2147483647, {{"2s", 0, 0, 4294967294u, 0}, {"3s", 0, -1, X, 0}});
    // A negative rate turns a positive time into a negative count, which is refused. Zero stays
    // zero and is accepted.
    check(-100, {
        {"1s", 0, -1, X, 0},
        {"1ns", 0, -1, X, 0},
        {"0s", 0, 0, 0, 0},
        {"5", 0, 0, 5, 1},  // counts of ticks are not scaled
        {"5j", 0, 0, 5, 0},
    });
    // Infinity times a negative rate is minus infinity, which must be refused by the lower bound.
    check(-2147483647 - 1, {{"1.0e999s", 0, -1, X, 0}});
}

// The rate is looked up by the first word that holds a number, once.
class JiffiesRate : public with_dir {};

std::string in_child(const env &e, const std::function<void()> &body) {
    auto r = kestova_test::run_in_child([&] {
        fresh_process(e);
        body();
    });
    EXPECT_TRUE(r.returned);
    EXPECT_EQ(r.err, "");
    return r.out;
}

// Prints one group, "text:return,out,raw,stored rate ". For example, "4:0,4,1,250 " is a success
// with 4 ticks, a bare number, and 250 stored by then.
void show(const char *text) {
    unsigned int out = out_unset;
    int raw = raw_unset;
    int ret = get_jiffies(&out, text, 0, &raw);
    printf("%s:%d,%u,%d,%d ", text, ret, out, raw, __velmarch_hz_internal);
}

TEST_F(JiffiesRate, LookedUpByTheFirstNumber) {
    // "abc" holds no number, so the stored rate is still 0 after it. The bare "4" needs no rate
    // and yet triggers the lookup.
    EXPECT_EQ(in_child({"250"}, [] { show("abc"); show("4"); }),
              "abc:-1,3735928559,77,0 4:0,4,1,250 ");
    EXPECT_EQ(in_child({"250"}, [] { show("5m"); }), "5m:-1,3735928559,0,250 ");
    // A negative decimal is refused before the lookup, unlike "5m" above, whose number is good and
    // whose unit is not.
    EXPECT_EQ(in_child({"250"}, [] { show("-1.5s"); show("1s"); }),
              "-1.5s:-1,3735928559,77,0 1s:0,250,0,250 ");
    EXPECT_EQ(in_child({"-100"}, [] { show("1s"); show("3"); }),
              "1s:-1,3735928559,0,-100 3:0,3,1,-100 ");
    // Without "HZ" the rate comes from the psched file, whatever it says.
    EXPECT_EQ(in_child({}, [] { printf("%d ", __get_hz()); show("1"); }),
              in_child({}, [] { printf("%d 1:0,1,1,%d ", __get_hz(), __get_hz()); }));
}

TEST_F(JiffiesRate, PresetRateIsUsed) {
    EXPECT_EQ(in_child({"250"},
                       [] {
                           // The stored 1000 must win over the 250 in "HZ": "1ms" would be 1 tick
                           // at either rate, but "1s" tells them apart.
                           __velmarch_hz_internal = 1000;
                           show("1ms");
                           show("1s");
                       }),
              "1ms:0,1,0,1000 1s:0,1000,0,1000 ");
}

TEST_F(JiffiesRate, LookedUpOnce) {
    std::string path = file("psched", rate_250);
    EXPECT_EQ(in_child({nullptr, path.c_str()},
                       [&] {
                           show("1s");
                           // Every source now says something else.
                           write_file(path, "1 2 f4240 3e8");
                           // "HZ" comes before the file in a lookup, so both sources now say 1000,
                           // and a second lookup would show in the results.
                           setenv("HZ", "1000", 1);
                           show("1s");
                           show("2");
                       }),
              "1s:0,250,0,250 1s:0,250,0,250 2:0,2,1,250 ");
}

}  // namespace
