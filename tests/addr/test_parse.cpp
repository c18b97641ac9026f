// SPDX-License-Identifier: MIT
// Copyright the kestova developers
#include <kestova.h>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <cstring>
#include <initializer_list>
#include <random>
#include <string>
#include <sys/socket.h>
#include <vector>

#include "child.h"

using kestova_test::run_in_child;

namespace {

const int AF_ANY = AF_UNSPEC;

// The expected contents of a net_prefix. Rows fill it by position: {2, 4, 8, G, {10}} is family 2,
// 4 address bytes, 8 prefix bits, the flag and the leading data byte.
struct expect {
    int family;
    int byte_len;
    // The address reader leaves -1 here, as it reads no length. The prefix reader stores the
    // length given or the full one.
    int bit_len;
    // PREFIX_LEN_GIVEN when the text had a "/" with a valid length, otherwise 0.
    unsigned flags;
    std::vector<uint8_t> data;  // leading bytes; the rest of the 32 are 0
};

// Compares all 32 data bytes, so junk left behind a short address fails as well as a wrong leading
// byte.
void check_record(const net_prefix &p, const expect &e) {
    EXPECT_EQ(p.family, e.family);
    EXPECT_EQ(p.byte_len, e.byte_len);
    EXPECT_EQ(p.bit_len, e.bit_len);
    EXPECT_EQ(p.flags, e.flags);
    uint8_t bytes[32];
    // The data is looked at as bytes in memory, which makes the check independent of the host's
    // byte order.
    std::memcpy(bytes, p.data, 32);
    for (size_t i = 0; i < 32; ++i)
        EXPECT_EQ(bytes[i], i < e.data.size() ? e.data[i] : 0) << "data byte " << i;
}

// A record full of junk, so that a parser that does not clear it shows.
net_prefix dirty() {
    net_prefix p;
    std::memset(&p, 0xa5, sizeof p);
    return p;
}

// Takes the expected bytes of an IPv6 row from the C library, so the tables need not spell out
// sixteen numbers.
std::vector<uint8_t> v6(const char *text) {
    uint8_t b[16];
    EXPECT_EQ(inet_pton(AF_INET6, text, b), 1);
    return std::vector<uint8_t>(b, b + 16);
}

// One text, the family asked for and the record that must come out.
struct addr_row {
    const char *text;
    int family;
    expect want;
};

// Missing parts are zero on the right, so "10.1" is 10.1.0.0. A keyword gives a zero address with
// byte_len 16 for IPv6 and 4 for the other families listed. A family is stored in eight bits, so
// 300 comes out as 44. A DECnet "1.2" is 1 * 1024 + 2 = 0x0402 with the low byte first: 2, 4.
// "-4294967041" is 2^32 - 4294967041 = 255.
TEST(GetAddr1, Forms) {
    const addr_row rows[] = {
        {"1.2.3.4", AF_ANY, {2, 4, -1, 0, {1, 2, 3, 4}}},
        {"1.2.3.4", AF_INET, {2, 4, -1, 0, {1, 2, 3, 4}}},
        {"0x7f.1", AF_ANY, {2, 4, -1, 0, {127, 1}}},
        {"010.0.0.1", AF_ANY, {2, 4, -1, 0, {8, 0, 0, 1}}},
        {"0XfF.0377.0x0.00", AF_ANY, {2, 4, -1, 0, {255, 255, 0, 0}}},
        {"10", AF_ANY, {2, 4, -1, 0, {10}}},
        {"10.1", AF_ANY, {2, 4, -1, 0, {10, 1}}},
        {"192.168.1", AF_ANY, {2, 4, -1, 0, {192, 168, 1}}},
        {"255.255.255.255", AF_ANY, {2, 4, -1, 0, {255, 255, 255, 255}}},
        {"0", AF_ANY, {2, 4, -1, 0, {}}},
        // strtoul's syntax inside each part: white space and a sign.
        {" 1.2.3.4", AF_ANY, {2, 4, -1, 0, {1, 2, 3, 4}}},
        {"1. 2.\t3.+4", AF_ANY, {2, 4, -1, 0, {1, 2, 3, 4}}},
        {"-0.1", AF_ANY, {2, 4, -1, 0, {0, 1}}},
        // A "-" negates modulo 2^32 on the 32-bit target; magnitudes
        // just below 2^32 come out small.
        {"-4294967295.1", AF_ANY, {2, 4, -1, 0, {1, 1}}},
        {"-4294967041", AF_ANY, {2, 4, -1, 0, {255}}},
        {"000000000000000000000000000001.2", AF_ANY, {2, 4, -1, 0, {1, 2}}},
        {"::1", AF_ANY, {10, 16, -1, 0, v6("::1")}},
        {"::1", AF_INET6, {10, 16, -1, 0, v6("::1")}},
        {"2001:db8::1:2", AF_ANY, {10, 16, -1, 0, v6("2001:db8::1:2")}},
        {"::ffff:1.2.3.4", AF_ANY, {10, 16, -1, 0, v6("::ffff:1.2.3.4")}},
        {"10::1", AF_ANY, {10, 16, -1, 0, v6("10::1")}},
        // "::" alone: no groups around the gap.
        {"::", AF_ANY, {10, 16, -1, 0, v6("::")}},
        {"1::", AF_ANY, {10, 16, -1, 0, v6("1::")}},
        {"1:2:3:4:5:6:7.8.9.10", AF_ANY, {10, 16, -1, 0, v6("1:2:3:4:5:6:7.8.9.10")}},
        {"default", AF_INET6, {10, 16, -1, 0, {}}},
        {"any", AF_ANY, {0, 4, -1, 0, {}}},
        {"all", AF_INET, {2, 4, -1, 0, {}}},
        {"default", AF_IPX, {4, 4, -1, 0, {}}},
        {"any", AF_PACKET, {17, 4, -1, 0, {}}},
        {"default", 300, {300 & 0xff, 4, -1, 0, {}}},
        {"1.2", AF_DECnet, {12, 2, -1, 0, {2, 4}}},
        {"63.1023", AF_DECnet, {12, 2, -1, 0, {255, 255}}},
        {"::1", AF_ANY, {10, 16, -1, 0, v6("::1")}},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(::testing::Message() << "\"" << r.text << "\" family " << r.family);
        net_prefix p = dirty();
        // The return value is checked before the record, because a refused text leaves no complete
        // record to compare.
        ASSERT_EQ(get_addr_1(&p, r.text, r.family), 0);
        check_record(p, r.want);
    }
}

// A part must lie in 0 to 255 after strtoul's rules: "-1" is 4294967295, "-4294967040" is 256 and
// "4294967551", which is 2^32 + 255, must not be cut down to 255. "08" is octal and ends at the
// "8", where a dot is needed. Keywords must match in full and in lower case. Family and data are
// left unchecked here, as only the lengths and flags are promised to be zero.
TEST(GetAddr1, Refusals) {
    const struct {
        const char *text;
        int family;
    } rows[] = {
        {"256.1.1.1", AF_ANY}, {"1.2.3.4.5", AF_ANY}, {"1..2", AF_ANY}, {"1.2.3.", AF_ANY},
        {"1.2.3.4 ", AF_ANY}, {"", AF_ANY}, {"-1.2.3.4", AF_ANY}, {"08.1.1.1", AF_ANY},
        {".1", AF_ANY}, {"1.2.3.4x", AF_ANY}, {"1,2", AF_ANY}, {"1.0x100", AF_ANY},
        {"4294967296", AF_ANY}, {"4294967551", AF_ANY}, {"18446744073709551617", AF_ANY},
        {"1.99999999999999999999999999999999", AF_ANY}, {"-4294967296.1", AF_ANY},
        {"-4294967040", AF_ANY}, {"+", AF_ANY}, {" ", AF_ANY}, {"1.-", AF_ANY},
        {"1.2.3.4/8", AF_ANY},
        // "0x" without a hex digit is the number 0 ending at the "x".
        {"1.2.3.0x", AF_ANY}, {"0x.1", AF_ANY},
        // A ":" anywhere makes the text IPv6, whatever comes before it.
        {"1:2:3:4:5:6:7.8.9.10", AF_INET}, {"1.2:3", AF_DECnet}, {"1.2.3.4:5", AF_ANY},
        {"1.2.3:", AF_INET}, {"::1", AF_INET}, {"::1", AF_DECnet}, {"::1", AF_IPX}, {"1::2::3", AF_ANY},
        {"1.2.3.4", AF_INET6}, {"1.2.3.4", AF_IPX}, {"1.2.3.4", AF_PACKET},
        {"Default", AF_ANY}, {"anything", AF_ANY}, {"al", AF_ANY}, {"ANY", AF_INET},
        {"default ", AF_ANY},
        {"64.1", AF_DECnet}, {"1", AF_DECnet}, {"all", AF_DECnet},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(::testing::Message() << "\"" << r.text << "\" family " << r.family);
        net_prefix p = dirty();
        ASSERT_EQ(get_addr_1(&p, r.text, r.family), -1);
        // Cleared first: the length fields and flags stay zero.
        EXPECT_EQ(p.byte_len, 0);
        EXPECT_EQ(p.bit_len, 0);
        EXPECT_EQ(p.flags, 0u);
    }
}

// Here the family is checked too: the refusal leaves it at 0, not at the one asked for.
TEST(GetAddr1, KeywordWithDecnetLeavesAnAllZeroRecord) {
    net_prefix p = dirty();
    ASSERT_EQ(get_addr_1(&p, "all", AF_DECnet), -1);
    check_record(p, {0, 0, 0, 0, {}});
}

// A model of strtoul with a 32-bit unsigned long, built on the host's own
// strtoul (which may be 64 bits wide): the host gives the syntax and the
// end, the 32-bit saturation and negation are applied here.
uint32_t strtoul32(const char *text, const char **end) {
    char *e;
    // strtoul sets errno on overflow but does not clear it on success, so an old ERANGE would be
    // taken for this word's.
    errno = 0;
    // Base 0 gives the prefixes their meaning: "0x7f" is hex, "010" is octal 8 and "10" is
    // decimal.
    unsigned long v = std::strtoul(text, &e, 0);
    *end = e;
    // With a 32-bit unsigned long the host's result is already the wanted one.
    if (sizeof(unsigned long) == 4) return uint32_t(v);
    const char *s = text;
    while (*s == ' ' || (*s >= '\t' && *s <= '\r')) ++s;
    // The sign is looked for after the same white space that strtoul skips.
    const bool negative = *s == '-';
    // The host negates modulo 2^64: "-1" comes back as 2^64 - 1, and negating that again gives 1.
    const unsigned long magnitude = negative ? 0ul - v : v;
    // Saturation wins over the sign: "-4294967296" has a magnitude of 2^32 and gives 0xffffffff,
    // not 0. A dotted part with that value is then refused.
    if (errno == ERANGE || magnitude > 0xfffffffful) return 0xffffffffu;
    // Negation modulo 2^32, so "-4294967295" gives 1.
    return negative ? uint32_t(0u - uint32_t(magnitude)) : uint32_t(magnitude);
}

// The dotted reading, part by part, on that model.
bool dotted_model(const char *text, uint8_t out[4]) {
    // Parts that the text leaves out stay zero. When the reading fails, out may hold the parts
    // read before the bad one.
    std::memset(out, 0, 4);
    const char *p = text;
    // The loop needs no condition: the fourth part either ends the text or is refused, so part
    // stays within out.
    for (int part = 0;; ++part) {
        const char *end;
        uint32_t v = strtoul32(p, &end);
        // No progress means there was no number, as in "" or between the dots of "1..2".
        if (end == p || v > 255) return false;
        out[part] = uint8_t(v);
        if (*end == '\0') return true;
        // The end of the text was handled above, so after the fourth part anything left is an
        // error: "1.2.3.4.5" stops here at its last dot.
        if (part == 3 || *end != '.') return false;
        p = end + 1;
    }
}

// C23 lets strtoul with base 0 read "0b1" as a binary number. With an older library it stops at
// the "b" and gives 0.
bool host_takes_binary_prefix() {
    char *end;
    (void)std::strtoul("0b1", &end, 0);
    return *end == '\0';
}

TEST(GetAddr1, DottedPartsFollowStrtoulOnManyWords) {
    // Words drawn from the bytes that matter to the reader.
    const std::string alphabet = "0123456789.......xXabfABF +-\t8900000g";
    // The alphabet has no ":" and cannot spell a keyword, so the dotted model alone decides
    // whether a word is good.
    std::mt19937 rng(42);
    const bool binary = host_takes_binary_prefix();
    int accepted = 0;
    for (int i = 0; i < 200000; ++i) {
        std::string w;
        const int len = int(rng() % 16);
        for (int k = 0; k < len; ++k) w += alphabet[rng() % alphabet.size()];
        // On a host that reads binary numbers the model would accept words such as "0b1", so words
        // with a "b" are no fair comparison there.
        if (binary && w.find_first_of("bB") != std::string::npos) continue;
        uint8_t want[4];
        const bool ok = dotted_model(w.c_str(), want);
        net_prefix p = dirty();
        const int got = get_addr_1(&p, w.c_str(), AF_INET);
        ASSERT_EQ(got, ok ? 0 : -1) << "\"" << w << "\"";
        if (ok) {
            ++accepted;
            ASSERT_EQ(std::memcmp(p.data, want, 4), 0) << "\"" << w << "\"";
        }
    }
    EXPECT_GT(accepted, 1000);  // the words reach the accepting paths too
}

// Printed without leading zeros, the parts are decimal to both readers. With them get_addr_1 would
// read octal, and the two could not be compared.
TEST(GetAddr1, PlainDottedQuadsMatchInetPton) {
    std::mt19937 rng(3);
    for (int i = 0; i < 100000; ++i) {
        char w[16];
        std::snprintf(w, sizeof w, "%u.%u.%u.%u", unsigned(rng() % 256), unsigned(rng() % 256),
                      unsigned(rng() % 256), unsigned(rng() % 256));
        uint8_t want[4];
        ASSERT_EQ(inet_pton(AF_INET, w, want), 1);
        net_prefix p;
        ASSERT_EQ(get_addr_1(&p, w, AF_UNSPEC), 0) << w;
        ASSERT_EQ(std::memcmp(p.data, want, 4), 0) << w;
    }
}

// Words of every first byte the readers tell apart (digits, letters, ":",
// blanks, signs, keywords), IPv6 and IPv4 texts among them, with and
// without a length: each address against the dotted model or inet_pton,
// each prefix against the same for its cut address part and strtoul for
// its length.
std::string address_word(std::mt19937 &rng) {
    // The empty start is listed three times, so that more words begin with a byte from the
    // alphabet.
    static const char *const starts[] = {"", "", "", "::", "fe80::", "ff02::1:", "2001:db8:",
                                         "::ffff:", " ", "+", "-", "\t", "a", "f", "default",
                                         "all", "x"};
    static const std::string alphabet = "0123456789abcdefABCDEF:::...x ";
    std::string w = starts[rng() % std::size(starts)];
    const int len = int(rng() % 14);
    for (int k = 0; k < len; ++k) w += alphabet[rng() % alphabet.size()];
    // A third of the words end in a dotted quad, which makes plain IPv4 texts and IPv6 texts with
    // an embedded one. The first part goes up to 299, so some quads are out of range.
    if (rng() % 3 == 0) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%u.%u.%u.%u", unsigned(rng() % 300), unsigned(rng() % 256),
                      unsigned(rng() % 256), unsigned(rng() % 256));
        w += buf;
    }
    return w;
}

