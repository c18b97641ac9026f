// SPDX-License-Identifier: MIT
// Copyright the kestova developers
// The number scanner against the host C library's strtoul, strtol and
// strtoull over many generated words.  The end position agrees for every
// word (the syntax does not depend on the width of long); the value and
// errno agree wherever the magnitude fits the scanner's width, and beyond it
// the scanner must saturate as a C library with a 32-bit long does.
//
// This file is built together with the scanner's own source, so it checks
// the scanner directly as well as through the exported parsers.
#include "internal/scan.h"

#include <kestova.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

namespace {

constexpr int kBases[] = {0, 2, 3, 7, 8, 10, 16, 36, 2, 8, 10, 16, 10, 0, 0, 16};

// Whether the host's strtoul takes a "0b" prefix (newer C libraries do in
// base 0 and 2).  The scanner does not; such words are left out where the
// two would differ by that rule alone.
bool host_takes_binary_prefix() {
    char *end;
    (void)strtoul("0b1", &end, 0);
    return *end == '\0';
}

bool has_binary_prefix(const std::string &s) {
    size_t i = 0;
    while (i < s.size() && kestova::is_c_space(static_cast<unsigned char>(s[i]))) ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    return i + 1 < s.size() && s[i] == '0' && (s[i + 1] | 0x20) == 'b';
}

bool negative_sign(const char *s) {
    while (kestova::is_c_space(static_cast<unsigned char>(*s))) ++s;
    return *s == '-';
}

std::string in_base(uint64_t v, unsigned base, bool upper) {
    const char *digits = upper ? "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"
                               : "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string out;
    do {
        out.insert(out.begin(), digits[v % base]);
        v /= base;
    } while (v != 0);
    return out;
}

// Words in the shapes that matter: blanks, signs, prefixes, runs of digits
// valid and invalid in the base, values around 2^31, 2^32 and 2^64, and
// short words of arbitrary bytes.
class word_maker {
public:
    explicit word_maker(uint64_t seed) : rng_(seed) {}

    std::string make(int base) {
        if (pick(8) == 0) return noise();
        std::string s;
        static const char blanks[] = " \t\n\v\f\r";
        if (pick(4) == 0)
            for (unsigned n = 1 + pick(3); n > 0; --n) s += blanks[pick(6)];
        switch (pick(6)) {
        case 0: s += '+'; break;
        case 1: s += '-'; break;
        default: break;
        }
        unsigned b = base == 0 ? 10 : unsigned(base);
        switch (pick(6)) {
        case 0: s += pick(2) ? "0x" : "0X"; b = base == 0 ? 16 : b; break;
        case 1: s += '0'; b = base == 0 ? 8 : b; break;
        default: break;
        }
        if (pick(3) == 0) {
            s += in_base(interesting(), b, pick(2) == 0);
        } else {
            const unsigned len = pick(5) == 0 ? pick(30) : pick(12);
            for (unsigned i = 0; i < len; ++i) s += digit(b);
        }
        if (pick(3) == 0) s += tail_byte();
        return s;
    }

private:
    unsigned pick(unsigned n) { return unsigned(rng_() % n); }

    char digit(unsigned b) {
        // Now and then a digit one past the base, to end the run there.
        unsigned d = pick(10) == 0 ? b : pick(b);
        if (d >= 36) d = 35;
        const char *set = pick(2) ? "0123456789abcdefghijklmnopqrstuvwxyz"
                                  : "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
        return set[d];
    }

    uint64_t interesting() {
        static const uint64_t anchors[] = {
            0, 1, 255, 256, 0x7fffffffu, 0x80000000u, 0xffffffffu, 0x100000000ull,
            0x7fffffffffffffffull, 0x8000000000000000ull, 0xffffffffffffffffull};
        switch (pick(3)) {
        case 0: return rng_();
        case 1: return rng_() >> pick(64);
        default: {
            uint64_t a = anchors[pick(sizeof anchors / sizeof anchors[0])];
            return a + uint64_t(int64_t(pick(5)) - 2);
        }
        }
    }

    char tail_byte() {
        static const char tails[] = " \t.:xX#-+/gzZ\x7f\x80\xff";
        return tails[pick(sizeof tails - 1)];
    }

    std::string noise() {
        static const char bytes[] = " \t\n+-0123456789abcdefxXzZ.#\x80\xff";
        std::string s;
        for (unsigned n = pick(8); n > 0; --n) s += bytes[pick(sizeof bytes - 1)];
        return s;
    }

