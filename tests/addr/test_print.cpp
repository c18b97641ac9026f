// SPDX-License-Identifier: MIT
// Copyright the kestova developers
#include <kestova.h>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include "printer_sizes.h"

namespace {

// Compares address records bit by bit through inet_addr_match and prints raw addresses through
// rt_addr_n2a and format_host, checking both against tables of expected results. The matching
// tests parse text into records or set single bits in the data directly, and most ask in both
// argument orders, since the answer must not depend on which record comes first. The printing
// tests run both printers over the same rows, because the two must agree on text, return value and
// treatment of short buffers.
net_prefix record(int family, const char *text) {
    net_prefix p;
    // ASSERT_EQ needs a function returning void, so a failed parse is only recorded here, with its
    // text, and the caller carries on.
    EXPECT_EQ(get_addr_1(&p, text, family), 0) << text;
    return p;
}

// A result of 0 means the leading bits agree. A difference within the whole 32-bit words covered
// by the count gives -1, and one found only in the leftover bits gives 1. For "::1:0:0:0", bit 79
// lies in the third word: 80 bits are two words plus 16 bits, hence 1, while 96 bits cover that
// word whole, hence -1.
TEST(InetAddrMatch, LeadingBitsInAddressOrder) {
    const struct {
        const char *a, *b;
        int bits, want;
    } rows[] = {
        {"10.1.2.3", "10.1.9.9", 16, 0},
        {"10.1.2.3", "10.1.9.9", 20, 0},  // 2 = 0000 0010, 9 = 0000 1001
        {"10.1.2.3", "10.1.9.9", 21, 1},
        {"10.1.2.3", "10.1.9.9", 24, 1},
        {"10.1.2.3", "10.1.9.9", 32, -1},
        {"10.1.2.3", "10.1.9.9", 0, 0},
        {"10.1.2.3", "10.1.2.3", 32, 0},
        {"128.0.0.0", "0.0.0.0", 1, 1},
        {"128.0.0.0", "0.0.0.0", 0, 0},
        {"0.0.0.1", "0.0.0.0", 31, 0},
        {"0.0.0.1", "0.0.0.0", 32, -1},
        {"2001:db8::1", "2001:db8::2", 64, 0},
        {"2001:db8::1", "2001:db8::2", 126, 0},
        {"2001:db8::1", "2001:db8::2", 127, 1},
        {"2001:db8::1", "2001:db8::2", 128, -1},
        {"2001:db8::1", "2001:db9::1", 31, 0},
        {"2001:db8::1", "2001:db9::1", 32, -1},
        {"2001:db8::1", "2001:db9::1", 33, -1},
        // The one set bit is bit 79, the last of the fifth group.
        {"::1:0:0:0", "::", 79, 0},
        {"::1:0:0:0", "::", 80, 1},
        {"::1:0:0:0", "::", 95, 1},
        {"::1:0:0:0", "::", 96, -1},
        {"::1:0:0:0", "::", 65, 0},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(::testing::Message() << r.a << " " << r.b << " /" << r.bits);
        net_prefix a = record(AF_UNSPEC, r.a), b = record(AF_UNSPEC, r.b);
        EXPECT_EQ(inet_addr_match(&a, &b, r.bits), r.want);
        EXPECT_EQ(inet_addr_match(&b, &a, r.bits), r.want);
    }
}

TEST(InetAddrMatch, SingleBitAnywhereInTheWholeRecord) {
    // A difference in bit k: the first k bits match, k + 1 do not.
    for (int k = 0; k < 256; ++k) {
        net_prefix a{}, b{};
        auto *bytes = reinterpret_cast<uint8_t *>(b.data);
        // Bit 0 is the top bit of byte 0, so k = 10 sets 0x20 in byte 1.
        bytes[k / 8] = uint8_t(0x80 >> (k % 8));
        SCOPED_TRACE(k);
        EXPECT_EQ(inet_addr_match(&a, &b, k), 0);
        // With k = 31 the count is 32, a whole word, so -1; with k = 32 it is 33 and the differing
        // bit is the leftover one, so 1.
        EXPECT_EQ(inet_addr_match(&a, &b, k + 1), (k + 1) % 32 == 0 ? -1 : 1);
        EXPECT_EQ(inet_addr_match(&a, &b, 256), -1);
        // A difference in an earlier whole word must win over equal leftover bits: k = 40 asks for
        // 69 bits, two words and 5 bits, and expects -1. The last word is left out because its
        // count would be 261, beyond the data.
        if (k / 32 < 7) {
            EXPECT_EQ(inet_addr_match(&a, &b, (k / 32 + 1) * 32 + 5), -1);
        }
    }
}

// Records that end where readable memory ends: a read past either one
// faults.
class records_at_page_end {
public:
    records_at_page_end() {
        page_ = sysconf(_SC_PAGESIZE);
        void *m = mmap(nullptr, size_t(3 * page_), PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        // mmap reports failure with MAP_FAILED, not null, so a null check would let a bad pointer
        // through.
        if (m == MAP_FAILED) abort();
        map_ = static_cast<char *>(m);
        // Pages 0 and 2 readable, each ending at an unreadable one.
        if (mprotect(map_ + page_, size_t(page_), PROT_NONE) != 0) abort();
        // Both the page size and the record size are multiples of the record's alignment, so a
        // record pushed against the page end is still aligned.
        a = reinterpret_cast<net_prefix *>(map_ + page_ - sizeof(net_prefix));
        b = reinterpret_cast<net_prefix *>(map_ + 3 * page_ - sizeof(net_prefix));
        if (mprotect(map_ + 2 * page_, size_t(page_), PROT_READ | PROT_WRITE) != 0) abort();
        *a = {};
        *b = {};
    }
    // Both records live inside this one mapping, so a and b must not be used after the object is
    // gone.
    ~records_at_page_end() { munmap(map_, size_t(3 * page_)); }
    net_prefix *a, *b;

private:
    long page_;
    char *map_;
};

// A count below 0 or above 256 acts as 256, which is eight whole words with no leftover bits, so a
// difference gives -1 and never 1.
TEST(InetAddrMatch, CountsOutsideZeroTo256CompareAllOfData) {
    struct row {
        int diff_bit;  // the one bit in which b differs, or -1
        int bits;
        int want;
    };
    const row rows[] = {
        // Equal records agree however many bits are asked for.
        {-1, INT_MIN, 0}, {-1, -1, 0}, {-1, 0, 0}, {-1, 256, 0}, {-1, 257, 0}, {-1, INT_MAX, 0},
        // The last bit: only all 256 see it.
        {255, 255, 0}, {255, 256, -1}, {255, -1, -1}, {255, -256, -1}, {255, INT_MIN, -1},
        {255, 257, -1}, {255, 288, -1}, {255, INT_MAX, -1},
        // A bit of the last word's middle.
        {250, 250, 0}, {250, 251, 1}, {250, -1, -1}, {250, 1000, -1},
        // The first bit.
        {0, -1, -1}, {0, 0, 0}, {0, 1, 1}, {0, 257, -1},
    };
    records_at_page_end r;
    for (const row &c : rows) {
        SCOPED_TRACE(::testing::Message() << "bit " << c.diff_bit << " bits " << c.bits);
        *r.b = {};
        if (c.diff_bit >= 0)
            reinterpret_cast<uint8_t *>(r.b->data)[c.diff_bit / 8] = uint8_t(0x80 >> (c.diff_bit % 8));
        EXPECT_EQ(inet_addr_match(r.a, r.b, c.bits), c.want);
        EXPECT_EQ(inet_addr_match(r.b, r.a, c.bits), c.want);
    }
}

// The copy gets another family, lengths and flags, yet still matches over 24 bits. The last byte
// goes from 3 to 99, first differing at bit 25, so only the 32-bit count sees it.
TEST(InetAddrMatch, OnlyTheDataCounts) {
    net_prefix a = record(AF_UNSPEC, "10.1.2.3");
    net_prefix b = a;
    b.family = AF_INET6;
    b.byte_len = 16;
    b.bit_len = 8;
    b.flags = PREFIX_LEN_GIVEN;
    reinterpret_cast<uint8_t *>(b.data)[3] = 99;
    EXPECT_EQ(inet_addr_match(&a, &b, 24), 0);
    EXPECT_EQ(inet_addr_match(&a, &b, 32), -1);
}

TEST(RtAddrN2a, PrintsByFamily) {
    const uint8_t v4[4] = {192, 0, 2, 1};
    uint8_t v6[16];
    ASSERT_EQ(inet_pton(AF_INET6, "2001:db8::1:2", v6), 1);
    const uint8_t ipx[10] = {0, 0, 171, 205, 0, 27, 33, 60, 77, 94};
    // The DECnet bytes past the first two are not part of the address.
    const uint8_t dn[8] = {2, 4, 9, 9, 9, 9, 9, 9};
    const struct {
        int family;
        const void *addr;
        const char *text;
    } rows[] = {
        {AF_INET, v4, "192.0.2.1"},
        {AF_INET6, v6, "2001:db8::1:2"},
        {AF_IPX, ipx, "0000ABCD.001B213C4D5E"},
        {AF_DECnet, dn, "1.2"},
    };
    for (const auto &r : rows) {
        for (auto print : {rt_addr_n2a, format_host}) {
            char buf[64];
            // addr_len is not consulted: the family fixes the length.
            for (int len : {0, 4, 16, 99}) {
                // The filler leaves no stray zero byte, so the text compares equal only if the
                // call wrote its own terminator.
                std::memset(buf, 'x', sizeof buf);
                ASSERT_EQ(print(r.family, len, r.addr, buf, sizeof buf), buf);
                EXPECT_STREQ(buf, r.text);
            }
        }
    }
}

TEST(RtAddrN2a, DecnetAndIpxSetErrno) {
    const uint8_t dn[2] = {2, 4};
    const uint8_t ipx[10] = {};
    char buf[64];
    // Starting from a nonzero errno shows that a successful call clears it, rather than leaving it
    // alone.
    errno = EINVAL;
    ASSERT_NE(rt_addr_n2a(AF_DECnet, 2, dn, buf, sizeof buf), nullptr);
    EXPECT_EQ(errno, 0);
    errno = EINVAL;
    ASSERT_NE(format_host(AF_IPX, 10, ipx, buf, sizeof buf), nullptr);
    EXPECT_EQ(errno, 0);
}

TEST(RtAddrN2a, OtherFamiliesGiveTheConstantText) {
    const uint8_t v4[4] = {192, 0, 2, 1};
    for (int family : {AF_UNSPEC, AF_PACKET, 99, -1, 1}) {
        for (auto print : {rt_addr_n2a, format_host}) {
            char buf[16] = "untouched";
            const char *r = print(family, 4, v4, buf, sizeof buf);
            ASSERT_NE(r, nullptr);
            EXPECT_STREQ(r, "???");
            EXPECT_NE(r, buf);
            EXPECT_STREQ(buf, "untouched");
        }
    }
    // EXPECT_EQ on char pointers compares addresses, so both printers must return the very same
    // constant, and a null buffer of size 0 is acceptable on this path.
    EXPECT_EQ(rt_addr_n2a(0, 0, v4, nullptr, 0), format_host(99, 0, v4, nullptr, 0));
}

TEST(RtAddrN2a, ShortBuffers) {
    const uint8_t v4[4] = {192, 0, 2, 1};
    uint8_t v6[16];
    ASSERT_EQ(inet_pton(AF_INET6, "2001:db8:aaaa:bbbb:cccc:dddd:eeee:ffff", v6), 1);
    const uint8_t ipx[10] = {0, 0, 171, 205, 0, 27, 33, 60, 77, 94};
    // Both bytes at their maximum make 65535, which splits into 63 and 1023, the longest text this
    // form can have.
    const uint8_t dn[2] = {255, 255};
    char small[8];
    // The text needs 10 bytes with its terminator and only 8 are there.
    EXPECT_EQ(rt_addr_n2a(AF_INET, 4, v4, small, sizeof small), nullptr);
    const struct {
        int family;
        const void *addr;
        const char *text;
        addr_test::when_short policy;
    } rows[] = {
        {AF_INET, v4, "192.0.2.1", addr_test::when_short::refuse},
        {AF_INET6, v6, "2001:db8:aaaa:bbbb:cccc:dddd:eeee:ffff", addr_test::when_short::refuse},
        {AF_IPX, ipx, "0000ABCD.001B213C4D5E", addr_test::when_short::truncate},
        {AF_DECnet, dn, "63.1023", addr_test::when_short::truncate},
    };
    for (const auto &r : rows) {
        for (auto print : {rt_addr_n2a, format_host})
            addr_test::check_every_size(
                r.text, [&](char *buf, int size) { return print(r.family, 0, r.addr, buf, size); }, r.policy);
    }
    // A negative size is no room at all.
    char buf[4] = "abc";
    EXPECT_EQ(rt_addr_n2a(AF_INET, 4, v4, buf, -1), nullptr);
    // These two families return the buffer even when nothing fits, so a non-null result does not
    // prove that text was written; the final check shows the old contents intact.
    EXPECT_EQ(rt_addr_n2a(AF_DECnet, 2, dn, buf, -1), buf);
    EXPECT_EQ(rt_addr_n2a(AF_IPX, 10, ipx, buf, -5), buf);
    EXPECT_STREQ(buf, "abc");
}

}  // namespace
