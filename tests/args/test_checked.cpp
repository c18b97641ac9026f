// SPDX-License-Identifier: MIT
// Copyright the kestova developers
// The strict unsigned readers and the word splitter: each row checks the
// result, the output (written on success only), the error record's code,
// offset and reason, and that a null record changes nothing.
#include <kestova.h>

#include <gtest/gtest.h>

#include <pthread.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// The record as a refusal leaves it: a text that is terminated, fits and
// holds no newline.
void expect_sound_text(const kestova_error &e) {
    // The search for the terminator is bounded by the array, and the assertion leaves this
    // function when there is none, so strlen and strchr below never run past the end of the text.
    const void *nul = std::memchr(e.text, '\0', sizeof e.text);
    ASSERT_NE(nul, nullptr);
    EXPECT_GT(std::strlen(e.text), 0u);
    EXPECT_EQ(std::strchr(e.text, '\n'), nullptr);
}

// Every field starts with a value the tests never expect, and the text has no terminator at all. A
// call that leaves a field unwritten therefore fails a check instead of passing on leftovers.
kestova_error dirty_record() {
    kestova_error e;
    e.code = -99;
    e.offset = -99;
    std::memset(e.text, 'x', sizeof e.text);
    return e;
}

// In {"12a", 10, SYNTAX, 0, 2, "text after"} the reader stops at byte 2, the "a", and the 0 for
// the value is ignored. The RANGE and INVALID rows expect offset -1, as they concern no single
// byte.
struct number_case {
    const char *word;
    int base;
    int code;             // 0: accepted
    unsigned long long value;  // accepted: the value; refused: unused
    int offset;           // refused: the byte where reading stopped
    const char *text;     // refused: a part of the reason, or null
};

// Marks an output as unwritten. T(kept) cuts it to the reader's width, 0x5a for uint8_t and 0x5a5a
// for uint16_t, and no accepted row expects any of these values.
const unsigned long long kept = 0x5a5a5a5a5a5a5a5aull;

// Runs each row twice, first with a dirty record and then with none. The second run is compared
// with the first rather than with the row, so accepted and refused words share the same two
// checks.
template <class T>
void check_numbers(int (*parse)(T *, const char *, int, kestova_error *),
                   const std::vector<number_case> &cases) {
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string("\"") + c.word + "\" base " + std::to_string(c.base));
        T v = T(kept);
        kestova_error e = dirty_record();
        const int r = parse(&v, c.word, c.base, &e);
        if (c.code == 0) {
            EXPECT_EQ(r, 0);
            EXPECT_EQ(v, T(c.value));
            EXPECT_EQ(e.code, 0);
        } else {
            EXPECT_EQ(r, -1);
            EXPECT_EQ(v, T(kept));
            EXPECT_EQ(e.code, c.code) << e.text;
            EXPECT_EQ(e.offset, c.offset) << e.text;
            expect_sound_text(e);
            if (c.text != nullptr) {
                EXPECT_NE(std::strstr(e.text, c.text), nullptr) << e.text;
            }
        }
        // Without a record: the same answer.
        T w = T(kept);
        // w starts from the same mark as v, so after a refusal both must still hold the mark, and
        // after a success both must hold the parsed value.
        EXPECT_EQ(parse(&w, c.word, c.base, nullptr), r);
        EXPECT_EQ(w, v);
    }
}

constexpr int SYNTAX = KESTOVA_E_SYNTAX, RANGE = KESTOVA_E_RANGE, INVALID = KESTOVA_E_INVALID;