    std::mt19937_64 rng_;
};

struct outcome {
    uint64_t value;
    ptrdiff_t taken;
    int error;
};

// What a C library whose unsigned long has 32 bits returns, derived from
// the host's strtoul (whose long may be wider).
outcome host_u32(const char *s, int base) {
    char *end;
    errno = 0;
    unsigned long r = strtoul(s, &end, base);
    outcome o{r, end - s, errno};
    const unsigned long magnitude = negative_sign(s) ? 0ul - r : r;
    if (o.error == ERANGE || magnitude > UINT32_MAX) {
        o.value = UINT32_MAX;
        o.error = ERANGE;
    } else {
        o.value = uint32_t(r);
    }
    return o;
}

outcome host_s32(const char *s, int base) {
    char *end;
    errno = 0;
    long r = strtol(s, &end, base);
    outcome o{uint64_t(int64_t(r)), end - s, errno};
    if (r < INT32_MIN || (o.error == ERANGE && r < 0)) {
        o.value = uint64_t(int64_t(INT32_MIN));
        o.error = ERANGE;
    } else if (r > INT32_MAX || o.error == ERANGE) {
        o.value = uint64_t(int64_t(INT32_MAX));
        o.error = ERANGE;
    }
    return o;
}

outcome host_u64(const char *s, int base) {
    char *end;
    errno = 0;
    unsigned long long r = strtoull(s, &end, base);
    return outcome{r, end - s, errno};
}

// A scanner without a diagnostic record.
template <class T>
using plain_scan = T (*)(const char *, const char **, int);

template <class Scan>
outcome ours(Scan scan, const char *s, int base) {
    const char *end;
    errno = 0;
    auto v = scan(s, &end, base);
    outcome o{0, end - s, errno};
    if constexpr (std::is_signed_v<decltype(v)>)
        o.value = uint64_t(int64_t(v));
    else
        o.value = uint64_t(v);
    return o;
}

::testing::AssertionResult same(const outcome &want, const outcome &got, const char *what,
                                const std::string &word, int base) {
    if (want.value == got.value && want.taken == got.taken && want.error == got.error)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << what << "(\"" << word << "\", " << base << "): C library value " << want.value
           << " taken " << want.taken << " errno " << want.error << ", scanner value "
           << got.value << " taken " << got.taken << " errno " << got.error;
}

std::vector<std::pair<std::string, int>> generated_words() {
    const bool skip_binary = host_takes_binary_prefix();
    word_maker maker(20240611);
    std::vector<std::pair<std::string, int>> words;
    for (int i = 0; i < 300000; ++i) {
        int base = kBases[i % (sizeof kBases / sizeof kBases[0])];
        if (i % 5 == 0) base = 2 + i / 5 % 35;  // every base now and then
        std::string w = maker.make(base);
        if (skip_binary && (base == 0 || base == 2) && has_binary_prefix(w)) continue;
        words.emplace_back(std::move(w), base);
    }
    return words;
}

const std::vector<std::pair<std::string, int>> &words() {
    static const auto all = generated_words();
    return all;
}

TEST(ScannerAgainstCLibrary, UnsignedThirtyTwoBit) {
    for (const auto &[w, base] : words())
        ASSERT_TRUE(same(host_u32(w.c_str(), base),
                         ours<plain_scan<uint32_t>>(kestova::scan_u32, w.c_str(), base), "strtoul", w, base));
}

TEST(ScannerAgainstCLibrary, SignedThirtyTwoBit) {
    for (const auto &[w, base] : words())
        ASSERT_TRUE(same(host_s32(w.c_str(), base),
                         ours<plain_scan<int32_t>>(kestova::scan_s32, w.c_str(), base), "strtol", w, base));
}

TEST(ScannerAgainstCLibrary, UnsignedSixtyFourBit) {
    for (const auto &[w, base] : words())
        ASSERT_TRUE(same(host_u64(w.c_str(), base),
                         ours<plain_scan<uint64_t>>(kestova::scan_u64, w.c_str(), base), "strtoull", w, base));
}

// The words at the edges of the inline conversion of short numbers, in the
// bases where it takes some: each conversion, and the whole-word reader
// with and without a record, agree with the C library.
TEST(ScannerAgainstCLibrary, EdgesOfTheShortNumbers) {
    static const char *const edges[] = {
        "", "0", "00", "07", "08", "09", "0x", "0x1", "0X1", "0xg", "7", "a", "1a", "a1", "0z",
        " 1", "+1", "-1", "1 ", "999999999", "1000000000", "2147483647", "2147483648",
        "4294967295", "4294967296", "7fffffff", "80000000", "ffffffff", "fffffffff", "0ffffffff"};
    for (int base : {0, 8, 10, 16}) {
        for (const char *w : edges) {
            const outcome u = host_u32(w, base);
            ASSERT_TRUE(same(u, ours<plain_scan<uint32_t>>(kestova::scan_u32, w, base), "strtoul", w, base));
            ASSERT_TRUE(same(host_s32(w, base), ours<plain_scan<int32_t>>(kestova::scan_s32, w, base),
                             "strtol", w, base));
            const bool whole = u.taken != 0 && w[u.taken] == '\0';
            uint32_t plain = 7, noted = 7;
            kestova::diag d;
            EXPECT_EQ(kestova::read_whole_u32(w, base, &plain), whole) << '"' << w << "\" base " << base;
            EXPECT_EQ(kestova::read_whole_u32(w, base, &noted, &d), whole) << '"' << w << "\" base " << base;
            EXPECT_EQ(plain, whole ? u.value : 7u) << '"' << w << "\" base " << base;
            EXPECT_EQ(noted, plain) << '"' << w << "\" base " << base;
            const kestova::refusal why = whole            ? kestova::refusal::none
                                         : u.taken == 0 ? kestova::refusal::no_number
                                                        : kestova::refusal::text_after;
            EXPECT_EQ(d.why, why) << '"' << w << "\" base " << base;
            if (why == kestova::refusal::text_after) {
                EXPECT_EQ(d.offset, u.taken) << '"' << w << "\" base " << base;
            }
        }
    }
}

// The exported parsers on the same words, against the C library call plus
// the whole-word and range tests they are defined by.
TEST(ScannerAgainstCLibrary, ExportedParsers) {
    for (const auto &[w, base] : words()) {
        const char *s = w.c_str();
        const outcome u = host_u32(s, base);
        const bool whole_u = !w.empty() && u.taken != 0 && s[u.taken] == '\0';
        const outcome i = host_s32(s, base);
        const bool whole_i = !w.empty() && i.taken != 0 && s[i.taken] == '\0';
        const outcome q = host_u64(s, base);
        const bool whole_q = !w.empty() && q.taken != 0 && s[q.taken] == '\0';

        uint32_t v32 = 7;
        ASSERT_EQ(get_u32(&v32, s, base), whole_u ? 0 : -1) << w << " base " << base;
        ASSERT_EQ(v32, whole_u ? u.value : 7u) << w << " base " << base;

        uint8_t v8 = 7;
        const bool fits8 = whole_u && u.value <= UINT8_MAX;
        ASSERT_EQ(get_u8(&v8, s, base), fits8 ? 0 : -1) << w << " base " << base;
        ASSERT_EQ(v8, fits8 ? u.value : 7u) << w << " base " << base;

        uint16_t v16 = 7;
        const bool fits16 = whole_u && u.value <= UINT16_MAX;
        ASSERT_EQ(get_u16(&v16, s, base), fits16 ? 0 : -1) << w << " base " << base;
        ASSERT_EQ(v16, fits16 ? u.value : 7u) << w << " base " << base;

        int vi = 7;
        ASSERT_EQ(get_integer(&vi, s, base), whole_i ? 0 : -1) << w << " base " << base;
        ASSERT_EQ(vi, whole_i ? int(int64_t(i.value)) : 7) << w << " base " << base;

        int16_t vs = 7;
        const int64_t si = int64_t(i.value);
        const bool fits_s16 = whole_i && si >= INT16_MIN && si <= INT16_MAX;
        ASSERT_EQ(get_s16(&vs, s, base), fits_s16 ? 0 : -1) << w << " base " << base;
        ASSERT_EQ(vs, fits_s16 ? si : 7) << w << " base " << base;

        uint64_t v64 = 7;
        const bool good64 = whole_q && q.value != UINT64_MAX;
        ASSERT_EQ(get_u64(&v64, s, base), good64 ? 0 : -1) << w << " base " << base;
        ASSERT_EQ(v64, good64 ? q.value : 7u) << w << " base " << base;
    }
}

}  // namespace
