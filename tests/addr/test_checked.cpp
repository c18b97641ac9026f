// SPDX-License-Identifier: MIT
// Copyright the kestova developers
// The checked address and link-layer readers: strict and network forms,
// the reasons of refusals, the record untouched on refusal and the word
// never written.
#include <kestova.h>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <sys/socket.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr unsigned STRICT = KESTOVA_ADDR_STRICT, NETWORK = KESTOVA_ADDR_NETWORK;

struct addr_case {
    const char *word;
    int family;
    unsigned flags;
    int code;              // 0: accepted
    const char *text;      // accepted: the address as inet_ntop prints it, then "/LEN";
                           // refused: a part of the reason
};

// Fills every byte with a known pattern, so memcmp over the whole record shows a changed byte
// anywhere in it.
net_prefix marked() {
    net_prefix p;
    std::memset(&p, 0xa5, sizeof p);
    return p;
}

std::string shown(const net_prefix &p) {
    char buf[64];
    const char *t = rt_addr_n2a(p.family, p.byte_len, p.data, buf, sizeof buf);
    return std::string(t) + "/" + std::to_string(p.bit_len);
}

// Reads each word twice, once with an error record and once with null in its place, and expects
// the same result from both. A refused word must give -1 with its own code and reason, and leave
// the record as it was.
void check(int (*parse)(net_prefix *, const char *, int, unsigned, kestova_error *),
           const std::vector<addr_case> &cases) {
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string("\"") + c.word + "\" family " + std::to_string(c.family) +
                     " flags " + std::to_string(c.flags));
        net_prefix p = marked();
        const net_prefix before = p;
        kestova_error e;
        // Not 0, so an accepted word passes below only if the reader stores the 0 itself.
        e.code = -5;
        // The word lies in read-only memory: a write would crash.
        const int r = parse(&p, c.word, c.family, c.flags, &e);
        if (c.code == 0) {
            // ASSERT leaves check() at once, so shown() never runs on a record that still holds
            // the 0xa5 pattern; the rows after this one are then not run either.
            ASSERT_EQ(r, 0) << e.text;
            EXPECT_EQ(e.code, 0);
            EXPECT_EQ(shown(p), c.text);
        } else {
            EXPECT_EQ(r, -1);
            EXPECT_EQ(e.code, c.code) << e.text;
            EXPECT_EQ(std::memcmp(&p, &before, sizeof p), 0);
            EXPECT_NE(std::strstr(e.text, c.text), nullptr) << e.text;
        }
        // Starts from the same pattern as p, so after a success the two records must agree in the
        // bytes the reader skipped as well as in those it wrote.
        net_prefix q = marked();
        EXPECT_EQ(parse(&q, c.word, c.family, c.flags, nullptr), r);
        if (r == 0) {
            EXPECT_EQ(std::memcmp(&p, &q, sizeof p), 0);
        }
    }
}

constexpr int SYNTAX = KESTOVA_E_SYNTAX, FAMILY = KESTOVA_E_FAMILY, LENGTH = KESTOVA_E_LENGTH,
              HOST = KESTOVA_E_HOST_BITS, INVALID = KESTOVA_E_INVALID, RANGE = KESTOVA_E_RANGE;

TEST(CheckedAddresses, Addr) {
    check(kestova_parse_addr, {
        {"1.2.3.4", AF_UNSPEC, 0, 0, "1.2.3.4/-1"},
        {"1.2.3.04", AF_UNSPEC, 0, 0, "1.2.3.4/-1"},
        {"10.1", AF_INET, 0, 0, "10.1.0.0/-1"},
        {"0x0a.1.2.3", AF_UNSPEC, 0, 0, "10.1.2.3/-1"},
        {"2001:db8::1", AF_UNSPEC, 0, 0, "2001:db8::1/-1"},
        {"::ffff:1.2.3.4", AF_INET6, STRICT, 0, "::ffff:1.2.3.4/-1"},
        {"1.2.3.4", AF_UNSPEC, STRICT, 0, "1.2.3.4/-1"},
        {"255.255.255.255", AF_INET, STRICT | NETWORK, 0, "255.255.255.255/-1"},
        {"1.2.3.04", AF_UNSPEC, STRICT, SYNTAX, "inet_pton"},
        {"10.1", AF_UNSPEC, STRICT, SYNTAX, "inet_pton"},
        {" 1.2.3.4", AF_UNSPEC, STRICT, SYNTAX, "inet_pton"},
        {"default", AF_INET, STRICT, SYNTAX, "\"default\""},
        {"2001:db8::1", AF_INET, STRICT, FAMILY, "family inet6"},
        {"1.2.3.4", AF_INET6, STRICT, FAMILY, "family inet"},
        {"1.2", AF_DECnet, STRICT, INVALID, "flags 0x1"},
        {"1.2.3.4", AF_UNSPEC, 0x4u, INVALID, "flags 0x4"},
        {"1.2.3.256", AF_UNSPEC, 0, RANGE, "part 4 is 256, above 255"},
        {"2001:db8::g", AF_UNSPEC, 0, SYNTAX, "not an IPv6 address"},
        {"2001:db8::1", AF_INET, 0, FAMILY, "family inet6"},
        {"default", AF_DECnet, 0, FAMILY, "no DECnet address"},
        {"", AF_UNSPEC, 0, SYNTAX, "IPv4"},
    });
}

