// SPDX-License-Identifier: MIT
// Copyright the kestova developers
#include <kestova.h>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "child.h"
#include "printer_sizes.h"

using kestova_test::run_in_child;

namespace {

// What one call to ll_addr_a2n did, carried back from the child process through its two output
// streams.
struct a2n_result {
    int ret;
    std::vector<uint8_t> out;  // all of out, untouched bytes included
    std::string text;          // the text afterwards, up to its original end
    // What the child wrote to standard error, empty when no message was printed.
    std::string err;
};

// Runs ll_addr_a2n in a child, so that its message can be checked byte for
// byte, and reports what it returned and what it left behind.
a2n_result a2n(const std::string &input, int out_size) {
    // The child reports on stdout: the return value, the bytes of out, and
    // the text afterwards, NULs shown as '|'.
    auto r = run_in_child([&] {
        // The parser overwrites colons with NULs in the caller's text, so it gets a writable copy
        // and input stays as it was.
        std::vector<char> text(input.begin(), input.end());
        text.push_back('\0');
        // The buffer has 16 bytes whatever out_size says, so a write past out_size changes an 0xee
        // byte and is seen.
        std::vector<unsigned char> out(16, 0xee);
        int ret = ll_addr_a2n(out.data(), out_size, text.data());
        std::printf("%d\n", ret);
        for (unsigned char b : out) std::printf("%02x", b);
        std::printf("\n");
        // The loop runs to the input's length. Printing with %s would stop at the first colon that
        // was cut.
        for (size_t i = 0; i < input.size(); ++i) std::putchar(text[i] == '\0' ? '|' : text[i]);
    });
    a2n_result res{};
    // A fatal ASSERT needs a void function, so this helper that returns a value uses EXPECT.
    EXPECT_TRUE(r.returned);
    std::sscanf(r.out.c_str(), "%d", &res.ret);
    // The first two newlines separate the return value, the hex dump and the text. The text comes
    // last and is taken to the end of the output.
    const size_t line1 = r.out.find('\n'), line2 = r.out.find('\n', line1 + 1);
    const std::string hex = r.out.substr(line1 + 1, line2 - line1 - 1);
    // Two hex digits make one byte, so the 32 digits of the dump give back the 16 bytes of out.
    for (size_t i = 0; i + 1 < hex.size(); i += 2) res.out.push_back(uint8_t(std::stoul(hex.substr(i, 2), nullptr, 16)));
    res.text = r.out.substr(line2 + 1);
    res.err = r.err;
    return res;
}

// Pads the expected bytes to 16 with the same 0xee that a2n() fills out with, so one comparison
// checks both what was stored and what had to stay untouched.
std::vector<uint8_t> with_rest(std::vector<uint8_t> lead) {
    lead.resize(16, 0xee);
    return lead;
}

// Success returns the number of bytes stored, which may be less than out_size. A colon is cut
// before its component is read, so with seven components and room for six the sixth colon is gone
// too, though "7f" is not read. "-ffffff01" is 2^32 - 0xffffff01 = 255 and so fits a byte.
TEST(LlAddrA2n, ColonSeparatedBytes) {
    const struct {
        const char *text;
        int out_size;
        int ret;
        std::vector<uint8_t> bytes;
        const char *after;
    } rows[] = {
        {"00:1b:21:3c:4d:5e", 6, 6, {0, 27, 33, 60, 77, 94}, "00|1b|21|3c|4d|5e"},
        {"0:1b:21:3c:4d:5e", 6, 6, {0, 27, 33, 60, 77, 94}, "0|1b|21|3c|4d|5e"},
        {"0x00:1B:21:3C:4D:5E", 6, 6, {0, 27, 33, 60, 77, 94}, "0x00|1B|21|3C|4D|5E"},
        {"00:1b:21", 6, 3, {0, 27, 33}, "00|1b|21"},
        // Once out is full the rest is not read, a bad component included.
        {"00:1b:21:3c:4d:5e:7f", 6, 6, {0, 27, 33, 60, 77, 94}, "00|1b|21|3c|4d|5e|7f"},
        {"00:1b:zz", 2, 2, {0, 27}, "00|1b|zz"},
        {"ff", 1, 1, {255}, "ff"},
        // sscanf's "%x": white space, a sign, "0x", and junk after the number.
        {" 1: +2:-0:0x:0X3 :7g", 8, 6, {1, 2, 0, 0, 3, 7}, " 1| +2|-0|0x|0X3 |7g"},
        {"-ffffff01", 1, 1, {255}, "-ffffff01"},  // negation modulo 2^32
        {"000000000000000000000000ff", 1, 1, {255}, "000000000000000000000000ff"},
        // No room: nothing is read.
        {"zz:yy", 0, 0, {}, "zz:yy"},
        {"", 0, 0, {}, ""},
        {"00:11", -3, 0, {}, "00:11"},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(::testing::Message() << "\"" << r.text << "\" out_size " << r.out_size);
        a2n_result got = a2n(r.text, r.out_size);
        EXPECT_EQ(got.ret, r.ret);
        EXPECT_EQ(got.out, with_rest(r.bytes));
        EXPECT_EQ(got.text, r.after);
        // A component left unread because out is full must not cause a message.
        EXPECT_EQ(got.err, "");
    }
}

// Bytes stored before the bad component stay in out: "00:zz:21" leaves 0 in the first byte and
// returns -1. The message names the component alone, without what follows its colon. A trailing or
// doubled colon makes an empty component, which is bad as well. "-1" becomes 0xffffffff, which is
// above 255.
TEST(LlAddrA2n, BadComponentsAreNamedAlone) {
    const struct {
        const char *text;
        std::vector<uint8_t> stored;
        const char *message;
    } rows[] = {
        {"00:zz:21", {0}, "\"zz\" is invalid lladdr.\n"},
        {"00:100", {0}, "\"100\" is invalid lladdr.\n"},
        {"00::21", {0}, "\"\" is invalid lladdr.\n"},
        {"00:1b:", {0, 27}, "\"\" is invalid lladdr.\n"},
        {"", {}, "\"\" is invalid lladdr.\n"},
        {":", {}, "\"\" is invalid lladdr.\n"},
        {"x1", {}, "\"x1\" is invalid lladdr.\n"},
        {"-", {}, "\"-\" is invalid lladdr.\n"},
        {"- 1", {}, "\"- 1\" is invalid lladdr.\n"},
        {"-1", {}, "\"-1\" is invalid lladdr.\n"},
        {"%s%n", {}, "\"%s%n\" is invalid lladdr.\n"},
        // Beyond 32 bits the value saturates, as on the 32-bit target;
        // it is never cut down to its low bits.
        {"100000000", {}, "\"100000000\" is invalid lladdr.\n"},
        {"aa:10000000001", {0xaa}, "\"10000000001\" is invalid lladdr.\n"},
        {"-1ffffff01", {}, "\"-1ffffff01\" is invalid lladdr.\n"},
        {"ffffffffffffffffffffffff00", {}, "\"ffffffffffffffffffffffff00\" is invalid lladdr.\n"},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.text);
        // Room for six is more than any row can fill, so the bad component is reached in each of
        // them.
        a2n_result got = a2n(r.text, 6);
        EXPECT_EQ(got.ret, -1);
        EXPECT_EQ(got.out, with_rest(r.stored));
        EXPECT_EQ(got.err, r.message);
    }
}