// Predicts get_addr_1 with AF_UNSPEC: keywords first, then the dotted form, then IPv6. The dotted
// model refuses a text with a ":", since a part has to end at a dot or at the end of the text.
// family is set even when the result is false, and the prefix test relies on that.
bool address_model(const char *w, uint8_t out[16], int *family) {
    if (std::strcmp(w, "default") == 0 || std::strcmp(w, "all") == 0 || std::strcmp(w, "any") == 0) {
        std::memset(out, 0, 16);
        *family = AF_UNSPEC;
        return true;
    }
    if (dotted_model(w, out)) {
        *family = AF_INET;
        return true;
    }
    *family = AF_INET6;
    // Reached by keyword-like and malformed words too. They fail here with family set to AF_INET6.
    return std::strchr(w, ':') != nullptr && inet_pton(AF_INET6, w, out) == 1;
}

TEST(GetAddr1, EveryFirstByteAgainstTheModelAndInetPton) {
    std::mt19937 rng(616);
    const bool binary = host_takes_binary_prefix();
    // These counters hide the v6() helper within the test. They show at the end that enough words
    // of both families were accepted.
    int v4 = 0, v6 = 0;
    for (int i = 0; i < 300000; ++i) {
        const std::string w = address_word(rng);
        if (binary && w.find_first_of("bB") != std::string::npos) continue;
        uint8_t want[16];
        int family;
        const bool ok = address_model(w.c_str(), want, &family);
        net_prefix p = dirty();
        ASSERT_EQ(get_addr_1(&p, w.c_str(), AF_UNSPEC), ok ? 0 : -1) << "\"" << w << "\"";
        if (!ok) continue;
        ASSERT_EQ(p.family, family) << "\"" << w << "\"";
        // A keyword has family AF_UNSPEC here, so all sixteen of its bytes are compared with zero.
        ASSERT_EQ(std::memcmp(p.data, want, family == AF_INET ? 4 : 16), 0) << "\"" << w << "\"";
        v4 += family == AF_INET;
        v6 += family == AF_INET6;
    }
    EXPECT_GT(v4, 1000);
    EXPECT_GT(v6, 1000);
}

