// SPDX-License-Identifier: MIT
// Copyright the kestova developers
#include <kestova.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <string>
#include <sys/socket.h>

#include "printer_sizes.h"

namespace {

// The record as bytes in memory: net most significant byte first, node.
struct bytes10 {
    uint8_t b[10];
};

// The four net bytes go in through memcpy, so net holds them in network order whatever the byte
// order of the host.
ipx_addr make(const bytes10 &v) {
    ipx_addr a{};
    std::memcpy(&a.net, v.b, 4);
    std::memcpy(a.node, v.b + 4, 6);
    return a;
}

// The inverse of make(). Tests compare these ten bytes and not whole ipx_addr objects, so padding
// in the struct cannot decide a result.
bytes10 bytes_of(const ipx_addr &a) {
    bytes10 v;
    std::memcpy(v.b, &a.net, 4);
    std::memcpy(v.b + 4, a.node, 6);
    return v;
}

// In hex the bytes are 00 00 AB CD and 00 1B 21 3C 4D 5E, which print as "0000ABCD.001B213C4D5E".
const bytes10 sample = {{0, 0, 171, 205, 0, 27, 33, 60, 77, 94}};

TEST(IpxText, PrintsEightAndTwelveUpperCaseDigits) {
    struct row {
        bytes10 v;
        const char *text;
    } rows[] = {
        {sample, "0000ABCD.001B213C4D5E"},
        {{{0}}, "00000000.000000000000"},
        {{{0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}}, "FFFFFFFF.FFFFFFFFFFFF"},
        {{{0x12, 0x34, 0x56, 0x78, 0x9a, 0xbc, 0xde, 0xf0, 0x01, 0x23}}, "12345678.9ABCDEF00123"},
    };
    for (const auto &r : rows) {
        ipx_addr a = make(r.v);
        // An exact fit: 8 net digits, the dot, 12 node digits and the NUL make 22.
        char buf[22];
        // A non-zero start value shows that success sets errno to 0 and does not just leave it as
        // it was.
        errno = EINVAL;
        ASSERT_EQ(ipx_ntop(AF_IPX, &a, buf, sizeof buf), buf);
        EXPECT_EQ(errno, 0);
        EXPECT_STREQ(buf, r.text);
    }
}

// A short net is right-aligned, so "1" gives 0, 0, 0, 1. A text without a dot leaves the node
// zero, and a colon may stand after a pair or be left out.
TEST(IpxText, ReadsTheLenientForms) {
    struct row {
        const char *text;
        bytes10 v;
    } rows[] = {
        {"ABCD.001b213c4d5e", sample},
        {"0000ABCD.001B213C4D5E", sample},
        {"abcd.00:1b:21:3c:4d:5e", sample},
        {"abcd.001b:213c:4d5e", sample},
        {"abcd.00:1b:21:3c:4d:5e:", sample},
        // What follows the sixth pair is not looked at.
        {"ABCD.001B213C4D5E77", sample},
        {"ABCD.001B213C4D5E:", sample},
        {"ABCD.001B213C4D5E.zz", sample},
        {"ABCD", {{0, 0, 0xab, 0xcd}}},
        {"", {{0}}},
        {".001B213C4D5E", {{0, 0, 0, 0, 0, 27, 33, 60, 77, 94}}},
        {"1", {{0, 0, 0, 1}}},
        {"12345678", {{0x12, 0x34, 0x56, 0x78}}},
        {"fFfFfFfF.ffFFffFFffFF", {{0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}}},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.text);
        ipx_addr a;
        // Junk in the record shows a node that is not cleared when the text has none, as in
        // "ABCD".
        std::memset(&a, 0x5a, sizeof a);
        errno = EINVAL;
        ASSERT_EQ(ipx_pton(AF_IPX, r.text, &a), 1);
        EXPECT_EQ(errno, 0);
        bytes10 got = bytes_of(a);
        EXPECT_EQ(std::memcmp(got.b, r.v.b, 10), 0);
    }
}

// The net is limited by its digit count, not its value: nine zeros are refused. A dot demands six
// full pairs, and a colon may not split a pair or be doubled. Malformed text gives 0 with errno 0,
// unlike the -1 for a wrong family.
TEST(IpxText, RefusesMalformedText) {
    const char *bad[] = {
        "123456789", "123456789.001B213C4D5E", "000000000.001B213C4D5E",
        "ABCD.", "ABCD.001B213C4D", "ABCD.0:1B213C4D5E", "ABCD.00::1B213C4D5E",
        "AB-CD", "00:1b:21:3c:4d:5e", "ABCD.001B213C4D5", "ABCD.001B213C4DG5",
        "ABCD .001B213C4D5E", " ABCD", "0xABCD.001B213C4D5E", "ABCD.:001B213C4D5E", "g",
    };
    for (const char *text : bad) {
        SCOPED_TRACE(text);
        ipx_addr a;
        errno = EINVAL;
        EXPECT_EQ(ipx_pton(AF_IPX, text, &a), 0);
        EXPECT_EQ(errno, 0);
    }
}

TEST(IpxText, WrongFamilyIsAfNoSupport) {
    for (int family : {AF_INET, AF_UNSPEC, AF_DECnet}) {
        ipx_addr a;
        std::memset(&a, 0x5a, sizeof a);
        // Here errno starts at 0, because the refusal itself must set it.
        errno = 0;
        EXPECT_EQ(ipx_pton(family, "ABCD", &a), -1);
        EXPECT_EQ(errno, EAFNOSUPPORT);
        bytes10 got = bytes_of(a);
        for (uint8_t b : got.b) EXPECT_EQ(b, 0x5a);  // not written
        ipx_addr good = make(sample);
        char buf[32] = "untouched";
        errno = 0;
        EXPECT_EQ(ipx_ntop(family, &good, buf, sizeof buf), nullptr);
        EXPECT_EQ(errno, EAFNOSUPPORT);
        EXPECT_STREQ(buf, "untouched");
    }
}

// Random records go through the printer and back through the reader. The seed is fixed, so a
// failing record comes up again on the next run.
TEST(IpxText, PrintedTextReadsBack) {
    std::mt19937 rng(7);
    for (int i = 0; i < 2000; ++i) {
        bytes10 v;
        for (auto &b : v.b) b = uint8_t(rng());
        ipx_addr a = make(v);
        char buf[22];
        ASSERT_EQ(ipx_ntop(AF_IPX, &a, buf, sizeof buf), buf);
        ASSERT_EQ(std::strlen(buf), 21u);
        ipx_addr back;
        ASSERT_EQ(ipx_pton(AF_IPX, buf, &back), 1) << buf;
        bytes10 got = bytes_of(back);
        ASSERT_EQ(std::memcmp(got.b, v.b, 10), 0) << buf;
    }
}

TEST(IpxText, ShortBuffersGetTheLeadingPartTerminated) {
    ipx_addr a = make(sample);
    // The full text has 21 characters, so 22 is the smallest size that holds it with its NUL.
    addr_test::check_every_size("0000ABCD.001B213C4D5E", ipx_ntop, AF_IPX, &a);
}

}  // namespace