// Base 0 takes 0x as hexadecimal but refuses a leading 0 rather than choosing octal: "010" is
// refused in base 0, is 10 in base 10 and 8 in base 8. "zz" in base 36 is 35 * 36 + 35 = 1295.
// "0x" fails at offset 2, behind the prefix, while "0x10" in base 10 fails at offset 1, the "x".
TEST(CheckedNumbers, U32) {
    check_numbers<uint32_t>(kestova_parse_u32, {
        {"0", 0, 0, 0, 0, nullptr},
        {"7", 0, 0, 7, 0, nullptr},
        {"123456789", 10, 0, 123456789, 0, nullptr},
        {"4294967295", 0, 0, 4294967295u, 0, nullptr},
        {"0x10", 0, 0, 16, 0, nullptr},
        {"0XfF", 0, 0, 255, 0, nullptr},
        {"ff", 16, 0, 255, 0, nullptr},
        {"0xff", 16, 0, 255, 0, nullptr},
        {"010", 10, 0, 10, 0, nullptr},
        {"010", 8, 0, 8, 0, nullptr},
        {"zz", 36, 0, 1295, 0, nullptr},
        {"101", 2, 0, 5, 0, nullptr},
        {"0000000000000000000000000000007", 10, 0, 7, 0, nullptr},
        {"4294967296", 0, RANGE, 0, -1, "4294967296 is above the maximum 4294967295"},
        {"99999999999999999999999", 10, RANGE, 0, -1, "above the maximum 4294967295"},
        {"-1", 0, SYNTAX, 0, 0, "sign"},
        {"+1", 10, SYNTAX, 0, 0, "sign"},
        {"010", 0, SYNTAX, 0, 0, "leading 0"},
        {"08", 0, SYNTAX, 0, 0, "leading 0"},
        {"0x", 0, SYNTAX, 0, 2, "no number"},
        {"0x", 16, SYNTAX, 0, 2, "no number"},
        {" 1", 0, SYNTAX, 0, 0, "no number at \" 1\""},
        {"1 ", 0, SYNTAX, 0, 1, "text after the number: \" \""},
        {"12a", 10, SYNTAX, 0, 2, "text after"},
        {"0x10", 10, SYNTAX, 0, 1, "text after"},
        {"2", 2, SYNTAX, 0, 0, "digits of base 2"},
        {"", 0, SYNTAX, 0, 0, "empty"},
        {"1", 1, INVALID, 0, -1, "base 1"},
        {"1", 37, INVALID, 0, -1, "base 37"},
        {"1", -1, INVALID, 0, -1, "base -1"},
    });
}

// Each width is tried at its maximum and one above it. The reason gives the value in decimal
// whatever the base, so "0x100" is reported as 256. For words beyond 64 bits only the part naming
// the maximum is checked.
TEST(CheckedNumbers, NarrowerAndWider) {
    check_numbers<uint8_t>(kestova_parse_u8, {
        {"255", 0, 0, 255, 0, nullptr},
        {"256", 0, RANGE, 0, -1, "256 is above the maximum 255"},
        {"0x100", 0, RANGE, 0, -1, "256 is above"},
    });
    check_numbers<uint16_t>(kestova_parse_u16, {
        {"65535", 0, 0, 65535, 0, nullptr},
        {"65536", 10, RANGE, 0, -1, "65536 is above the maximum 65535"},
        {"-0", 10, SYNTAX, 0, 0, "sign"},
    });
    check_numbers<uint64_t>(kestova_parse_u64, {
        {"18446744073709551615", 0, 0, 18446744073709551615ull, 0, nullptr},
        {"0xffffffffffffffff", 0, 0, 18446744073709551615ull, 0, nullptr},
        {"4294967296", 0, 0, 4294967296ull, 0, nullptr},
        {"18446744073709551616", 0, RANGE, 0, -1, "above the maximum 18446744073709551615"},
        {"0x10000000000000000", 0, RANGE, 0, -1, "above the maximum 18446744073709551615"},
    });
}