TEST(GetPrefix1, EveryFirstByteAgainstTheModelAndInetPton) {
    std::mt19937 rng(617);
    const bool binary = host_takes_binary_prefix();
    int v4 = 0, v6 = 0;
    for (int i = 0; i < 300000; ++i) {
        std::string w = address_word(rng);
        // Values from 0 to 139 go past both limits, 32 for IPv4 and 128 for IPv6.
        const unsigned len = unsigned(rng() % 140);
        if (rng() % 4 != 0) w += "/" + std::to_string(len);
        if (binary && w.find_first_of("bB") != std::string::npos) continue;
        // address_word() produces no "/", so the one found is the one added above. Without one,
        // slash is npos and substr takes the whole word.
        const size_t slash = w.find('/');
        const std::string addr = w.substr(0, slash);
        uint8_t want[16];
        int family;
        bool ok = address_model(addr.c_str(), want, &family) && family != AF_UNSPEC;
        // Also evaluated for a bad address, where the model has set family to AF_INET6. The value
        // does not matter then, as ok is already false.
        const unsigned full = family == AF_INET ? 32 : 128;
        if (slash != std::string::npos) ok = ok && len <= full;
        // A bare keyword and a keyword with a length follow different rules for byte_len and
        // bit_len, so the model does not cover them.
        if (addr == "default" || addr == "all" || addr == "any") continue;  // Forms covers them
        std::string text = w;
        net_prefix p = dirty();
        ASSERT_EQ(get_prefix_1(&p, text.data(), AF_UNSPEC), ok ? 0 : -1) << "\"" << w << "\"";
        // The parser works on the caller's text, so the text must be whole again after a refusal
        // as well as after success.
        ASSERT_EQ(text, w);
        if (!ok) continue;
        ASSERT_EQ(p.family, family) << "\"" << w << "\"";
        // Without a "/" the length is the full one for the family, 32 or 128.
        ASSERT_EQ(p.bit_len, int(slash == std::string::npos ? full : len)) << "\"" << w << "\"";
        ASSERT_EQ(std::memcmp(p.data, want, family == AF_INET ? 4 : 16), 0) << "\"" << w << "\"";
        v4 += family == AF_INET;
        v6 += family == AF_INET6;
    }
    EXPECT_GT(v4, 1000);
    EXPECT_GT(v6, 1000);
}

