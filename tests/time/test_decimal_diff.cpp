// SPDX-License-Identifier: MIT
// Copyright the kestova developers
// The short decimal reader of the time values against the C library's
// strtod in the C locale, bit for bit, over millions of generated words.
#include "time/decimal.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <random>
#include <string>

#include "emulation.h"

namespace {

locale_t c_locale() {
    static locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return c;
}

uint64_t bits(double v) {
    uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

// Checks one word: where the reader takes it, strtod_l ends at the same
// byte with the same double.  Returns whether the reader took it.
bool agrees(const std::string &w) {
    double got;
    const char *end;
    if (!kestova::read_short_decimal(w.c_str(), &got, &end)) return false;
    char *want_end;
    const double want = strtod_l(w.c_str(), &want_end, c_locale());
    EXPECT_EQ(bits(got), bits(want)) << "\"" << w << "\": " << got << " against " << want;
    EXPECT_EQ(end, want_end) << "\"" << w << "\"";
    return true;
}

const char *const units[] = {"", "s", "ms", "usec", "nsecs", "j", "HZ", "x", " ", "e", "E3", "e-2",
                             ".", "5"};

// Words of one to 24 digits with the point anywhere among them, leading
// zeros often, and a unit, nothing, or something strtod reads on.
TEST(ShortDecimal, SameDoubleAsStrtodOnGeneratedWords) {
    std::mt19937_64 r(1802);
    const int count = kestova_test::under_emulation ? 300000 : 3000000;
    int taken = 0;
    for (int i = 0; i < count; ++i) {
        const int digits = 1 + int(r() % (r() % 4 == 0 ? 24 : 8));
        std::string w;
        for (int k = 0; k < digits; ++k) w += char('0' + (k == 0 && r() % 3 == 0 ? 0 : r() % 10));
        w.insert(r() % (w.size() + 1), 1, '.');
        w += units[r() % std::size(units)];
        taken += agrees(w);
        if (::testing::Test::HasFailure()) return;
    }
    EXPECT_GT(taken, count / 2);  // most words take the short way
}

// Exactly at the limits: 2^53 and the numbers about it, 22 and 23 digits
// after the point, the shortest words, and the texts the reader leaves to
// strtod.
TEST(ShortDecimal, LimitsAndTheTextsLeftToStrtod) {
    const struct {
        const char *text;
        bool taken;
    } rows[] = {
        {"9007199254740992.", true},   {"9007199254740993.", false}, {"900719925474099.2", true},
        {"9007199254740.993", false},  {"0.0000000000000000000001", true},
        {"0.00000000000000000000001", false}, {"1.5", true}, {"1.", true}, {".5", true},
        {"0.", true}, {".0", true}, {".", false}, {"5", false}, {"", false}, {"-1.5", false},
        {"+1.5", false}, {" 1.5", false}, {"1.5e3", false}, {"1.5E", false}, {"0x1.8p1", false},
        {"1.2.3", true}, {"1..5", true}, {"inf.", false}, {"nan.5", false},
        {"1234567890123456789.", false}, {"0000000000000000000001.5", true},
        {"00000000000000000000000000000000000000000.5", true}, {"0.000000000000000000000", true},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(agrees(row.text), row.taken);
    }
}

// Every value of up to four digits with the point at each place: the
// values tools are given most.
TEST(ShortDecimal, EveryShortValue) {
    char w[16];
    for (int n = 0; n < 10000; ++n)
        for (int at = 0; at <= 4; ++at) {
            std::snprintf(w, sizeof w, "%04d", n);
            std::memmove(w + at + 1, w + at, std::strlen(w + at) + 1);
            w[at] = '.';
            ASSERT_TRUE(agrees(w)) << w;
        }
}

}  // namespace