TEST(LlAddrA2n, DottedIpv4) {
    const struct {
        const char *text;
        int out_size;
        int ret;
        std::vector<uint8_t> bytes;
        const char *message;
    } rows[] = {
        {"1.2.3.4", 4, 4, {1, 2, 3, 4}, ""},
        {"1.2.3.4", 16, 4, {1, 2, 3, 4}, ""},
        {"10.1", 6, 4, {10, 1, 0, 0}, ""},
        {"0x7f.1", 4, 4, {127, 1, 0, 0}, ""},
        {"1.2.3.4", 3, -1, {}, ""},
        {"1.2.3.4", 0, -1, {}, ""},
        {"1.2.3.400", 4, -1, {}, "\"1.2.3.400\" is invalid lladdr.\n"},
        // A "." anywhere makes the whole text a dotted address.
        {"00:1b.21", 6, -1, {}, "\"00:1b.21\" is invalid lladdr.\n"},
        {"any.", 6, -1, {}, "\"any.\" is invalid lladdr.\n"},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(::testing::Message() << "\"" << r.text << "\" out_size " << r.out_size);
        a2n_result got = a2n(r.text, r.out_size);
        EXPECT_EQ(got.ret, r.ret);
        // For the refused rows bytes is empty, so all 16 bytes must still be 0xee: no part of a
        // dotted address is stored before the whole of it is accepted.
        EXPECT_EQ(got.out, with_rest(r.bytes));
        EXPECT_EQ(got.text, r.text);  // the dotted form leaves the text alone
        EXPECT_EQ(got.err, r.message);
    }
}