TEST(GetAddr1, LeavesTheTextAlone) {
    // A writable array, so that a change to the text would show in the comparison below.
    char text[] = "10.1.2.3";
    net_prefix p;
    ASSERT_EQ(get_addr_1(&p, text, AF_UNSPEC), 0);
    EXPECT_STREQ(text, "10.1.2.3");
}

struct prefix_row {
    const char *text;
    int family;
    expect want;
};

TEST(GetPrefix1, Forms) {
    const unsigned G = PREFIX_LEN_GIVEN;
    const prefix_row rows[] = {
        {"10.0.0.0/8", AF_ANY, {2, 4, 8, G, {10}}},
        {"10.0.0.0", AF_ANY, {2, 4, 32, 0, {10}}},
        {"10.0.0.0/255.0.0.0", AF_ANY, {2, 4, 8, G, {10}}},
        {"10.0.0.0/255.255", AF_ANY, {2, 4, 16, G, {10}}},
        {"10.0.0.0/0x10", AF_ANY, {2, 4, 16, G, {10}}},
        {"10.0.0.0/010", AF_ANY, {2, 4, 8, G, {10}}},
        {"10.0.0.0/32", AF_ANY, {2, 4, 32, G, {10}}},
        {"10.0.0.0/0", AF_ANY, {2, 4, 0, G, {10}}},
        {"10.0.0.0/ 8", AF_ANY, {2, 4, 8, G, {10}}},
        {"10.0.0.0/+8", AF_ANY, {2, 4, 8, G, {10}}},
        {"10.0.0.0/255.255.255.255", AF_ANY, {2, 4, 32, G, {10}}},
        {"10.0.0.0/0.0.0.0", AF_ANY, {2, 4, 0, G, {10}}},
        {"10.0.0.0/any", AF_ANY, {2, 4, 0, G, {10}}},
        {"10.1.2.3/8", AF_ANY, {2, 4, 8, G, {10, 1, 2, 3}}},
        {"10.1/16", AF_INET, {2, 4, 16, G, {10, 1}}},
        {"2001:db8::/128", AF_ANY, {10, 16, 128, G, v6("2001:db8::")}},
        {"2001:db8::/32", AF_INET6, {10, 16, 32, G, v6("2001:db8::")}},
        {"2001:db8::", AF_ANY, {10, 16, 128, 0, v6("2001:db8::")}},
        {"::/0", AF_ANY, {10, 16, 0, G, {}}},
        {"default", AF_ANY, {0, 0, 0, 0, {}}},
        {"all", AF_INET6, {10, 0, 0, 0, {}}},
        {"any", AF_INET, {2, 0, 0, 0, {}}},
        {"default/0", AF_INET, {2, 4, 0, G, {}}},
        {"default/64", AF_INET6, {10, 16, 64, G, {}}},
        {"any/8", AF_IPX, {4, 4, 8, G, {}}},
        {"1.2/16", AF_DECnet, {12, 2, 16, G, {2, 4}}},
        {"1.2", AF_DECnet, {12, 2, 16, 0, {2, 4}}},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(::testing::Message() << "\"" << r.text << "\" family " << r.family);
        // get_prefix_1 takes a writable text, so it gets a copy and not the literal from the
        // table.
        std::string text = r.text;
        net_prefix p = dirty();
        ASSERT_EQ(get_prefix_1(&p, text.data(), r.family), 0);
        check_record(p, r.want);
        EXPECT_EQ(text, r.text);
    }
}