TEST(CheckedNumbers, LongWordsAreQuotedInPart) {
    // Base 10 reads "12" and stops at offset 2, which leaves exactly the 200 bytes of the tail to
    // be quoted.
    const std::string tail(200, 'q');
    const std::string word = "12" + tail;
    uint32_t v = 1;
    kestova_error e = dirty_record();
    ASSERT_EQ(kestova_parse_u32(&v, word.c_str(), 10, &e), -1);
    EXPECT_EQ(e.offset, 2);
    expect_sound_text(e);
    // The count is of the text after the number, 200 bytes, not of the whole word's 202. Finding
    // 24 q's but not 25 pins the quoted part to exactly 24 bytes.
    EXPECT_NE(std::strstr(e.text, "\"... (200 bytes)"), nullptr) << e.text;
    EXPECT_EQ(std::strstr(e.text, std::string(25, 'q').c_str()), nullptr) << e.text;
    EXPECT_NE(std::strstr(e.text, std::string(24, 'q').c_str()), nullptr) << e.text;
    // Control bytes are escaped, not copied.
    ASSERT_EQ(kestova_parse_u32(&v, "1\n\x01", 10, &e), -1);
    EXPECT_NE(std::strstr(e.text, "\"\\n\\x01\""), nullptr) << e.text;
}

// Numbers that are no error code, here -1 and 9, must still give a string: EXPECT_STREQ fails when
// one side is null and the other is not.
TEST(CheckedNumbers, ErrorNames) {
    const std::vector<std::pair<int, const char *>> names = {
        {0, "none"},
        {KESTOVA_E_SYNTAX, "syntax"},
        {KESTOVA_E_RANGE, "range"},
        {KESTOVA_E_FAMILY, "family"},
        {KESTOVA_E_LENGTH, "length"},
        {KESTOVA_E_UNKNOWN_NAME, "unknown_name"},
        {KESTOVA_E_TOO_MANY_WORDS, "too_many_words"},
        {KESTOVA_E_INVALID, "invalid"},
        {KESTOVA_E_HOST_BITS, "host_bits"},
        {-1, "unknown"},
        {9, "unknown"},
    };
    for (const auto &[code, name] : names) EXPECT_STREQ(kestova_error_name(code), name) << code;
}

// --- the splitter -------------------------------------------------------------

struct split_case {
    const char *line;
    unsigned flags;
    std::vector<std::string> words;  // accepted: the words
    int code;                        // 0: accepted
    int offset;                      // refused: the byte concerned
};

constexpr unsigned Q = KESTOVA_SPLIT_QUOTES;

// Without Q, quotes and backslashes are ordinary bytes, so the line with 'b c' gives four words;
// with Q it gives three. Under Q, adjoining parts join ('it''s' is its), '' is an empty word, and
// a backslash before n inside double quotes stays. An unclosed quote is reported at its opening
// byte, a trailing backslash at its own.
TEST(SplitWords, Table) {
    // The x lies at byte 70 and yy at byte 131, so the runs of blanks cross bytes 64 and 128. The
    // string must outlive the table, whose rows keep only its c_str() pointer.
    const std::string long_line = std::string(70, ' ') + "x" + std::string(60, '\t') + "yy z";
    const std::vector<split_case> cases = {
        {"a b\tc\r\nd", 0, {"a", "b", "c", "d"}, 0, 0},
        {"", 0, {}, 0, 0},
        {" \t\r\n ", 0, {}, 0, 0},
        {"  lead and trail  ", 0, {"lead", "and", "trail"}, 0, 0},
        {long_line.c_str(), 0, {"x", "yy", "z"}, 0, 0},
        {long_line.c_str(), Q, {"x", "yy", "z"}, 0, 0},
        {"a 'b c' \"d\\\"e\"", 0, {"a", "'b", "c'", "\"d\\\"e\""}, 0, 0},
        {"a 'b c' \"d\\\"e\"", Q, {"a", "b c", "d\"e"}, 0, 0},
        {"'it''s' x", Q, {"its", "x"}, 0, 0},
        {"'' x \"\"", Q, {"", "x", ""}, 0, 0},
        {"a\\ b c", Q, {"a b", "c"}, 0, 0},
        {"\"a\\\\b\" \"a\\nb\" 'a\\b'", Q, {"a\\b", "a\\nb", "a\\b"}, 0, 0},
        {"'a\"b' \"a'b\"", Q, {"a\"b", "a'b"}, 0, 0},
        {"pre'mid dle'post", Q, {"premid dlepost"}, 0, 0},
        {"'tab\there'", Q, {"tab\there"}, 0, 0},
        {"'abc", Q, {}, KESTOVA_E_SYNTAX, 0},
        {"a \"b", Q, {}, KESTOVA_E_SYNTAX, 2},
        {"a \"b\\\"", Q, {}, KESTOVA_E_SYNTAX, 2},
        {"a\\", Q, {}, KESTOVA_E_SYNTAX, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string("\"") + c.line + "\" flags " + std::to_string(c.flags));
        // Each row needs a writable copy, because the words are cut in place and point into the
        // line.
        std::string line = c.line;
        // The filler is not null, so that a missing null after the last word is noticed, as is a
        // write to the slot behind it.
        std::vector<char *> words(40, reinterpret_cast<char *>(1));
        kestova_error e = dirty_record();
        const int n = kestova_split_words(line.data(), words.data(), int(words.size()), c.flags, &e);
        if (c.code == 0) {
            // This must be an assertion: n is the index and the loop bound for everything below.
            ASSERT_EQ(n, int(c.words.size()));
            EXPECT_EQ(e.code, 0);
            for (int i = 0; i < n; ++i) EXPECT_EQ(words[size_t(i)], c.words[size_t(i)]) << i;
            EXPECT_EQ(words[size_t(n)], nullptr);
            EXPECT_EQ(words[size_t(n) + 1], reinterpret_cast<char *>(1));
            for (int i = 0; i < n; ++i) {
                EXPECT_GE(words[size_t(i)], line.data());
                // The extra 1 allows a word that begins on the line's own terminator, as an empty
                // last word may.
                EXPECT_LT(words[size_t(i)], line.data() + line.size() + 1);
            }
        } else {
            EXPECT_EQ(n, -1);
            EXPECT_EQ(e.code, c.code) << e.text;
            EXPECT_EQ(e.offset, c.offset) << e.text;
            expect_sound_text(e);
        }
    }
}

