// SPDX-License-Identifier: MIT
// Copyright the kestova developers
// The noted readers take the exported functions' own path: on every word
// they return the same result and write the same output, whatever they
// note on the way.  (What they note is checked through the kestova
// command, word by word.)
#include <kestova.h>

#include "internal/diag.h"

#include <gtest/gtest.h>

#include <sys/socket.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using kestova::diag;

// One pool feeds the three word-driven tests, so each reader also meets words meant for the others
// and refusals get compared as much as successes. A word added here runs through all of them.
// "63.1023" holds the largest area and node of a DECnet address, which has 6 and 10 bits for them,
// and "64.1" goes one area too far.
const std::vector<std::string> words = {
    "", "0", "7", "010", "08", "0x", "0x10", "0X1f", "-1", "+7", " 42", "42 ", "-", "+",
    "255", "256", "65535", "65536", "-32768", "-32769", "2147483647", "2147483648",
    "-2147483649", "4294967295", "4294967296", "99999999999", "18446744073709551614",
    "18446744073709551615", "18446744073709551616", "-2", "ff", "zz", "1e3",
    "10.1.2.3", "010.1.1.1", "0x0a.1", "10.1", "10", "1.2.3.256", "1.2.3.4.5", "1.2.3.4 ",
    "::1", "2001:db8::1", "2001:db8::g", "::ffff:1.2.3.4", "default", "any", "all", "defaults",
    "1.2", "63.1023", "64.1", "10.0.0.0/8", "10.1.2.3/16", "10.0.0.0/33", "10.0.0.0/255.0.255.0",
    "10.0.0.0/255.255", "10.0.0.0/", "10.0.0.0/x", "2001:db8::/129", "2001:db8::/64", "::/0",
    "default/8", "00:11:22:33:44:55", "00-11-22-33-44-55", "0:1:2", "00:zz", "00:100", "a:B:cD",
    "1::2", "fff", "1s", "1.5s", "70ms", "5 ms", "1xyz", "-1.5s", "1j", "50000000s", "3HZ",
};

TEST(NotedReaders, IntegersAsTheExportedParsers) {
    for (const auto &w : words) {
        SCOPED_TRACE("\"" + w + "\"");
        // 1, 37 and -1 are no valid bases and must fail alike on both paths. Base 36 turns words
        // such as "zz" into numbers.
        for (int base : {0, 10, 16, 8, 36, 1, 37, -1}) {
            SCOPED_TRACE(base);
            diag d;
            // Both outputs start from the same value, so the comparison below also holds the two
            // paths to the same behaviour when a word is refused and the output may stay
            // unwritten.
            int32_t s = 7, s_ref = 7;
            EXPECT_EQ(kestova::noted_signed(&s, w.c_str(), base, INT32_MIN, INT32_MAX, &d),
                      get_integer(&s_ref, w.c_str(), base));
            EXPECT_EQ(s, s_ref);
            int16_t s16_ref = 7;
            // The noted reader writes 32 bits whatever range it is given, so the narrow limits go
            // in as arguments. The values are compared only after a success.
            int32_t s16 = 7;
            int r16 = get_s16(&s16_ref, w.c_str(), base);
            EXPECT_EQ(kestova::noted_signed(&s16, w.c_str(), base, INT16_MIN, INT16_MAX, &d), r16);
            if (r16 == 0) {
                EXPECT_EQ(s16, s16_ref);
            }
            uint32_t u = 7, u_ref = 7;
            EXPECT_EQ(kestova::noted_unsigned(&u, w.c_str(), base, UINT32_MAX, &d),
                      get_u32(&u_ref, w.c_str(), base));
            EXPECT_EQ(u, u_ref);
            uint8_t u8_ref = 7;
            uint32_t u8 = 7;
            int r8 = get_u8(&u8_ref, w.c_str(), base);
            EXPECT_EQ(kestova::noted_unsigned(&u8, w.c_str(), base, UINT8_MAX, &d), r8);
            if (r8 == 0) {
                EXPECT_EQ(u8, u8_ref);
            }
            uint64_t v = 7, v_ref = 7;
            EXPECT_EQ(kestova::noted_u64(&v, w.c_str(), base, &d), get_u64(&v_ref, w.c_str(), base));
            EXPECT_EQ(v, v_ref);
        }
    }
    // A null text is refused on both paths.
    diag d;
    uint32_t u = 7;
    EXPECT_EQ(kestova::noted_unsigned(&u, nullptr, 0, UINT32_MAX, &d), -1);
    // Besides failing, a null text is recorded with the same reason that stands for an empty one.
    EXPECT_EQ(d.why, kestova::refusal::empty);
}