TEST(GetPrefix1, RefusalsRestoreTheText) {
    const struct {
        const char *text;
        int family;
    } rows[] = {
        {"10.0.0.0/33", AF_ANY}, {"10.0.0.0/", AF_ANY}, {"10.0.0.0/-1", AF_ANY},
        {"10.0.0.0/255.0.255.0", AF_ANY}, {"10.0.0.0/8/9", AF_ANY}, {"10.0.0.0/8 ", AF_ANY},
        {"10.0.0.0/0.255.255.255", AF_ANY}, {"10.0.0.0/::", AF_ANY}, {"10.0.0.0/4294967296", AF_ANY},
        {"10.0.0.0/4294967304", AF_ANY}, {"10.0.0.0/08", AF_ANY}, {"10.0.0.0/x", AF_ANY},
        {"10.0.0.0/1.2.3.4.5", AF_ANY}, {"10.0.0.0/256.0.0.0", AF_ANY},
        {"2001:db8::/129", AF_ANY}, {"2001:db8::/64", AF_INET}, {"1.2.3.4/8", AF_INET6},
        {"1.2/17", AF_DECnet}, {"all", AF_DECnet}, {"1.2.3.4.5/8", AF_ANY}, {"/8", AF_ANY},
        {"", AF_ANY}, {"/", AF_ANY}, {"Default", AF_ANY}, {"1.2.3.4x/8", AF_ANY},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(::testing::Message() << "\"" << r.text << "\" family " << r.family);
        std::string text = r.text;
        net_prefix p = dirty();
        EXPECT_EQ(get_prefix_1(&p, text.data(), r.family), -1);
        EXPECT_EQ(text, r.text);
        EXPECT_EQ(p.flags, 0u);
    }
}

