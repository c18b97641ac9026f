// The address printer against the C library's inet_ntop: the same text,
// the same refusal of short buffers (null, ENOSPC, nothing written), over
// every pattern of zero and non-zero IPv6 groups and many random
// addresses.  Built with the printer's own source.
#include "addr/ntop.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <random>
#include <string>

namespace {

// Plain hex, two digits a byte, so a failure message relies on neither of the two printers under
// comparison.
std::string show(const uint8_t *a, size_t n) {
    std::string s;
    char b[4];
    for (size_t i = 0; i < n; ++i) {
        snprintf(b, sizeof b, "%02x", a[i]);
        s += b;
    }
    return s;
}

// Every buffer size from 0 to past the text, and a large one.
::testing::AssertionResult same_as_c_library(int family, const uint8_t *a) {
    const size_t n = family == AF_INET ? 4 : 16;
    for (socklen_t size = 0; size <= 48; size = size == 47 ? 64 : size + 1) {
        char want[64], got[64];
        // Both buffers start with the same filler and are compared over all 64 bytes, so a stray
        // write after the terminator, or into a buffer that was refused, counts as a difference.
        memset(want, 'W', sizeof want);
        memset(got, 'W', sizeof got);
        // A successful call need not touch errno, so it is cleared before each call and saved
        // before the other call can change it.
        errno = 0;
        const char *w = inet_ntop(family, a, want, size);
        const int werr = errno;
        errno = 0;
        const char *g = kestova::format_inet(family, a, got, size);
        const int gerr = errno;
        if ((w == nullptr) != (g == nullptr) || werr != gerr || memcmp(want, got, sizeof want) != 0 ||
            (g != nullptr && g != got))
            return ::testing::AssertionFailure()
                   << "address " << show(a, n) << " size " << size << ": C library "
                   << (w ? want : "(null)") << " errno " << werr << ", printer "
                   << (g ? got : "(null)") << " errno " << gerr;
    }
    return ::testing::AssertionSuccess();
}

TEST(AddressPrinterAgainstCLibrary, EveryZeroGroupPattern) {
    std::mt19937 rng(6);
    // Bit g of the pattern makes group g non-zero, so the 256 patterns place zero runs of every
    // length at every position: 0x81 leaves groups 1 to 6 zero.
    for (unsigned pattern = 0; pattern < 256; ++pattern) {
        for (int variant = 0; variant < 24; ++variant) {
            uint8_t a[16];
            for (int g = 0; g < 8; ++g) {
                unsigned w = 0;
                if (pattern & (1u << g)) {
                    // Each kind yields at least 1, or the group would drop out of its pattern.
                    // Between them they give hex texts of one to four digits.
                    switch (variant % 4) {
                    case 0: w = 1 + rng() % 0xffff; break;
                    case 1: w = 0xffff; break;
                    case 2: w = 1u << (rng() % 16); break;
                    default: w = 1 + rng() % 0xff; break;
                    }
                }
                a[2 * g] = uint8_t(w >> 8);
                a[2 * g + 1] = uint8_t(w);
            }
            ASSERT_TRUE(same_as_c_library(AF_INET6, a));
        }
    }
}

TEST(AddressPrinterAgainstCLibrary, EmbeddedIpv4Forms) {
    std::mt19937 rng(4);
    for (int i = 0; i < 4000; ++i) {
        uint8_t a[16] = {};
        // ::a.b.c.d, ::ffff:a.b.c.d and their near misses.
        switch (i % 5) {
        // Case 0 keeps the first twelve bytes zero and case 1 is the mapped form. The others spoil
        // one group: fffe for ffff, a 1 before the ffff, or a 1 in place of it.
        case 0: break;
        case 1: a[10] = a[11] = 0xff; break;
        case 2: a[10] = 0xff; a[11] = 0xfe; break;
        case 3: a[8] = 0; a[9] = 1; a[10] = a[11] = 0xff; break;
        default: a[11] = 1; break;
        }
        // Extra zero bytes let the zero run reach into the last two groups.
        for (int k = 12; k < 16; ++k) a[k] = rng() % 4 == 0 ? 0 : uint8_t(rng());
        ASSERT_TRUE(same_as_c_library(AF_INET6, a));
    }
}

TEST(AddressPrinterAgainstCLibrary, RandomAddresses) {
    std::mt19937 rng(46);
    for (int i = 0; i < 20000; ++i) {
        uint8_t a[16];
        for (auto &b : a) b = uint8_t(rng());
        // Many addresses have zero bytes and groups.
        for (auto &b : a)
            if (rng() % 3 == 0) b = 0;
        ASSERT_TRUE(same_as_c_library(AF_INET6, a));
        ASSERT_TRUE(same_as_c_library(AF_INET, a));
    }
}

TEST(AddressPrinterAgainstCLibrary, EveryIpv4ByteValue) {
    for (unsigned v = 0; v < 256; ++v) {
        // The products wrap modulo 256, so v = 37 gives 259, stored as 3. As 7 is odd, the last
        // byte still takes every value once.
        const uint8_t a[4] = {uint8_t(v), uint8_t(255 - v), uint8_t(v / 2), uint8_t(v * 7)};
        ASSERT_TRUE(same_as_c_library(AF_INET, a));
    }
}

TEST(AddressPrinterAgainstCLibrary, OtherFamiliesAreRefused) {
    const uint8_t a[16] = {1, 2, 3, 4};
    char buf[64] = "untouched";
    for (int family : {AF_UNSPEC, AF_PACKET, AF_IPX, 99}) {
        errno = 0;
        EXPECT_EQ(kestova::format_inet(family, a, buf, sizeof buf), nullptr) << family;
        EXPECT_EQ(errno, EAFNOSUPPORT) << family;
        EXPECT_STREQ(buf, "untouched");
    }
}

}  // namespace
