// SPDX-License-Identifier: MIT
// Copyright the kestova developers
#include <kestova.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <sys/socket.h>

#include "printer_sizes.h"

namespace {

// The 16-bit address is the area times 1024 plus the node, stored low byte first: 1.2 is 1026, or
// 0x0402, so low is 2 and high is 4.
decnet_addr dn(uint8_t low, uint8_t high) {
    decnet_addr a{};
    a.length = 2;
    a.bytes[0] = low;
    a.bytes[1] = high;
    return a;
}

TEST(DecnetText, ReadsAreaAndNodeLeastSignificantByteFirst) {
    struct row {
        const char *text;
        uint8_t low, high;
    } rows[] = {
        {"1.2", 2, 4},
        {"63.1023", 255, 255},
        {"0.0", 0, 0},
        {"001.0002", 2, 4},
        {"0.1000", 232, 3},
        {"1.0", 0, 4},
        {"2.256", 0, 9},
        // Whatever follows the node's digits is not looked at.
        {"1.2.3", 2, 4},
        {"1.2 ", 2, 4},
        {"1.2xyz", 2, 4},
        // Leading zeros in any number, the value counts.
        {"0000000000000000000063.00000000000000000001023", 255, 255},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.text);
        decnet_addr a;
        std::memset(&a, 0x77, sizeof a);
        // A leftover error that a successful call must replace with 0.
        errno = EINVAL;
        ASSERT_EQ(dnet_pton(AF_DECnet, r.text, &a), 1);
        EXPECT_EQ(errno, 0);
        EXPECT_EQ(a.length, 2);
        EXPECT_EQ(a.bytes[0], r.low);
        EXPECT_EQ(a.bytes[1], r.high);
        for (int i = 2; i < 20; ++i) EXPECT_EQ(a.bytes[i], 0x77) << "byte " << i << " written";
    }
}

// The area ends at 63 and the node at 1023, so "64.1" and "0.1024" are one too high. The long
// numbers would pass if they were cut to a machine width: 65537 is 1 in 16 bits, 4294967297 is 1
// in 32 and 18446744073709551617 is 1 in 64. Bad text gives 0, apart from the -1 of a wrong
// family.
TEST(DecnetText, RefusesWithoutTouchingTheRecord) {
    const char *bad[] = {
        "64.1", "0.1024", "65537.1", "1.", ".5", "", " 1.2", "+1.2", "-1.2", "1,2", "1. 2",
        "1.+2", "a.b", "1", "0x1.2",
        // Digit runs of any length are refused, never wrapped into range.
        "4294967296.1", "4294967297.1", "18446744073709551617.1", "1.4294967297",
        "1.18446744073709551616", "99999999999999999999999999999999999999.0",
    };
    for (const char *text : bad) {
        SCOPED_TRACE(text);
        decnet_addr a;
        std::memset(&a, 0x5a, sizeof a);
        decnet_addr before = a;
        errno = EINVAL;
        EXPECT_EQ(dnet_pton(AF_DECnet, text, &a), 0);
        EXPECT_EQ(errno, 0);
        EXPECT_EQ(std::memcmp(&a, &before, sizeof a), 0);
    }
}

TEST(DecnetText, WrongFamilyIsAfNoSupport) {
    decnet_addr a;
    std::memset(&a, 0x5a, sizeof a);
    decnet_addr before = a;
    for (int family : {AF_INET, AF_UNSPEC, AF_INET6, AF_IPX}) {
        errno = 0;
        EXPECT_EQ(dnet_pton(family, "1.2", &a), -1);
        EXPECT_EQ(errno, EAFNOSUPPORT);
        EXPECT_EQ(std::memcmp(&a, &before, sizeof a), 0);
        char buf[16] = "untouched";
        decnet_addr good = dn(2, 4);
        // Cleared again because dnet_pton has just left EAFNOSUPPORT here, and the check after
        // dnet_ntop would pass on that old value.
        errno = 0;
        EXPECT_EQ(dnet_ntop(family, &good, buf, sizeof buf), nullptr);
        EXPECT_EQ(errno, EAFNOSUPPORT);
        EXPECT_STREQ(buf, "untouched");
    }
}

TEST(DecnetText, Prints) {
    struct row {
        uint8_t low, high;
        const char *text;
    } rows[] = {
        {2, 4, "1.2"}, {255, 255, "63.1023"}, {0, 0, "0.0"}, {0, 4, "1.0"},
        {232, 3, "0.1000"}, {10, 0, "0.10"}, {0, 40, "10.0"}, {99, 0, "0.99"},
    };
    for (const auto &r : rows) {
        decnet_addr a = dn(r.low, r.high);
        // The longest text, "63.1023", has 7 characters, so 8 bytes hold it with its NUL and
        // nothing to spare.
        char buf[8];
        errno = EINVAL;
        ASSERT_EQ(dnet_ntop(AF_DECnet, &a, buf, sizeof buf), buf);
        EXPECT_EQ(errno, 0);
        EXPECT_STREQ(buf, r.text);
    }
}

// Six bits of area and ten of node fill the 16 bits, so every value of the two bytes has a text
// and the loop can cover them all.
TEST(DecnetText, EveryPrintedAddressReadsBack) {
    for (unsigned v = 0; v < 65536; ++v) {
        decnet_addr a = dn(uint8_t(v), uint8_t(v >> 8));
        char buf[8];
        ASSERT_EQ(dnet_ntop(AF_DECnet, &a, buf, sizeof buf), buf);
        decnet_addr back{};
        ASSERT_EQ(dnet_pton(AF_DECnet, buf, &back), 1) << buf;
        ASSERT_EQ(back.bytes[0], a.bytes[0]) << buf;
        ASSERT_EQ(back.bytes[1], a.bytes[1]) << buf;
    }
}

TEST(DecnetText, OnlyTwoByteAddressesPrint) {
    // 0x0200 is the length 2 with its bytes swapped, and is refused like the others. Null with
    // errno 0 tells this refusal from a wrong family's EAFNOSUPPORT.
    for (uint16_t length : {0, 1, 3, 20, 0x0200}) {
        decnet_addr a = dn(2, 4);
        a.length = length;
        char buf[16] = "untouched";
        errno = EINVAL;
        EXPECT_EQ(dnet_ntop(AF_DECnet, &a, buf, sizeof buf), nullptr);
        EXPECT_EQ(errno, 0);
        EXPECT_STREQ(buf, "untouched");
    }
}

// The three addresses give texts of 7, 3 and 6 characters. In 3 bytes "1.2" must come out as "1."
// and its NUL; with a size of 0 the buffer is returned unwritten.
TEST(DecnetText, ShortBuffersGetTheLeadingPartTerminated) {
    for (auto a : {dn(255, 255), dn(2, 4), dn(232, 3)}) {
        char full[8];
        ASSERT_NE(dnet_ntop(AF_DECnet, &a, full, sizeof full), nullptr);
        addr_test::check_every_size(full, dnet_ntop, AF_DECnet, &a);
    }
}

}  // namespace