// The address is read and given its full length of 32 before the length in the text is judged.
// After this -1 the record therefore looks like a complete single address, and a caller has to go
// by the return value.
TEST(GetPrefix1, TooLongALengthLeavesTheAddressAtFullLength) {
    char text[] = "10.1.2.3/33";
    net_prefix p = dirty();
    ASSERT_EQ(get_prefix_1(&p, text, AF_UNSPEC), -1);
    check_record(p, {2, 4, 32, 0, {10, 1, 2, 3}});
}

TEST(Mask2bits, ContiguousMasksFromTheTop) {
    for (int n = 0; n <= 32; ++n) {
        // Zero is handled apart because shifting a 32-bit value by 32 is undefined. For n = 8 the
        // mask is 0xff000000. The inner loop stops below bit 23 in that case, as setting that bit
        // would make a valid run of nine.
        const uint32_t mask = n == 0 ? 0 : ~uint32_t(0) << (32 - n);
        EXPECT_EQ(mask2bits(mask), n) << std::hex << mask;
        // Any 1 bit below the run breaks it.
        for (int k = 0; k < 32 - n - 1; ++k) EXPECT_EQ(mask2bits(mask | 1u << k), -1) << mask << " " << k;
    }
    // In these values the top bit is clear or the run has a gap, so no prefix length describes
    // them. The last one works out to 0x7FFFFFFE.
    for (uint32_t bad : {0xFF00FF00u, 0x00FFFFFFu, 1u, 0x7FFFFFFFu, 0xFFFFFFFEu ^ 0x80000000u})
        EXPECT_EQ(mask2bits(bad), -1) << std::hex << bad;
    EXPECT_EQ(mask2bits(0xFFFFFF00u), 24);
    EXPECT_EQ(mask2bits(0x80000000u), 1);
}