TEST(LlAddrA2n, ComponentsAgreeWithSscanfHex) {
    // Every component alone, compared with the C library's own sscanf("%x")
    // wherever the magnitude fits 32 bits (beyond, a 64-bit host's sscanf
    // keeps the low bits, where the 32-bit target saturates).
    auto r = run_in_child([] {
        // Zeros and blanks are repeated to make prefixes and leading white space frequent. There
        // is no ":" or "." here, so a word stays one component and is not taken for a dotted
        // address.
        const std::string alphabet = "0123456789abcdefABCDEFxX0000  +-\tg";
        std::mt19937 rng(11);
        // agreed counts the words compared without a mismatch, converted those that sscanf read as
        // a value of at most 255.
        int agreed = 0, converted = 0;
        for (int i = 0; i < 100000; ++i) {
            std::string c;
            const int len = int(rng() % 12);
            for (int k = 0; k < len; ++k) c += alphabet[rng() % alphabet.size()];
            // With a 32-bit long the host saturates as the target does, so no word has to be left
            // out.
            if (sizeof(long) > 4) {
                errno = 0;
                const unsigned long long m = std::strtoull(c.c_str(), nullptr, 16);
                // The alphabet's blanks are space and tab, so the first other character is where a
                // sign would stand.
                const size_t sign = c.find_first_not_of(" \t");
                const bool negative = sign != std::string::npos && c[sign] == '-';
                // strtoull returns a negative number modulo 2^64, so negating it again gives the
                // magnitude: "-ff" comes back as 2^64 - 255 and turns into 255. Without this step
                // small negative words would be skipped as too large.
                if (errno == ERANGE || (negative ? 0ull - m : m) > 0xffffffffull) continue;
            }
            unsigned v = 0;
            // The order matters: v is tested only after sscanf has reported a conversion.
            const bool want_ok = std::sscanf(c.c_str(), "%x", &v) == 1 && v <= 255;
            converted += want_ok;
            std::vector<char> text(c.begin(), c.end());
            text.push_back('\0');
            unsigned char out = 0xee;
            // One byte of room is enough for one component, so the expected result is 1 or -1 and
            // not 0.
            const int got = ll_addr_a2n(&out, 1, text.data());
            if (got != (want_ok ? 1 : -1) || (want_ok && out != v)) {
                // This line does not start with a number, so the parent's sscanf for two counts
                // fails and shows it as the failure text.
                std::printf("mismatch on \"%s\": %d %u\n", c.c_str(), got, unsigned(out));
                return;
            }
            ++agreed;
        }
        std::printf("%d %d", agreed, converted);
    });
    ASSERT_TRUE(r.returned);
    int agreed = 0, converted = 0;
    ASSERT_EQ(std::sscanf(r.out.c_str(), "%d %d", &agreed, &converted), 2) << r.out;
    // Lower bounds on the counts, so that the test cannot pass by skipping nearly every word or by
    // generating only bad ones.
    EXPECT_GT(agreed, 50000);
    EXPECT_GT(converted, 5000);
}

