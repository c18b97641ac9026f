// SPDX-License-Identifier: MIT
// Copyright the kestova developers
#include <kestova.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr uint8_t guard = 0xa5;

struct a2n_row {
    const char *text;
    int out_len;
    bool ok;
    std::vector<uint8_t> bytes;  // what out holds afterwards (guard: not written)
};

TEST(HexstringA2n, Table) {
    const uint8_t g = guard;
    const a2n_row rows[] = {
        {"", 4, true, {0, 0, 0, 0}},
        {":", 4, true, {0, 0, 0, 0}},
        {"a:B:cD", 4, true, {0x0a, 0x0b, 0xcd, 0x00}},
        {"1::2", 3, true, {0x01, 0x00, 0x02}},
        {"1::2:", 5, true, {0x01, 0x00, 0x02, 0x00, 0x00}},
        {"aa:bb:cc:dd", 2, true, {0xaa, 0xbb}},
        {"aa:bb:zz", 2, false, {0xaa, 0xbb}},
        {"aa:zz:bb", 4, false, {0xaa, g, g, g}},
        {"0ff", 1, true, {0xff}},
        {"00000000ff", 1, true, {0xff}},
        {"000000000000000000000000000000001", 1, true, {0x01}},
        {"fff", 1, false, {g}},
        {"100", 1, false, {g}},
        {"100000000", 1, false, {g}},
        // Far more digits than any integer holds: never wraps to a small
        // value.
        {"1000000000000000000000000000000000000000", 1, false, {g}},
        {"10000000000000000000000000000000000000ff", 1, false, {g}},
        {"0x1", 1, false, {g}},
        {"1 2", 1, false, {g}},
        {" 12", 1, false, {g}},
        {"12 ", 1, false, {g}},
        {"+1", 1, false, {g}},
        {"-1", 1, false, {g}},
        {"1:g", 2, false, {0x01, g}},
        {"\xc3\xa9", 1, false, {g}},
        {"ab:cd", 0, true, {}},
        {"zz", 0, false, {}},
        {"ab:cd:ef:zz", 0, false, {}},
        {"ab", -1, true, {}},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(::testing::Message() << "\"" << r.text << "\", " << r.out_len);
        // One guard byte beyond out_len catches any write past the end.
        uint8_t out[64];
        memset(out, guard, sizeof out);
        uint8_t *got = hexstring_a2n(r.text, out, r.out_len);
        EXPECT_EQ(got, r.ok ? out : nullptr);
        size_t n = r.bytes.size();
        EXPECT_EQ(std::vector<uint8_t>(out, out + n), r.bytes);
        EXPECT_EQ(out[n], guard);
    }
}

TEST(HexstringA2n, EveryByteValueBothCases) {
    for (unsigned v = 0; v < 256; ++v) {
        char lower[8], upper[8];
        snprintf(lower, sizeof lower, "%x", v);
        snprintf(upper, sizeof upper, "%02X", v);
        uint8_t out[1] = {0};
        ASSERT_EQ(hexstring_a2n(lower, out, 1), out) << lower;
        EXPECT_EQ(out[0], v);
        out[0] = 0;
        ASSERT_EQ(hexstring_a2n(upper, out, 1), out) << upper;
        EXPECT_EQ(out[0], v);
    }
}