// Fatal parsers: the one line on standard error and exit status 1.
TEST(FatalParsers, MessagesAndStatus) {
    // Each entry has a label, a call that must not return and the exact message; the 1 at the end
    // is the exit status. The prefix cases use a char array because get_prefix writes to its text.
    // With AF_PACKET the text itself is a good address or prefix, so the message speaks of the
    // context instead.
    kestova_test::expect_fatal({
        {"get_addr AF_PACKET", [] { net_prefix p; get_addr(&p, "1.2.3.4", AF_PACKET); },
         "Error: \"1.2.3.4\" may be inet address, but it is not allowed in this context.\n"},
        {"get_addr bad", [] { net_prefix p; get_addr(&p, "1.2.3.256", AF_UNSPEC); },
         "Error: an inet address is expected rather than \"1.2.3.256\".\n"},
        {"get_addr family", [] { net_prefix p; get_addr(&p, "::1", AF_INET); },
         "Error: an inet address is expected rather than \"::1\".\n"},
        {"get_prefix AF_PACKET", [] { net_prefix p; char t[] = "10.0.0.0/8"; get_prefix(&p, t, AF_PACKET); },
         "Error: \"10.0.0.0/8\" may be inet prefix, but it is not allowed in this context.\n"},
        // The word is printed with its "/" back in place.
        {"get_prefix bad", [] { net_prefix p; char t[] = "10.0.0.0/33"; get_prefix(&p, t, AF_UNSPEC); },
         "Error: an inet prefix is expected rather than \"10.0.0.0/33\".\n"},
        {"get_prefix bad address", [] { net_prefix p; char t[] = "10.0.0.x/8"; get_prefix(&p, t, AF_INET); },
         "Error: an inet prefix is expected rather than \"10.0.0.x/8\".\n"},
        {"get_addr32 v6", [] { (void)get_addr32("::1"); },
         "Error: an IP address is expected rather than \"::1\"\n"},
        {"get_addr32 bad", [] { (void)get_addr32("1.2.3.4.5"); },
         "Error: an IP address is expected rather than \"1.2.3.4.5\"\n"},
        // A % in the word is printed as it is.
        {"get_addr %", [] { net_prefix p; get_addr(&p, "%s%n", AF_INET); },
         "Error: an inet address is expected rather than \"%s%n\".\n"},
    }, 1);
}