TEST(CheckedAddresses, Prefix) {
    check(kestova_parse_prefix, {
        {"10.0.0.0/8", AF_UNSPEC, 0, 0, "10.0.0.0/8"},
        {"10.0.0.1/8", AF_UNSPEC, 0, 0, "10.0.0.1/8"},
        {"10.1/16", AF_UNSPEC, 0, 0, "10.1.0.0/16"},
        {"10.0.0.0/255.255.0.0", AF_UNSPEC, 0, 0, "10.0.0.0/16"},
        {"10.0.0.0/010", AF_UNSPEC, 0, 0, "10.0.0.0/8"},
        {"2001:db8::/32", AF_UNSPEC, 0, 0, "2001:db8::/32"},
        {"10.0.0.0", AF_UNSPEC, 0, 0, "10.0.0.0/32"},
        {"10.0.0.0/8", AF_UNSPEC, STRICT | NETWORK, 0, "10.0.0.0/8"},
        {"10.0.0.0/0", AF_INET, STRICT, 0, "10.0.0.0/0"},
        {"2001:db8::/128", AF_INET6, STRICT | NETWORK, 0, "2001:db8::/128"},
        {"2001:db8::1", AF_UNSPEC, STRICT, 0, "2001:db8::1/128"},
        {"10.0.0.0/33", AF_UNSPEC, 0, LENGTH, "length 33 is above the family's maximum 32"},
        {"10.0.0.0/33", AF_UNSPEC, STRICT, LENGTH, "length 33"},
        {"::/129", AF_UNSPEC, 0, LENGTH, "length 129 is above the family's maximum 128"},
        {"300.1.2.3/8", AF_UNSPEC, 0, RANGE, "part 1 is 300, above 255"},
        {"10.0.0.1/8", AF_UNSPEC, NETWORK, HOST, "bits are set past the length 8"},
        {"2001:db8::1/64", AF_UNSPEC, NETWORK, HOST, "length 64"},
        {"10.0.0.0/255.0.255.0", AF_UNSPEC, 0, SYNTAX, "netmask 255.0.255.0"},
        {"10.0.0.0/255.255.0.0", AF_UNSPEC, STRICT, SYNTAX, "plain decimal"},
        {"10.0.0.0/010", AF_UNSPEC, STRICT, SYNTAX, "plain decimal"},
        {"10.0.0.0/", AF_UNSPEC, STRICT, SYNTAX, "plain decimal"},
        {"10.0.0.0/+8", AF_UNSPEC, STRICT, SYNTAX, "plain decimal"},
        {"10.0.0.0/", AF_UNSPEC, 0, SYNTAX, "neither a length"},
        {"1.2.3.04/8", AF_UNSPEC, STRICT, SYNTAX, "inet_pton"},
        {"10.1/16", AF_UNSPEC, STRICT, SYNTAX, "inet_pton"},
        {"default/0", AF_UNSPEC, STRICT, SYNTAX, "\"default\""},
        {"all", AF_INET, STRICT, SYNTAX, "\"all\""},
    });
}

// Past 255 bytes a word with a "/" is refused as too long; get_prefix_1
// reads it (white space may lead a part without end).
TEST(CheckedAddresses, LongPrefixWords) {
    const std::string word = std::string(300, ' ') + "10.0.0.0/8";
    // A writable copy for get_prefix_1, so that whatever it does to the text, the checked reader
    // below gets the word as it was built.
    std::string copy = word;
    net_prefix p;
    ASSERT_EQ(get_prefix_1(&p, copy.data(), AF_UNSPEC), 0);
    kestova_error e;
    EXPECT_EQ(kestova_parse_prefix(&p, word.c_str(), AF_UNSPEC, 0, &e), -1);
    EXPECT_EQ(e.code, KESTOVA_E_LENGTH);
    EXPECT_NE(std::strstr(e.text, "310 bytes long, above 255"), nullptr) << e.text;
    // Without a "/" nothing is copied, and any length is read.
    const std::string bare = std::string(300, ' ') + "10.0.0.0";
    EXPECT_EQ(kestova_parse_prefix(&p, bare.c_str(), AF_UNSPEC, 0, &e), 0);
    EXPECT_EQ(shown(p), "10.0.0.0/32");
}