TEST(SplitWords, TooManyWritesNothingPastTheLastSlot) {
    // Three slots hold two words and the null; a third word is refused,
    // in the short and in the long (64 bytes at a time) line alike.
    const std::string far = std::string(100, ' ') + "a " + std::string(80, ' ') + "b c";
    for (unsigned flags : {0u, Q}) {
        for (const std::string &text : {std::string("a b c"), far, std::string("a b c d e f")}) {
            SCOPED_TRACE(text + " flags " + std::to_string(flags));
            std::string line = text;
            char *guard = reinterpret_cast<char *>(2);
            // The splitter is given slots 1 to 3 of the five. Slots 0 and 4 keep the guard, which
            // shows a write on either side of its range.
            std::vector<char *> words(5, guard);
            kestova_error e = dirty_record();
            EXPECT_EQ(kestova_split_words(line.data(), words.data() + 1, 3, flags, &e), -1);
            EXPECT_EQ(e.code, KESTOVA_E_TOO_MANY_WORDS);
            // The offset is that of the first word that does not fit: 4 in "a b c", still 4 when
            // d, e and f follow, and 100 + 2 + 80 + 2 = 184 in the long line.
            EXPECT_EQ(e.offset, int(text.find('c')));
            EXPECT_NE(std::strstr(e.text, "more than 2 words"), nullptr) << e.text;
            EXPECT_EQ(words[0], guard);
            EXPECT_EQ(words[4], guard);
        }
    }
    // Exactly max_words - 1 words fit.
    char line[] = "a b";
    char *words[3];
    EXPECT_EQ(kestova_split_words(line, words, 3, 0, nullptr), 2);
    EXPECT_EQ(words[2], nullptr);
    char one[] = "";
    // One slot has room for the null alone, which is enough for a line without words.
    EXPECT_EQ(kestova_split_words(one, words, 1, 0, nullptr), 0);
    EXPECT_EQ(words[0], nullptr);
}