// Whole colon-separated words, mostly in the usual six-pair form and near
// it, against the same steps done with sscanf("%x") on each component:
// the count, the bytes, the colons cut and the messages.
TEST(LlAddrA2n, WordsAgreeWithSscanfHexSteps) {
    auto r = run_in_child([] {
        std::mt19937 rng(6);
        const std::string digits = "0123456789abcdefABCDEF";
        // The ":" in this set can split a component in two, so a word may have more components
        // than parts.
        const std::string odd = "gxX :+-\t";
        std::string expected_err;
        for (int i = 0; i < 50000; ++i) {
            std::string w;
            // Three words in four have six parts, the others one to eight, so both too few and too
            // many bytes for out_size occur.
            const int parts = rng() % 4 == 0 ? 1 + int(rng() % 8) : 6;
            for (int k = 0; k < parts; ++k) {
                if (k > 0) w += ':';
                // One part in six has zero to three characters: an empty component, a single digit
                // or, with three digits, a value that may exceed 255.
                const int len = rng() % 6 == 0 ? int(rng() % 4) : 2;
                for (int d = 0; d < len; ++d)
                    w += rng() % 40 == 0 ? odd[rng() % odd.size()] : digits[rng() % digits.size()];
            }
            // At most 8, the size of want and got, so neither side can write past its array.
            const int out_size = rng() % 5 == 0 ? int(rng() % 9) : 6;

            // Both sides write NULs into their text, so each works on its own copy. The copies are
            // compared afterwards to check which colons were cut.
            std::vector<char> want_text(w.begin(), w.end()), got_text(w.begin(), w.end());
            want_text.push_back('\0');
            got_text.push_back('\0');
            unsigned char want[8], got[8];
            memset(want, 0xee, sizeof want);
            memset(got, 0xee, sizeof got);
            // With no room the model's loop is skipped: the result is 0, the text stays whole and
            // no message is expected, even for a bad word.
            int want_ret = 0;
            if (out_size > 0) {
                int stored = 0;
                for (char *p = want_text.data();;) {
                    char *colon = strchr(p, ':');
                    // The colon is cut before the conversion, so that sscanf and the message see
                    // this component alone.
                    if (colon != nullptr) *colon = '\0';
                    unsigned v;
                    if (std::sscanf(p, "%x", &v) != 1 || v > 255) {
                        // Messages of all iterations are gathered in order and compared with the
                        // whole of standard error in the parent.
                        expected_err += std::string("\"") + p + "\" is invalid lladdr.\n";
                        want_ret = -1;
                        break;
                    }
                    want[stored++] = uint8_t(v);
                    // Tested after the cut and the store, so a full buffer ends the word with its
                    // last colon already gone. Then the count is returned and the remaining
                    // components are not judged.
                    if (colon == nullptr || stored == out_size) {
                        want_ret = stored;
                        break;
                    }
                    p = colon + 1;
                }
            }
            const int got_ret = ll_addr_a2n(got, out_size, got_text.data());
            // The vectors are compared over their full length, past any NUL, so a colon cut in one
            // copy and not in the other is found.
            if (got_ret != want_ret || memcmp(want, got, sizeof want) != 0 || want_text != got_text) {
                std::printf("mismatch on \"%s\" with %d: %d, expected %d\n", w.c_str(), out_size, got_ret,
                            want_ret);
                return;
            }
        }
        fflush(stderr);
        // The expected messages travel on stdout behind their length, while the real ones are on
        // stderr. Each message begins with a quotation mark, so the digits of the length end
        // there.
        std::printf("%zu", expected_err.size());
        std::fputs(expected_err.c_str(), stdout);
    });
    ASSERT_TRUE(r.returned);
    ASSERT_FALSE(r.out.empty());
    const size_t n = std::stoul(r.out);
    // Drops as many characters as the length has digits; the rest is the expected messages.
    const std::string expected_err = r.out.substr(std::to_string(n).size());
    EXPECT_EQ(expected_err.size(), n) << r.out.substr(0, 200);
    // At least one generated word must have been bad, or the messages would not have been tested
    // at all.
    EXPECT_GT(n, 0u);
    EXPECT_EQ(r.err, expected_err);
}

// The address form needs both the right length and the right type. Four bytes with type 1, 769 or
// 777 stay hex pairs, and so do three or five bytes with type 768.
TEST(LlAddrN2a, HexPairs) {
    const struct {
        std::vector<uint8_t> addr;
        int type;
        const char *text;
    } rows[] = {
        {{0, 27, 33, 60, 77, 94}, 1, "00:1b:21:3c:4d:5e"},
        {{192, 0, 2, 1}, 1, "c0:00:02:01"},
        {{192, 0, 2, 1}, 769, "c0:00:02:01"},
        {{192, 0, 2, 1}, 777, "c0:00:02:01"},
        {{192, 0, 2, 1, 7}, 768, "c0:00:02:01:07"},
        {{255}, 1, "ff"},
        {{0xab, 0xcd, 0xef}, 768, "ab:cd:ef"},
    };
    for (const auto &r : rows) {
        char buf[64];
        ASSERT_EQ(ll_addr_n2a(r.addr.data(), int(r.addr.size()), r.type, buf, sizeof buf), buf);
        EXPECT_STREQ(buf, r.text);
    }
}

