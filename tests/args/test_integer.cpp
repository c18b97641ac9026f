// SPDX-License-Identifier: MIT
// Copyright the kestova developers
#include <kestova.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <limits>

namespace {

// One row: text, base, expected result, expected value when 0.  Every row
// also checks that a failure leaves *out untouched.
template <class T>
struct row {
    // May be null. The trace then prints (null), because the pointer must not be streamed as a
    // string.
    const char *text;
    int base;
    int ret;
    // Read only when ret is 0; the failing rows carry 0 as filler.
    T value;
};

// Callers name T themselves, since braced rows give the compiler nothing to deduce it from, while
// F follows from the parser passed in. The checks are EXPECTs, so one bad row does not hide the
// rows after it.
template <class T, class F>
void check_rows(F parse, const char *name, std::initializer_list<row<T>> rows) {
    for (const auto &r : rows) {
        // A sentinel that no row expects as a result.
        const T sentinel = T(0x5a);
        T out = sentinel;
        int got = parse(&out, r.text, r.base);
        SCOPED_TRACE(::testing::Message() << name << "(\"" << (r.text ? r.text : "(null)")
                                          << "\", " << r.base << ")");
        EXPECT_EQ(got, r.ret);
        if (r.ret == 0)
            EXPECT_EQ(out, r.value);
        else
            EXPECT_EQ(out, sentinel);
    }
}

TEST(Integers, U16SyntaxAndBases) {
    // Base 0 takes the base from the prefix: "0x10" is 16, "010" is 8, and "08" fails because 8 is
    // no octal digit. White space may lead but not trail. A bare "0x" is refused in base 16 as
    // well as base 0, although its "0" alone would be a number.
    check_rows<uint16_t>(get_u16, "get_u16", {
        {nullptr, 10, -1, 0},
        {"", 10, -1, 0},
        {"42", 10, 0, 42},
        {" 42", 10, 0, 42},
        {"\t\n\v\f\r 7", 10, 0, 7},
        {"42 ", 10, -1, 0},
        {"-", 10, -1, 0},
        {"+", 10, -1, 0},
        {"   ", 10, -1, 0},
        {"+7", 10, 0, 7},
        {"0x10", 0, 0, 16},
        {"0X10", 0, 0, 16},
        {"010", 0, 0, 8},
        {"08", 0, -1, 0},
        {"0", 0, 0, 0},
        {"0x10", 10, -1, 0},
        {"ff", 16, 0, 255},
        {"0xff", 16, 0, 255},
        {"0XFF", 16, 0, 255},
        {"0x", 16, -1, 0},
        {"0x", 0, -1, 0},
        {"0xg", 16, -1, 0},
        {"z", 36, 0, 35},
        {"101", 2, 0, 5},
        {"65535", 10, 0, 65535},
        {"65536", 10, -1, 0},
        {"-1", 10, -1, 0},
        {"-0", 10, 0, 0},
        {"0x5a", 16, 0, 0x5a},
    });
}

TEST(Integers, NarrowUnsigned) {
    // Values too wide for the type must be refused, not cut down to their low bits: 256 and
    // 4294967296 would both become 0 that way. "0377" in base 0 is octal, 3*64 + 7*8 + 7 = 255,
    // the largest value that fits.
    check_rows<uint8_t>(get_u8, "get_u8", {
        {"255", 10, 0, 255},
        {"0", 10, 0, 0},
        {"256", 10, -1, 0},
        {"-1", 10, -1, 0},
        {"4294967296", 10, -1, 0},  // saturates, then out of range
        {"0377", 0, 0, 255},
        {"12x", 10, -1, 0},
    });
}

TEST(Integers, ThirtyTwoBitUnsignedSaturatesOnEveryHost) {
    // Too large a number still returns 0, with the value held at 4294967295, even where the C
    // library's unsigned long has 64 bits. A minus sign negates modulo 2^32, so -4294967295 gives
    // 1, but a magnitude that overflows saturates and is not negated, so -4294967296 gives the
    // maximum. "1z141z3" is 4294967295 in base 36 and "1z141z4" is one more. The first row spells
    // out its type because auto deduces the list type from it.
    auto rows = {
        row<uint32_t>{"4294967295", 10, 0, 4294967295u},
        {"4294967296", 10, 0, 4294967295u},
        {"99999999999", 10, 0, 4294967295u},
        {"99999999999999999999999999", 10, 0, 4294967295u},
        {"-1", 10, 0, 4294967295u},
        {"-4294967295", 10, 0, 1u},
        {"-4294967296", 10, 0, 4294967295u},
        {"-2147483648", 10, 0, 2147483648u},
        {"0xffffffff", 0, 0, 4294967295u},
        {"0x100000000", 0, 0, 4294967295u},
        {"00000000000000000000000012", 10, 0, 12u},
        {"zzzzzzz", 36, 0, 4294967295u},
        {"1z141z3", 36, 0, 4294967295u},
        {"1z141z4", 36, 0, 4294967295u},
        {"1z141z3", 35, -1, 0},  // 'z' is no digit in base 35
    };
    check_rows<uint32_t>(get_u32, "get_u32", rows);
    // Handing over the uint32_t rows compiles only where uint32_t and unsigned int are the same
    // type.
    check_rows<unsigned int>(get_unsigned, "get_unsigned", rows);
}

TEST(Integers, SaturationSetsErangeLikeTheCLibrary) {
    uint32_t v;
    // The return value is 0 with or without saturation, so a caller who needs to tell them apart
    // must clear errno before the call and look for ERANGE after it.
    errno = 0;
    ASSERT_EQ(get_u32(&v, "4294967296", 10), 0);
    EXPECT_EQ(errno, ERANGE);
    // The parsers do not reset errno themselves.
    errno = EBADF;
    ASSERT_EQ(get_u32(&v, "7", 10), 0);
    EXPECT_EQ(errno, EBADF);
}

TEST(Integers, SignedThirtyTwoBit) {
    // Saturation works towards both ends and still returns 0. "0x80000000" is one past the maximum
    // and gives 2147483647; it does not wrap round to the minimum.
    check_rows<int>(get_integer, "get_integer", {
        {"2147483647", 10, 0, 2147483647},
        {"2147483648", 10, 0, 2147483647},
        {"-2147483648", 10, 0, std::numeric_limits<int>::min()},
        {"-2147483649", 10, 0, std::numeric_limits<int>::min()},
        {"99999999999999999999", 10, 0, 2147483647},
        {"-99999999999999999999", 10, 0, std::numeric_limits<int>::min()},
        {"-0x10", 0, 0, -16},
        {"0x7fffffff", 16, 0, 2147483647},
        {"0x80000000", 16, 0, 2147483647},
        {" -5", 10, 0, -5},
        {"-5 ", 10, -1, 0},
    });
}

TEST(Integers, NarrowSigned) {
    // Unlike the 32-bit parser, the narrow ones refuse what does not fit. 4294967295 must not slip
    // through as -1, which its low 16 bits would spell.
    check_rows<int16_t>(get_s16, "get_s16", {
        {"-32768", 10, 0, -32768},
        {"32767", 10, 0, 32767},
        {"-32769", 10, -1, 0},
        {"32768", 10, -1, 0},
        {"4294967295", 10, -1, 0},  // 2147483647 after saturation
        {"-0x8000", 0, 0, -32768},
    });
    check_rows<int8_t>(get_s8, "get_s8", {
        {"-128", 10, 0, -128},
        {"127", 10, 0, 127},
        {"-129", 10, -1, 0},
        {"128", 10, -1, 0},
        {"+0", 10, 0, 0},
        {"-", 10, -1, 0},
    });
}

TEST(Integers, SixtyFourBit) {
    // The largest 64-bit value is refused just like an overflow, so the highest result is
    // 18446744073709551614. Negative text wraps modulo 2^64: -2 lands on that highest result and
    // is accepted, while -1 lands on the refused value.
    check_rows<uint64_t>(get_u64, "get_u64", {
        {"4294967296", 10, 0, 4294967296ull},
        {"18446744073709551614", 10, 0, 18446744073709551614ull},
        {"-2", 10, 0, 18446744073709551614ull},
        {"18446744073709551615", 10, -1, 0},
        {"18446744073709551616", 10, -1, 0},
        {"-1", 10, -1, 0},
        {"0xfffffffffffffffe", 0, 0, 0xfffffffffffffffeull},
        {"", 10, -1, 0},
        {nullptr, 10, -1, 0},
    });
}

TEST(Integers, BaseOutsideContractFailsWithoutWriting) {
    // 1 and 37 lie directly outside the usable bases 2 to 36, and 0 is left out because it means
    // detection by prefix. The outputs start at 9 so that a stray write of the parsed 1 would
    // show.
    for (int base : {-1, 1, 37, 1000}) {
        uint32_t u = 9;
        int i = 9;
        uint64_t w = 9;
        EXPECT_EQ(get_u32(&u, "1", base), -1) << base;
        EXPECT_EQ(get_integer(&i, "1", base), -1) << base;
        EXPECT_EQ(get_u64(&w, "1", base), -1) << base;
        EXPECT_EQ(u, 9u);
        EXPECT_EQ(i, 9);
        EXPECT_EQ(w, 9u);
    }
}

// Every 16-bit value printed in decimal, hex and octal reads back.
TEST(Integers, EveryU16RoundTripsInThreeBases) {
    char buf[32];
    for (unsigned v = 0; v <= 65535; ++v) {
        uint16_t out;
        snprintf(buf, sizeof buf, "%u", v);
        ASSERT_EQ(get_u16(&out, buf, 0), 0) << buf;
        ASSERT_EQ(out, v);
        // For 0 this prints a plain "0" without the 0x prefix, which base 0 reads as zero all the
        // same.
        snprintf(buf, sizeof buf, "%#x", v);
        ASSERT_EQ(get_u16(&out, buf, 0), 0) << buf;
        ASSERT_EQ(out, v);
        // No leading 0 is printed here, so the base has to be passed as 8: the value 8 prints as
        // "10", which base 0 would read as ten.
        snprintf(buf, sizeof buf, "%o", v);
        ASSERT_EQ(get_u16(&out, buf, 8), 0) << buf;
        ASSERT_EQ(out, v);
    }
}

}  // namespace