// Arguments are refused before anything is cut, so the line stays whole after both calls. The
// second call has slots enough for both words, which leaves the flag 0x2 as the only cause of its
// refusal.
TEST(SplitWords, BadArguments) {
    char line[] = "a b";
    char *words[4] = {};
    kestova_error e = dirty_record();
    EXPECT_EQ(kestova_split_words(line, words, 0, 0, &e), -1);
    EXPECT_EQ(e.code, KESTOVA_E_INVALID);
    EXPECT_EQ(words[0], nullptr);
    EXPECT_STREQ(line, "a b");
    EXPECT_EQ(kestova_split_words(line, words, 4, 0x2u, &e), -1);
    EXPECT_EQ(e.code, KESTOVA_E_INVALID);
    EXPECT_STREQ(line, "a b");
}

// The caller's strtok sequence goes on across a split.
TEST(SplitWords, LeavesStrtokAlone) {
    char theirs[] = "one,two,three";
    ASSERT_STREQ(strtok(theirs, ","), "one");
    char line[] = "x y";
    char *words[4];
    // strtok keeps its position in state shared with every other caller. Had the split gone
    // through it, the next strtok(nullptr, ",") would go on in "x y" and not return "two".
    ASSERT_EQ(kestova_split_words(line, words, 4, 0, nullptr), 2);
    EXPECT_STREQ(strtok(nullptr, ","), "two");
    EXPECT_STREQ(strtok(nullptr, ","), "three");
}

// Eight threads released together, each splitting its own copy of the
// same line, many times.
TEST(SplitWords, EightThreadsAtOnce) {
    constexpr int threads = 8;
    pthread_barrier_t start;
    pthread_barrier_init(&start, nullptr, threads);
    // Each thread counts only in its own element, so no lock is needed; the counts are read after
    // the joins.
    std::vector<int> wrong(threads, 0);
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&, t] {
            // The barrier opens when all eight have arrived, so its count must equal the number of
            // threads started, or they would wait forever.
            pthread_barrier_wait(&start);
            for (int round = 0; round < 2000; ++round) {
                // The line is made anew each round, since the split before has overwritten it.
                char line[] = "a 'b c' \"d\\\"e\"";
                char *words[8];
                kestova_error e;
                const int n = kestova_split_words(line, words, 8, KESTOVA_SPLIT_QUOTES, &e);
                // The count is tested first: if it is not 3, the || stops there and strcmp never
                // sees a pointer that was not set.
                if (n != 3 || e.code != 0 || std::strcmp(words[0], "a") != 0 ||
                    std::strcmp(words[1], "b c") != 0 || std::strcmp(words[2], "d\"e") != 0 ||
                    words[3] != nullptr)
                    ++wrong[size_t(t)];
            }
        });
    for (auto &th : pool) th.join();
    pthread_barrier_destroy(&start);
    for (int t = 0; t < threads; ++t) EXPECT_EQ(wrong[size_t(t)], 0) << "thread " << t;
}

// Both splitters cut a line into the same words.
TEST(SplitWords, AsMakeargs) {
    // In the second line the blank is byte 63 and the b's fill bytes 64 to 128, so words begin and
    // end right beside multiples of 64.
    const std::vector<std::string> lines = {
        "route add 10.0.0.0/8 via 192.0.2.1 dev eth0",
        std::string(63, 'a') + " " + std::string(65, 'b') + "\t\tc\r\n",
        " x ", "\n\n\n", std::string(200, ' ') + "tail",
    };
    for (const auto &l : lines) {
        std::string a = l, b = l;
        std::vector<char *> wa(80), wb(80);
        const int na = makeargs(a.data(), wa.data(), 80);
        ASSERT_EQ(kestova_split_words(b.data(), wb.data(), 80, 0, nullptr), na);
        for (int i = 0; i <= na; ++i) {
            if (i == na) {
                EXPECT_EQ(wb[size_t(i)], nullptr);
            } else {
                EXPECT_STREQ(wa[size_t(i)], wb[size_t(i)]);
                // The two copies lie at different addresses, so positions are compared as
                // distances from each copy's start.
                EXPECT_EQ(wa[size_t(i)] - a.data(), wb[size_t(i)] - b.data());
            }
        }
        // Comparing the whole buffers, bytes behind the terminators included, shows that both
        // splitters wrote the same bytes in the same places.
        EXPECT_EQ(a, b);
    }
}

}  // namespace