// Runs in a child because these parsers end the process on a bad word. A failed check prints its
// name to stdout, so empty output means that all of them held.
TEST(FatalParsers, ReturnZeroOnGoodWords) {
    auto r = run_in_child([] {
        net_prefix p;
        char t[] = "10.0.0.0/8";
        if (get_addr(&p, "1.2.3.4", AF_UNSPEC) != 0 || p.family != AF_INET) fputs("get_addr ", stdout);
        if (get_prefix(&p, t, AF_UNSPEC) != 0 || p.bit_len != 8 || std::strcmp(t, "10.0.0.0/8") != 0)
            fputs("get_prefix ", stdout);
        const uint32_t a = get_addr32("1.2.3.4");
        // get_addr32 returns the address in network order, so its bytes in memory are 1, 2, 3, 4
        // on any host.
        uint8_t b[4];
        std::memcpy(b, &a, 4);
        if (b[0] != 1 || b[1] != 2 || b[2] != 3 || b[3] != 4) fputs("get_addr32 ", stdout);
        if (get_addr32("any") != 0) fputs("get_addr32-any ", stdout);
        // The short form fills from the left here as well: 0x0a010000 is 10.1.0.0.
        if (get_addr32("10.1") != htonl(0x0a010000)) fputs("get_addr32-short ", stdout);
    });
    // The child came back from all the calls, so none of the good words took the fatal path.
    EXPECT_TRUE(r.returned);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
}

}  // namespace