// Compares whole records byte by byte, including bytes that a parser did not set. Both records
// must therefore be filled with the same pattern before parsing, or leftover stack contents could
// make equal results differ.
bool same_record(const net_prefix &a, const net_prefix &b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST(NotedReaders, AddressesAndPrefixesAsTheExportedParsers) {
    for (const auto &w : words) {
        SCOPED_TRACE("\"" + w + "\"");
        for (int family : {AF_UNSPEC, AF_INET, AF_INET6, AF_DECnet}) {
            SCOPED_TRACE(family);
            net_prefix a, a_ref;
            std::memset(&a, 0x5a, sizeof a);
            std::memset(&a_ref, 0x5a, sizeof a_ref);
            diag d;
            EXPECT_EQ(kestova::noted_addr(&a, w.c_str(), family, &d),
                      get_addr_1(&a_ref, w.c_str(), family));
            EXPECT_TRUE(same_record(a, a_ref));
            // The prefix readers take writable text, so each gets its own copy and the shared word
            // stays intact. The records are not refilled first; they carry over what the address
            // readers left, which the check above has just compared.
            std::string text = w, text_ref = w;
            diag dp;
            EXPECT_EQ(kestova::noted_prefix(&a, text.data(), family, &dp),
                      get_prefix_1(&a_ref, text_ref.data(), family));
            EXPECT_TRUE(same_record(a, a_ref));
            EXPECT_EQ(text, w);  // the "/" is put back
        }
    }
}

TEST(NotedReaders, LinkLayerHexAndTimeAsTheExportedReaders) {
    // The last argument replaces an HZ already in the environment. The setting outlives this test
    // within the process.
    setenv("HZ", "100", 1);
    for (const auto &w : words) {
        SCOPED_TRACE("\"" + w + "\"");
        for (int size : {0, 2, 3, 6, 32}) {
            SCOPED_TRACE(size);
            std::string text = w, text_ref = w;
            // One byte more than the largest size, so there is at least one byte past the end in
            // every round. Comparing whole buffers reveals a write there that only one of the
            // readers makes.
            unsigned char out[33], out_ref[33];
            std::memset(out, 0x5a, sizeof out);
            std::memset(out_ref, 0x5a, sizeof out_ref);
            diag d;
            EXPECT_EQ(kestova::noted_lladdr(out, size, text.data(), &d),
                      ll_addr_a2n(out_ref, size, text_ref.data()));
            EXPECT_EQ(std::memcmp(out, out_ref, sizeof out), 0);
            EXPECT_EQ(text, text_ref);  // cut at the same places
            uint8_t hex[33], hex_ref[33];
            std::memset(hex, 0x5a, sizeof hex);
            std::memset(hex_ref, 0x5a, sizeof hex_ref);
            diag dh;
            // On success each call returns a pointer to its own buffer, so the two results can
            // agree only in being null or not.
            EXPECT_EQ(kestova::noted_hexstring(w.c_str(), hex, size, &dh) == nullptr,
                      hexstring_a2n(w.c_str(), hex_ref, size) == nullptr);
            EXPECT_EQ(std::memcmp(hex, hex_ref, sizeof hex), 0);
        }
        for (int base : {0, 10, 16}) {
            unsigned int t = 7, t_ref = 7;
            int raw = 5, raw_ref = 5;
            diag d;
            EXPECT_EQ(kestova::noted_jiffies(&t, w.c_str(), base, &raw, &d),
                      get_jiffies(&t_ref, w.c_str(), base, &raw_ref));
            EXPECT_EQ(t, t_ref);
            EXPECT_EQ(raw, raw_ref);
        }
    }
}

// The record of a time value carries its unit and the ticks as the
// conversion computed them in double precision, refused counts included,
// and the note where that product lifted a whole count above itself.
TEST(NotedReaders, TimeValuesCarryTheirUnitAndProduct) {
    using kestova::time_unit;
    // The ticks are count * rate / units per second. 0.07 * 100 comes out just above 7 and is
    // noted as lifted, while 0.29 * 100 falls just below 29 and is not. The hexadecimal constants
    // pin such last-bit differences, since the comparison is exact. 50000000s at 100 makes 5e9,
    // more than 4294967295.
    const struct {
        const char *word;
        int rate;
        time_unit unit;
        double ticks;
        bool rounded_up;
    } rows[] = {
        {"5", 100, time_unit::none, 5.0, false},
        {"2.5j", 100, time_unit::tick, 2.5, false},
        {"1.5s", 100, time_unit::sec, 150.0, false},
        {"0.07s", 100, time_unit::sec, 0x1.c000000000001p+2, true},
        {"70ms", 100, time_unit::msec, 7.0, false},
        {"3000ms", 17, time_unit::msec, 0x1.9800000000001p+5, true},
        {"0.29s", 100, time_unit::sec, 0x1.cffffffffffffp+4, false},
        {"3us", 250, time_unit::usec, 0x1.89374bc6a7efap-11, false},
        {"50000000s", 100, time_unit::sec, 5e9, false},  // refused: above 32 bits
        {"1ns", -100, time_unit::nsec, -1e-7, false},      // refused: a negative rate
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.word);
        // Sets the tick rate directly, so that each row runs at its own rate, including a negative
        // one.
        __velmarch_hz_internal = r.rate;
        unsigned int t;
        int raw;
        diag d;
        // The result is ignored and t and raw are never read, because the last two rows are
        // refused. What matters is the record, which is new for each row so that notes cannot
        // carry over.
        kestova::noted_jiffies(&t, r.word, 0, &raw, &d);
        EXPECT_EQ(d.unit, r.unit);
        EXPECT_EQ(d.ticks, r.ticks);
        EXPECT_EQ((d.notes & kestova::note_rounded_up) != 0, r.rounded_up);
    }
    // Without this, later tests in the same process would inherit the last row's rate of -100.
    __velmarch_hz_internal = 0;
}

}  // namespace