// Four bytes with type 768, 776 or 778 print as IPv4, and sixteen bytes with type 769 as IPv6. The
// same sixteen bytes with type 768 are hex pairs again.
TEST(LlAddrN2a, TunnelEndpointsAsIpAddresses) {
    const uint8_t v4[4] = {192, 0, 2, 1};
    for (int type : {768, 776, 778}) {
        char buf[16];
        ASSERT_EQ(ll_addr_n2a(v4, 4, type, buf, sizeof buf), buf);
        EXPECT_STREQ(buf, "192.0.2.1");
    }
    uint8_t v6[16];
    ASSERT_EQ(inet_pton(AF_INET6, "2001:db8::1", v6), 1);
    char buf[64];
    ASSERT_EQ(ll_addr_n2a(v6, 16, 769, buf, sizeof buf), buf);
    EXPECT_STREQ(buf, "2001:db8::1");
    ASSERT_EQ(ll_addr_n2a(v6, 16, 768, buf, sizeof buf), buf);
    EXPECT_STREQ(buf, "20:01:0d:b8:00:00:00:00:00:00:00:00:00:00:00:01");
    // inet_ntop's refusal of a short buffer is passed on.
    char small[9];
    EXPECT_EQ(ll_addr_n2a(v4, 4, 768, small, sizeof small), nullptr);
    EXPECT_EQ(ll_addr_n2a(v6, 16, 769, buf, 11), nullptr);
}

// With a length of zero or less the printer returns buf and writes nothing, not even a NUL. A
// caller that prints the result must have put a terminated string there first.
TEST(LlAddrN2a, NoBytesLeaveTheBufferAlone) {
    const uint8_t b[1] = {1};
    for (int len : {0, -1}) {
        char buf[8] = "keep";
        EXPECT_EQ(ll_addr_n2a(b, len, 1, buf, sizeof buf), buf);
        EXPECT_STREQ(buf, "keep");
    }
}

TEST(LlAddrN2a, ShortBuffersGetTheLeadingPartTerminated) {
    std::vector<uint8_t> addr;
    for (int n = 1; n <= 8; ++n) {
        // The bytes are 0x1a, 0x2a and so on to 0x8a. They all differ, so a pair printed in the
        // wrong place is noticed.
        addr.push_back(uint8_t(0x10 * n + 0x0a));
        char full[64];
        ASSERT_EQ(ll_addr_n2a(addr.data(), n, 1, full, sizeof full), full);
        // Two digits per byte and a colon between neighbours: 3n - 1 characters, 23 for eight
        // bytes.
        ASSERT_EQ(std::strlen(full), size_t(3 * n - 1));
        // The two forms treat a short buffer differently. Hex pairs are cut to what fits, while an
        // IP address is refused, since part of one could pass for another address.
        addr_test::check_every_size(
            full, [&](char *buf, int size) { return ll_addr_n2a(addr.data(), n, 1, buf, size); },
            addr_test::when_short::truncate);
    }
    const uint8_t v4[4] = {192, 0, 2, 1};
    addr_test::check_every_size(
        "192.0.2.1", [&](char *buf, int size) { return ll_addr_n2a(v4, 4, 776, buf, size); },
        addr_test::when_short::refuse);
}

TEST(LlAddr, PrintedTextReadsBack) {
    std::mt19937 rng(5);
    for (int i = 0; i < 1000; ++i) {
        const int n = 1 + int(rng() % 16);
        uint8_t addr[16];
        for (int k = 0; k < n; ++k) addr[k] = uint8_t(rng());
        char text[64];
        // Type 1 keeps the hex form even for 4 and 16 bytes. The longest text is 47 characters,
        // well within the buffer.
        ASSERT_EQ(ll_addr_n2a(addr, n, 1, text, sizeof text), text);
        unsigned char back[16];
        // With room for 16 the count returned comes from the text and not from the limit. The call
        // also cuts the colons in text, so text is of no use as a whole afterwards.
        ASSERT_EQ(ll_addr_a2n(back, 16, text), n);
        ASSERT_EQ(std::memcmp(back, addr, size_t(n)), 0);
    }
}

}  // namespace