struct lladdr_case {
    const char *word;
    int buf_len;
    // 0 takes any count; another value must be met exactly, so six bytes pass for 6 and are
    // refused for 8.
    int want_len;
    int result;        // the byte count, or -1
    const char *text;  // accepted: the bytes as ll_addr_n2a prints them; refused: a part of the reason
    int code;
};

TEST(CheckedLinkAddresses, Table) {
    const std::vector<lladdr_case> cases = {
        {"00:11:22:33:44:55", 32, 6, 6, "00:11:22:33:44:55", 0},
        {"00:11:22:33:44:55", 6, 0, 6, "00:11:22:33:44:55", 0},
        {"0:1:2", 32, 0, 3, "00:01:02", 0},
        {"a:B:cD", 3, 3, 3, "0a:0b:cd", 0},
        {"1.2.3.4", 4, 4, 4, "01:02:03:04", 0},
        {"00-11-22-33-44-55", 32, 0, 1, "00", 0},
        {"00-11-22-33-44-55", 32, 6, -1, "1 bytes, where 6 were asked for", KESTOVA_E_LENGTH},
        {"00:11:22:33:44:55", 32, 8, -1, "6 bytes, where 8", KESTOVA_E_LENGTH},
        {"00:11:22:33:44:55", 5, 0, -1, "room for 5 bytes", KESTOVA_E_LENGTH},
        {"00:11:22:33:44:55:66", 6, 6, -1, "room for 6 bytes", KESTOVA_E_LENGTH},
        {"1.2.3.4", 3, 0, -1, "room for 3 bytes", KESTOVA_E_LENGTH},
        {"00:zz:11", 32, 0, -1, "component 2: no number at \"zz\"", KESTOVA_E_SYNTAX},
        {"00:100", 32, 0, -1, "component 2: 256 is above the maximum 255", KESTOVA_E_RANGE},
        {"1.2.3.400", 32, 0, -1, "400 is above the maximum 255", KESTOVA_E_RANGE},
        {"11:22", 0, 0, -1, "a size of 0", KESTOVA_E_INVALID},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string("\"") + c.word + "\" in " + std::to_string(c.buf_len));
        // One byte more than the reader is told of, as a guard behind its room; the row with a
        // size of 0 still gets a real byte to point at.
        std::vector<unsigned char> buf(size_t(c.buf_len) + 1, 0xee);
        kestova_error e;
        const int n = kestova_parse_lladdr(buf.data(), c.buf_len, c.word, c.want_len, &e);
        EXPECT_EQ(n, c.result) << e.text;
        EXPECT_EQ(buf[size_t(c.buf_len)], 0xee);  // never past buf_len
        if (n >= 0) {
            char shown[128];
            EXPECT_STREQ(ll_addr_n2a(buf.data(), n, 1, shown, sizeof shown), c.text);
            EXPECT_EQ(e.code, 0);
        } else {
            EXPECT_EQ(e.code, c.code) << e.text;
            EXPECT_NE(std::strstr(e.text, c.text), nullptr) << e.text;
            // In "00:zz:11" the first part is good and the second is not, so this also shows that
            // no byte read before the failure is left in the buffer.
            for (int i = 0; i < c.buf_len; ++i) EXPECT_EQ(buf[size_t(i)], 0xee) << i;
        }
    }
}

// ll_addr_a2n's message for a bad word is the library's, on standard
// error; the checked reader says nothing there.
TEST(CheckedLinkAddresses, PrintsNothing) {
    unsigned char buf[8];
    kestova_error e;
    // Has to start before the first call; GetCapturedStderr() below ends it. One word fails in the
    // colon form and the other in the dotted form, so both are listened to.
    testing::internal::CaptureStderr();
    EXPECT_EQ(kestova_parse_lladdr(buf, 8, "00:zz", 0, &e), -1);
    EXPECT_EQ(kestova_parse_lladdr(buf, 8, "1.2.3.x", 0, &e), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