// The conversion's steps, component by component, with the C library's
// strtoul for the value; the bytes out would hold afterwards.
bool steps_model(const std::string &text, int out_len, std::vector<uint8_t> &bytes) {
    bytes.clear();
    size_t at = 0;
    for (;;) {
        const size_t colon = text.find(':', at);
        const std::string c = text.substr(at, colon == std::string::npos ? std::string::npos : colon - at);
        if (c.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return false;
        const size_t first = c.find_first_not_of('0');
        const std::string digits = first == std::string::npos ? "" : c.substr(first);
        if (digits.size() > 2) return false;
        const unsigned long v = digits.empty() ? 0 : std::strtoul(digits.c_str(), nullptr, 16);
        if (int(bytes.size()) < out_len) bytes.push_back(uint8_t(v));
        if (colon == std::string::npos) break;
        at = colon + 1;
    }
    while (int(bytes.size()) < out_len) bytes.push_back(0);
    return true;
}

// Hardware-address-like texts: mostly six two-digit components, with one
// thing changed (a digit too many or too few, a missing, extra or doubled
// colon, a byte that is no digit, a trailing byte), into every buffer size.
TEST(HexstringA2n, AgreesWithTheStepsOnGeneratedWords) {
    static const char hex[] = "0123456789abcdefABCDEF";
    static const char other[] = ":g x\xe9-0";
    std::mt19937 r(3);
    int six_pairs = 0;
    for (int i = 0; i < 200000; ++i) {
        std::string w;
        for (int k = 0; k < 6; ++k) {
            if (k > 0) w += ':';
            w += hex[r() % 22];
            w += hex[r() % 22];
        }
        if (r() % 2 == 0) {
            const size_t at = r() % (w.size() + 1);
            switch (r() % 3) {
            case 0: w.insert(at, 1, other[r() % (sizeof other - 1)]); break;
            case 1: if (at < w.size()) w.erase(at, 1); break;
            default: w.insert(at, 1, hex[r() % 22]); break;
            }
        }
        const int out_len = int(r() % 9);
        std::vector<uint8_t> want;
        const bool ok = steps_model(w, out_len, want);
        uint8_t out[16];
        memset(out, guard, sizeof out);
        uint8_t *got = hexstring_a2n(w.c_str(), out, out_len);
        ASSERT_EQ(got, ok ? out : nullptr) << "\"" << w << "\", " << out_len;
        if (ok) {
            ASSERT_EQ(std::vector<uint8_t>(out, out + out_len), want) << "\"" << w << "\", " << out_len;
            six_pairs += w.size() == 17 && out_len >= 6;
        }
        ASSERT_EQ(out[out_len], guard) << "\"" << w << "\", " << out_len;
    }
    EXPECT_GT(six_pairs, 20000);  // the usual form, into buffers that take it
}

// The text the full conversion gives, for comparison with shortened ones.
std::string full_text(const std::vector<uint8_t> &in) {
    std::string s;
    for (size_t i = 0; i < in.size(); ++i) {
        char pair[3];
        snprintf(pair, sizeof pair, "%02x", in[i]);
        if (i > 0) s += ':';
        s += pair;
    }
    return s;
}

TEST(HexstringN2a, Examples) {
    const uint8_t in[] = {0x00, 0x0a, 0xff};
    struct {
        int in_len, out_size;
        const char *text;
    } rows[] = {
        {3, 9, "00:0a:ff"},
        {3, 10, "00:0a:ff"},
        {3, 6, "00:0a"},
        {3, 7, "00:0a"},
        {3, 8, "00:0a"},
        {1, 3, "00"},
        {3, 3, "00"},
        {3, 5, "00"},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(::testing::Message() << r.in_len << " bytes, size " << r.out_size);
        char out[16];
        memset(out, 'G', sizeof out);
        EXPECT_EQ(hexstring_n2a(in, r.in_len, out, r.out_size), out);
        EXPECT_STREQ(out, r.text);
        for (int i = int(strlen(r.text)) + 1; i < int(sizeof out); ++i)
            EXPECT_EQ(out[i], 'G') << "byte " << i;
    }
    const uint8_t one = 0x05;
    char out[3];
    hexstring_n2a(&one, 1, out, 3);
    EXPECT_EQ(std::string(out, 3), std::string("05\0", 3));
}

// Every input length and every buffer size: nothing is written at or past
// out_size, the text is the longest whole-pair prefix of the full text that
// fits, and it is terminated.  Sizes below 3 (and lengths of 0 or less)
// give the empty string when there is room for it.
TEST(HexstringN2a, NeverWritesPastOutSize) {
    std::vector<uint8_t> in(12);
    for (size_t i = 0; i < in.size(); ++i) in[i] = uint8_t(i * 37 + 5);
    for (int in_len = -1; in_len <= int(in.size()); ++in_len) {
        std::vector<uint8_t> used(in.begin(), in.begin() + (in_len > 0 ? in_len : 0));
        const std::string full = full_text(used);
        for (int out_size = -1; out_size <= 3 * int(in.size()) + 4; ++out_size) {
            SCOPED_TRACE(::testing::Message() << in_len << " bytes, size " << out_size);
            char buf[64];
            memset(buf, 'G', sizeof buf);
            char *out = buf + 8;  // guard bytes on both sides
            ASSERT_EQ(hexstring_n2a(in.data(), in_len, out, out_size), out);
            for (char *p = buf; p < out; ++p) ASSERT_EQ(*p, 'G');
            int limit = out_size > 0 ? out_size : 0;
            for (char *p = out + limit; p < buf + sizeof buf; ++p) ASSERT_EQ(*p, 'G');
            if (out_size <= 0) continue;
            size_t pairs = std::min<size_t>(used.size(), size_t(out_size / 3));
            std::string expected = full.substr(0, pairs == 0 ? 0 : pairs * 3 - 1);
            ASSERT_EQ(std::string(out), expected);
            ASSERT_LT(expected.size(), size_t(out_size));
        }
    }
}

TEST(HexstringN2a, RoundTripsThroughA2n) {
    uint8_t in[6] = {0xde, 0xad, 0x00, 0xbe, 0xef, 0x01};
    char text[18];
    hexstring_n2a(in, 6, text, sizeof text);
    EXPECT_STREQ(text, "de:ad:00:be:ef:01");
    uint8_t back[6] = {};
    ASSERT_EQ(hexstring_a2n(text, back, 6), back);
    EXPECT_EQ(memcmp(in, back, 6), 0);
}

}  // namespace
