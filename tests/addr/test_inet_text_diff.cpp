// SPDX-License-Identifier: MIT
// Copyright the kestova developers
// The IPv6 reader against the C library's inet_pton and the address
// printer against its inet_ntop: the same result and bytes for every text,
// the same text and the same refusal of short buffers (null, ENOSPC,
// nothing written) for every address, over every pattern of zero and
// non-zero IPv6 groups, many random addresses and many mutated texts.
// Built with their own source.
#include "addr/inet_text.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <random>
#include <string>

namespace {

// Gives n bytes as hex digits without separators, for failure messages; b holds two digits and the
// NUL.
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
        // Both buffers start alike and are compared over all 64 bytes, so a byte that only one
        // printer writes shows up, even after the NUL or on a refusal.
        memset(want, 'W', sizeof want);
        memset(got, 'W', sizeof got);
        errno = 0;
        const char *w = inet_ntop(family, a, want, size);
        // errno is saved at once, before the second printer's run resets it.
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
    // The fixed seed gives the same addresses on each run, so a failure can be repeated.
    std::mt19937 rng(6);
    // Bit g set means group g is non-zero. Pattern 0x81, for example, leaves groups 1 to 6 zero,
    // so the 256 patterns put zero runs in every possible place, and those decide where "::" goes.
    for (unsigned pattern = 0; pattern < 256; ++pattern) {
        for (int variant = 0; variant < 24; ++variant) {
            uint8_t a[16];
            for (int g = 0; g < 8; ++g) {
                unsigned w = 0;
                if (pattern & (1u << g)) {
                    switch (variant % 4) {
                    // Each case yields a non-zero value, or the group would break the pattern: 1
                    // to 0xffff here, then all bits, a single bit, and 1 to 0xff for short groups.
                    case 0: w = 1 + rng() % 0xffff; break;
                    case 1: w = 0xffff; break;
                    case 2: w = 1u << (rng() % 16); break;
                    default: w = 1 + rng() % 0xff; break;
                    }
                }
                // Groups are stored most significant byte first, as inet_ntop expects them.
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
        // In order: six zero groups, then ffff in group 5, then fffe there, then ffff with group 4
        // set to 1, and last group 5 set to 1.
        case 0: break;
        case 1: a[10] = a[11] = 0xff; break;
        case 2: a[10] = 0xff; a[11] = 0xfe; break;
        case 3: a[8] = 0; a[9] = 1; a[10] = a[11] = 0xff; break;
        default: a[11] = 1; break;
        }
        // Extra zero bytes matter because a zero group 6 lengthens the run in front of it, from
        // six groups to seven in the first case.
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
        // The first four bytes of the same array serve as the IPv4 address.
        ASSERT_TRUE(same_as_c_library(AF_INET, a));
    }
}

TEST(AddressPrinterAgainstCLibrary, EveryIpv4ByteValue) {
    for (unsigned v = 0; v < 256; ++v) {
        // The four places run through different values at once; v * 7 is cut to a byte and, 7
        // being odd, still takes each value once.
        const uint8_t a[4] = {uint8_t(v), uint8_t(255 - v), uint8_t(v / 2), uint8_t(v * 7)};
        ASSERT_TRUE(same_as_c_library(AF_INET, a));
    }
}

TEST(AddressPrinterAgainstCLibrary, OtherFamiliesAreRefused) {
    const uint8_t a[16] = {1, 2, 3, 4};
    char buf[64] = "untouched";
    for (int family : {AF_UNSPEC, AF_PACKET, AF_IPX, 99}) {
        errno = 0;
        // The expected result is spelled out here instead of being taken from the C library.
        EXPECT_EQ(kestova::format_inet(family, a, buf, sizeof buf), nullptr) << family;
        EXPECT_EQ(errno, EAFNOSUPPORT) << family;
        EXPECT_STREQ(buf, "untouched");
    }
}

::testing::AssertionResult reads_as_c_library(const std::string &text) {
    uint8_t want[16], got[16];
    // The same fill on both sides makes the bytes left behind by a refused text part of the
    // comparison.
    memset(want, 0x5a, sizeof want);
    memset(got, 0x5a, sizeof got);
    const int w = inet_pton(AF_INET6, text.c_str(), want);
    const int g = kestova::parse_ipv6(text.c_str(), got);
    if (w == g && memcmp(want, got, sizeof want) == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "\"" << text << "\": C library " << w << " "
                                         << show(want, 16) << ", reader " << g << " "
                                         << show(got, 16);
}

// Texts near the valid ones: printed addresses, written out in full or in
// upper case, then with bytes inserted, dropped or replaced.
TEST(Ipv6ReaderAgainstCLibrary, PrintedAndMutatedTexts) {
    std::mt19937 rng(61);
    // Colons and dots are repeated to make them likelier, 4 chances in 37 each. The index below
    // uses sizeof - 1 to keep the NUL out.
    static const char bytes[] = "0123456789abcdefABCDEF::::....xg /%-+";
    for (int i = 0; i < 200000; ++i) {
        uint8_t a[16];
        for (auto &b : a) b = rng() % 3 == 0 ? 0 : uint8_t(rng());
        // A quarter of the addresses get ten zero bytes followed by ffff or 0000, the forms that
        // can print with a dotted IPv4 tail.
        if (rng() % 4 == 0) {
            memset(a, 0, 10);
            a[10] = a[11] = rng() % 2 ? 0xff : 0;
        }
        char buf[64];
        inet_ntop(AF_INET6, a, buf, sizeof buf);
        std::string t = buf;
        if (rng() % 8 == 0) {
            // Writes all eight groups without "::", so zero groups appear as plain 0.
            snprintf(buf, sizeof buf, "%x:%x:%x:%x:%x:%x:%x:%x", a[0] << 8 | a[1], a[2] << 8 | a[3],
                     a[4] << 8 | a[5], a[6] << 8 | a[7], a[8] << 8 | a[9], a[10] << 8 | a[11],
                     a[12] << 8 | a[13], a[14] << 8 | a[15]);
            t = buf;
        }
        if (rng() % 8 == 0)
            for (auto &c : t) c = char(toupper(c));
        // Makes up to three edits and stops early if the text becomes empty.
        for (int m = int(rng() % 4); m > 0 && !t.empty(); --m) {
            // The position may equal the length, which appends on an insertion; dropping and
            // replacing do nothing there.
            const size_t at = rng() % (t.size() + 1);
            const char c = bytes[rng() % (sizeof bytes - 1)];
            switch (rng() % 3) {
            case 0: t.insert(t.begin() + long(at), c); break;
            case 1: if (at < t.size()) t.erase(at, 1); break;
            default: if (at < t.size()) t[at] = c; break;
            }
        }
        ASSERT_TRUE(reads_as_c_library(t));
    }
}

TEST(Ipv6ReaderAgainstCLibrary, ShortTextsOfColonsDigitsAndDots) {
    std::mt19937 rng(16);
    // Three of the seven characters are colons, so "::", ":::" and repeated gaps come up often in
    // texts of 0 to 11 characters.
    static const char bytes[] = "0f1:.::";
    for (int i = 0; i < 200000; ++i) {
        std::string t;
        for (int n = int(rng() % 12); n > 0; --n) t += bytes[rng() % (sizeof bytes - 1)];
        ASSERT_TRUE(reads_as_c_library(t));
    }
}

// The reader takes a group's digits one by one up to the fifth: groups of
// zero to five digits in both cases, joined by runs of one to three
// colons, with and without a leading or trailing run, some with one byte
// that is no digit, colon or dot, in texts of every length up to 47.
TEST(Ipv6ReaderAgainstCLibrary, GroupsAndColonRunsOfEveryLength) {
    std::mt19937 rng(39);
    static const char digits[] = "0123456789abcdefABCDEF";
    static const char others[] = "gG/ %x\x80";
    int by_length[48] = {};
    for (int i = 0; i < 300000; ++i) {
        std::string t;
        if (rng() % 4 == 0) t.append(1 + rng() % 2, ':');
        const int groups = 1 + int(rng() % 9);
        for (int g = 0; g < groups; ++g) {
            if (g > 0) t.append(rng() % 6 == 0 ? 1 + rng() % 3 : 1, ':');
            for (int n = int(rng() % 5 == 0 ? rng() % 6 : 1 + rng() % 4); n > 0; --n)
                t += digits[rng() % (sizeof digits - 1)];
        }
        if (rng() % 6 == 0) t.append(1 + rng() % 2, ':');
        if (rng() % 10 == 0 && !t.empty()) t[rng() % t.size()] = others[rng() % (sizeof others - 1)];
        if (t.size() < 48) ++by_length[t.size()];
        ASSERT_TRUE(reads_as_c_library(t));
    }
    for (int len = 2; len <= 39; ++len) EXPECT_GT(by_length[len], 500) << len;
}

TEST(Ipv6ReaderAgainstCLibrary, EmbeddedIpv4Parts) {
    // Mixes numbers in range with ones above 255, leading zeros, empty parts and letters. The
    // modulus 16 below must match the length of this list, and 8 that of heads.
    std::mt19937 rng(4);
    static const char *const parts[] = {"0", "00", "01", "1", "9", "10", "99", "100", "255",
                                        "256", "300", "1000", "0255", "", "a", "1a"};
    // Six groups leave exactly the four bytes an IPv4 tail needs, while seven leave only two.
    static const char *const heads[] = {"::", "::ffff:", "1:2:3:4:5:6:", "1::", "1:2:3:4:5:6:7:",
                                        "::1:", "", "1:2:3:4:5::"};
    for (int i = 0; i < 100000; ++i) {
        std::string t = heads[rng() % 8];
        // Three to five parts, so tails that are too short and too long are tried beside the right
        // four.
        const int n = 3 + int(rng() % 3);
        for (int k = 0; k < n; ++k) {
            if (k > 0) t += '.';
            t += parts[rng() % 16];
        }
        if (rng() % 10 == 0) t += rng() % 2 ? ":" : ".";
        ASSERT_TRUE(reads_as_c_library(t));
    }
}

}  // namespace
