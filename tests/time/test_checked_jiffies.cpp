// SPDX-License-Identifier: MIT
// Copyright the kestova developers
// kestova_parse_jiffies: get_jiffies' readings, and the reason of a value
// without a 32-bit tick count given with the clock rate in force.
#include <kestova.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// One row of the table: a word and base parsed at a given clock rate, with either the expected
// tick count and raw flag or the expected error code and part of its text. The test gives every
// row to both kestova_parse_jiffies and get_jiffies.
struct time_case {
    int rate;
    const char *word;
    int base;
    int code;            // 0: accepted
    unsigned ticks;      // accepted
    int raw;             // accepted
    const char *text;    // refused: a part of the reason
};

TEST(CheckedJiffies, Table) {
    // At rate 100 a tick lasts 10 ms, so 15ms is 1.5 ticks and is rounded up to 2. At rate
    // 1000000000, 4s gives 4000000000 ticks, which still fits in 32 bits, while 5s gives
    // 5000000000, above the limit of 4294967295. A bare number is taken as ticks and sets raw.
    const std::vector<time_case> cases = {
        {100, "5", 0, 0, 5, 1, nullptr},
        {100, "1s", 0, 0, 100, 0, nullptr},
        {100, "1.5s", 0, 0, 150, 0, nullptr},
        {100, "15ms", 0, 0, 2, 0, nullptr},
        {100, "0x10", 0, 0, 16, 1, nullptr},
        {1000000000, "4s", 0, 0, 4000000000u, 0, nullptr},
        {1000000000, "5s", 0, KESTOVA_E_RANGE, 0, 0, "more ticks than 4294967295 at the clock rate 1000000000"},
        {1000000000, "5000000000.0", 0, KESTOVA_E_RANGE, 0, 0, "more ticks than 4294967295"},
        {100, "1xyz", 0, KESTOVA_E_SYNTAX, 0, 0, "unknown unit \"xyz\""},
        {100, "-1.5s", 0, KESTOVA_E_RANGE, 0, 0, "negative"},
        {100, "s", 0, KESTOVA_E_SYNTAX, 0, 0, "no number"},
        {100, "5", 99, KESTOVA_E_INVALID, 0, 0, "base 99"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string("\"") + c.word + "\" at " + std::to_string(c.rate));
        // Stored directly, so that the row's rate is in force and not the machine's.
        __velmarch_hz_internal = c.rate;
        // No accepted row expects 77 for either output, so a value left unwritten shows up, and a
        // refused row can check that nothing was stored.
        unsigned ticks = 77;
        int raw = 77;
        kestova_error e;
        const int r = kestova_parse_jiffies(&ticks, c.word, c.base, &raw, &e);
        unsigned plain_ticks = 77;
        int plain_raw = 77;
        const int plain = get_jiffies(&plain_ticks, c.word, c.base, &plain_raw);
        // Both functions must agree on accepting or refusing the word; only the checked one also
        // gives a reason.
        EXPECT_EQ(r, plain);
        if (c.code == 0) {
            ASSERT_EQ(r, 0) << e.text;
            EXPECT_EQ(e.code, 0);
            EXPECT_EQ(ticks, c.ticks);
            EXPECT_EQ(raw, c.raw);
            EXPECT_EQ(ticks, plain_ticks);
            EXPECT_EQ(raw, plain_raw);
        } else {
            // The return value is -1 for every refusal; the kind of error is found only in e.code.
            EXPECT_EQ(r, -1);
            EXPECT_EQ(e.code, c.code) << e.text;
            // Rows that are accepted have a null text, so this search belongs in the refused
            // branch only.
            EXPECT_NE(std::strstr(e.text, c.text), nullptr) << e.text;
            EXPECT_EQ(ticks, 77u);
            EXPECT_EQ(raw, 77);
        }
        unsigned t = 0;
        // The raw flag and the error are optional: passing null for both must not change the
        // outcome.
        EXPECT_EQ(kestova_parse_jiffies(&t, c.word, c.base, nullptr, nullptr), r);
    }
}

}  // namespace
