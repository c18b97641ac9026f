// SPDX-License-Identifier: MIT
// Copyright the kestova developers
#include <kestova.h>

#include "child.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// A stream holding `text`, read from its start.
FILE *stream_of(const std::string &text) {
    FILE *f = tmpfile();
    if (f == nullptr) abort();
    fwrite(text.data(), 1, text.size(), f);
    rewind(f);
    return f;
}

struct logical {
    ssize_t result;
    std::string text;
    int lines;  // physical lines this call added to cmdlineno
};

struct batch_row {
    const char *name;
    std::string input;
    std::vector<logical> expected;  // then end of input
};

TEST(Getcmdline, Table) {
    const batch_row rows[] = {
        {"empty input", "", {}},
        {"comment cut", "a b # c\n", {{8, "a b ", 1}}},
        {"comment only", "# note\n", {{7, "", 1}}},
        {"empty line", "\n", {{1, "\n", 1}}},
        {"no newline at end", "abc", {{3, "abc", 1}}},
        {"join", "abc\\\ndef\n", {{7, "abcdef\n", 2}}},
        {"two joins", "a \\\n b \\\nc\n", {{7, "a  b c\n", 3}}},
        {"comment before backslash", "x # note \\\n", {{11, "x ", 1}}},
        {"comment in continuation", "a \\\nb # c\n", {{8, "a b ", 2}}},
        {"backslash at end of input", "abc\\", {{4, "abc\\", 1}}},
        {"backslash, CR, LF", "a\\\r\nb\n", {{4, "a\\\r\n", 1}, {2, "b\n", 1}}},
        {"hash in the middle of a word", "ab#cd\n", {{6, "ab", 1}}},
        // The first line's pair is cut, leaving "a\"; the empty line after
        // it makes a new pair at the join, which continues again.
        {"backslash left at the join", "a\\\\\n\nb\n", {{3, "ab\n", 3}}},
        {"lines in turn", "one\ntwo \\\nthree\n\nlast",
         {{4, "one\n", 1}, {10, "two three\n", 2}, {1, "\n", 1}, {4, "last", 1}}},
        // Input ending right after a continuation: the text read so far is
        // the logical line, without its backslash and newline.
        {"end of input after continuation", "abc\\\n", {{3, "abc", 1}}},
        {"end of input after two continuations", "a\\\nb\\\n", {{2, "ab", 2}}},
        {"backslash alone, then end", "\\\n", {{0, "", 1}}},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        FILE *f = stream_of(r.input);
        char *line = nullptr;
        size_t size = 0;
        cmdlineno = 5;
        int before = cmdlineno;
        for (const auto &e : r.expected) {
            ssize_t got = getcmdline(&line, &size, f);
            ASSERT_EQ(got, e.result);
            ASSERT_NE(line, nullptr);
            EXPECT_EQ(std::string(line), e.text);
            EXPECT_LT(strlen(line), size);
            EXPECT_EQ(cmdlineno - before, e.lines);
            before = cmdlineno;
        }
        EXPECT_LT(getcmdline(&line, &size, f), 0);
        EXPECT_EQ(cmdlineno, before) << "end of input counts no line";
        free(line);
        fclose(f);
    }
}

TEST(Getcmdline, JoinedBufferIsExactlyTheText) {
    FILE *f = stream_of("first part \\\nsecond \\\nthird\n");
    // A caller block much larger than the text: the join resizes it to
    // fit.
    size_t size = 4096;
    char *line = static_cast<char *>(malloc(size));
    ASSERT_EQ(getcmdline(&line, &size, f), 24);
    EXPECT_STREQ(line, "first part second third\n");
    EXPECT_EQ(size, strlen(line) + 1);
    free(line);
    fclose(f);
}

TEST(Getcmdline, LongLinesAndManyJoins) {
    std::string input, expected;
    for (int i = 0; i < 200; ++i) {
        std::string part(i * 7 % 300, char('a' + i % 26));
        input += part + "\\\n";
        expected += part;
    }
    input += "end\n";
    expected += "end\n";
    FILE *f = stream_of(input);
    char *line = nullptr;
    size_t size = 0;
    cmdlineno = 0;
    ASSERT_EQ(getcmdline(&line, &size, f), ssize_t(expected.size()));
    EXPECT_EQ(std::string(line), expected);
    EXPECT_EQ(cmdlineno, 201);
    free(line);
    fclose(f);
}

// The count of physical lines stops at the largest int instead of
// overflowing, continuation lines included.
TEST(Getcmdline, LineCountStopsAtIntMax) {
    FILE *f = stream_of("a \\\nb\nc\n");
    char *line = nullptr;
    size_t size = 0;
    cmdlineno = INT_MAX - 1;
    ASSERT_EQ(getcmdline(&line, &size, f), 4);
    EXPECT_EQ(cmdlineno, INT_MAX);
    ASSERT_EQ(getcmdline(&line, &size, f), 2);
    EXPECT_EQ(cmdlineno, INT_MAX);
    free(line);
    fclose(f);
}

// A stream whose first read gives `first` and whose later reads fail with
// EIO.
struct failing_source {
    const char *first;
    bool done = false;
};

ssize_t failing_read(void *cookie, char *buf, size_t size) {
    auto *s = static_cast<failing_source *>(cookie);
    if (s->done) {
        errno = EIO;
        return -1;
    }
    s->done = true;
    size_t n = strlen(s->first);
    if (n > size) abort();
    memcpy(buf, s->first, n);
    return ssize_t(n);
}

TEST(Getcmdline, ReadErrorAfterContinuationIsAReadError) {
    failing_source src{"abc \\\n"};
    cookie_io_functions_t io = {failing_read, nullptr, nullptr, nullptr};
    FILE *f = fopencookie(&src, "r", io);
    ASSERT_NE(f, nullptr);
    char *line = nullptr;
    size_t size = 0;
    cmdlineno = 0;
    auto r = kestova_test::run_in_child([&] {
        ssize_t got = getcmdline(&line, &size, f);
        printf("%zd %d %d", got, line != nullptr, cmdlineno);
        free(line);
    });
    EXPECT_EQ(r.out, "-1 1 1");
    EXPECT_EQ(r.err, "") << "a read error is not reported as lack of memory";
    fclose(f);
}

struct args_row {
    const char *line;
    int max_words;
    std::vector<std::string> words;
};

// The reading of a logical line by its steps: getline, strchr for the
// comment, strstr for the backslash-newline pair, each joined line read
// with getline into a buffer of its own.
logical steps_model(FILE *f, int *lines, bool *cut_short) {
    char *line = nullptr;
    size_t size = 0;
    *lines = 0;
    *cut_short = false;
    ssize_t result = getline(&line, &size, f);
    if (result < 0) {
        free(line);
        return {result, "", 0};
    }
    ++*lines;
    if (char *h = strchr(line, '#')) *h = '\0';
    for (char *c; (c = strstr(line, "\\\n")) != nullptr;) {
        *c = '\0';
        char *next = nullptr;
        size_t next_size = 0;
        const ssize_t got = getline(&next, &next_size, f);
        if (got < 0) {  // end of input after the pair: the text so far
            free(next);
            result -= 2;
            *cut_short = true;
            break;
        }
        ++*lines;
        if (char *h = strchr(next, '#')) *h = '\0';
        std::string joined = std::string(line) + next;
        free(next);
        free(line);
        line = strdup(joined.c_str());
        result = result - 2 + got;
    }
    logical out{result, line, *lines};
    free(line);
    return out;
}

// Streams of the bytes that matter (comment marks, backslashes, newlines,
// carriage returns, NULs, blanks), read line by line with getcmdline and
// by the steps: the same results, texts, counts of physical lines, and
// after a join a buffer of exactly the text's size.
TEST(Getcmdline, AgreesWithTheStepsOnGeneratedStreams) {
    static const char bytes[] = {'a', 'b', ' ', '#', '\\', '\\', '\n', '\n', '\r', '\0', '\t'};
    std::mt19937 r(14);
    long joins = 0, comments = 0;
    for (int round = 0; round < 20000; ++round) {
        std::string input;
        const int len = 1 + int(r() % 40);
        for (int i = 0; i < len; ++i) input += bytes[r() % sizeof bytes];
        FILE *mine = fmemopen(input.data(), input.size(), "r");
        FILE *model = fmemopen(input.data(), input.size(), "r");
        ASSERT_TRUE(mine != nullptr && model != nullptr);
        char *line = nullptr;
        size_t size = 0;
        for (;;) {
            int lines;
            bool cut_short;
            const logical want = steps_model(model, &lines, &cut_short);
            const int before = cmdlineno;
            const ssize_t got = getcmdline(&line, &size, mine);
            ASSERT_EQ(got < 0, want.result < 0) << testing::PrintToString(input);
            if (got < 0) break;
            ASSERT_EQ(got, want.result) << testing::PrintToString(input);
            ASSERT_EQ(std::string(line), want.text) << testing::PrintToString(input);
            ASSERT_EQ(cmdlineno - before, want.lines) << testing::PrintToString(input);
            // (At the end of input after a pair the buffer is the last
            // join's.)
            if (want.lines > 1 && !cut_short) {
                ASSERT_EQ(size, strlen(line) + 1) << testing::PrintToString(input);
                ++joins;
            }
            comments += want.text.size() < size_t(want.result) && want.lines == 1;
        }
        free(line);
        fclose(mine);
        fclose(model);
    }
    EXPECT_GT(joins, 2000);
    EXPECT_GT(comments, 2000);
}

TEST(Makeargs, Table) {
    const args_row rows[] = {
        {"", 4, {}},
        {" \t\r\n ", 4, {}},
        {" a\t\tb\r\n", 4, {"a", "b"}},
        {"x y z", 4, {"x", "y", "z"}},
        {"plot table main\n", 8, {"plot", "table", "main"}},
        {"\"a b\" c\\d", 4, {"\"a", "b\"", "c\\d"}},
        {"", 1, {}},
        {"one", 2, {"one"}},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(::testing::Message() << '"' << r.line << "\" max " << r.max_words);
        std::string text = r.line;
        std::vector<char *> words(size_t(r.max_words) + 1, reinterpret_cast<char *>(&text));
        char *const untouched = words.back();
        ASSERT_EQ(makeargs(text.data(), words.data(), r.max_words), int(r.words.size()));
        for (size_t i = 0; i < r.words.size(); ++i) {
            EXPECT_EQ(std::string(words[i]), r.words[i]);
            // The words lie inside the caller's line.
            EXPECT_GE(words[i], text.data());
            EXPECT_LT(words[i], text.data() + text.size());
        }
        EXPECT_EQ(words[r.words.size()], nullptr);
        EXPECT_EQ(words[size_t(r.max_words)], untouched) << "no slot past max_words";
    }
}

// Without a slot to spare, a line without words writes none.
TEST(Makeargs, NoSlotBelowOneWord) {
    for (int max_words : {0, -1, INT_MIN}) {
        SCOPED_TRACE(max_words);
        char text[] = " \t\n";
        char *slot = text;
        EXPECT_EQ(makeargs(text, &slot, max_words), 0);
        EXPECT_EQ(slot, text);
    }
}

// A '#' and a NUL at every place of lines of every length up to 80 (each
// length a line of its own, some continued): the same texts, results and
// counts as the steps.
TEST(Getcmdline, CommentAndNulAtEveryPlace) {
    long cut = 0;
    for (size_t len = 1; len <= 80; ++len)
        for (size_t at = 0; at <= len; ++at)
            for (const char mark : {'#', '\0'})
                for (const bool continued : {false, true}) {
                    std::string input(len, 'w');
                    if (at < len) input[at] = mark;
                    input += continued ? "\\\nnext # x\n" : "\n";
                    SCOPED_TRACE(testing::PrintToString(input));
                    FILE *model = fmemopen(input.data(), input.size(), "r");
                    FILE *mine = fmemopen(input.data(), input.size(), "r");
                    ASSERT_TRUE(model != nullptr && mine != nullptr);
                    int lines;
                    bool cut_short;
                    const logical want = steps_model(model, &lines, &cut_short);
                    char *line = nullptr;
                    size_t size = 0;
                    const int before = cmdlineno;
                    ASSERT_EQ(getcmdline(&line, &size, mine), want.result);
                    EXPECT_EQ(std::string(line), want.text);
                    EXPECT_EQ(cmdlineno - before, want.lines);
                    cut += want.text.size() < len;
                    free(line);
                    fclose(model);
                    fclose(mine);
                }
    EXPECT_GT(cut, 6000);
}

// Generated lines of words and of every blank byte, some that separate
// and some that do not (vertical tab, form feed, NUL ends the text): the
// same words at the same places as a plain strtok loop over a copy, and
// the caller's strtok sequence ended as that loop leaves it.
// One splitting of a copy of `text`, with the words as offsets into the
// line, the whole line buffer afterwards, and what the tokenizer gives to a
// strtok(NULL, after) call next.  Before the splitting a strtok sequence
// on another buffer is in progress with words left, so a splitter that
// does not end it leaves that sequence's next word to the call.
struct split_outcome {
    std::vector<size_t> words;
    std::string line;
    std::string next;  // "null", or the buffer and offset the call returned
    bool operator==(const split_outcome &) const = default;
};

split_outcome split_copy(const std::string &text, bool library, const char *after) {
    std::string other = "left,over words,of another sequence";
    std::string line = text;
    split_outcome out;
    if (strtok(other.data(), ",") != other.data()) abort();
    if (library) {
        std::vector<char *> words(line.size() + 2, nullptr);
        const int n = makeargs(line.data(), words.data(), int(words.size()));
        for (int i = 0; i < n; ++i) out.words.push_back(size_t(words[size_t(i)] - line.data()));
        if (words[size_t(n)] != nullptr) out.words.push_back(SIZE_MAX);  // no null slot
    } else {
        for (char *w = strtok(line.data(), " \t\r\n"); w != nullptr; w = strtok(nullptr, " \t\r\n"))
            out.words.push_back(size_t(w - line.data()));
    }
    const char *next = strtok(nullptr, after);
    if (next == nullptr)
        out.next = "null";
    else if (next >= line.data() && next <= line.data() + line.size())
        out.next = "line+" + std::to_string(next - line.data());
    else
        out.next = "other+" + std::to_string(next - other.data());
    out.line = line;
    return out;
}

// makeargs against the C library's own splitting: the same words, the same
// line buffer byte for byte (a NUL at the first separator after each word,
// nothing else changed, nothing after the first NUL), and the tokenizer
// left where strtok leaves it, so that the next strtok(NULL, ...) call with
// either set finds the same.  Lines of every separator and of bytes the
// set does not hold (vertical tab, form feed, ",", bytes from 0x80), runs
// of separators at both ends, empty and separator-only lines, NULs inside,
// and long lines whose words cross the splitter's 64-byte groups.
TEST(Makeargs, AgreesWithStrtokOnGeneratedLines) {
    static const char separators[] = {' ', '\t', '\r', '\n'};
    static const char others[] = {'a', 'Z', '0', ',', '#', '\\', '"', '\v', '\f', '\x80', '\xa0', '\xff'};
    std::mt19937 r(31);
    auto any_of = [&r](const char *set, size_t n) { return set[r() % n]; };
    long words_seen = 0, long_lines = 0;
    for (int round = 0; round < 60000; ++round) {
        std::string text;
        const unsigned shape = r() % 8;
        const size_t lead = shape == 0 ? r() % 70 : r() % 3;
        for (size_t i = 0; i < lead; ++i) text += any_of(separators, 4);
        const size_t body = shape == 1 ? 0 : shape == 2 ? 64 + r() % 400 : r() % 40;
        const unsigned spread = 1 + r() % 6;  // how often a separator comes
        for (size_t i = 0; i < body; ++i)
            text += r() % spread == 0 ? any_of(separators, 4) : any_of(others, sizeof others);
        const size_t trail = shape == 3 ? r() % 70 : r() % 3;
        for (size_t i = 0; i < trail; ++i) text += any_of(separators, 4);
        if (shape == 4 && !text.empty()) text[r() % text.size()] = '\0';
        long_lines += text.size() >= 128;
        for (const char *after : {" \t\r\n", ","}) {
            const split_outcome want = split_copy(text, false, after);
            const split_outcome got = split_copy(text, true, after);
            ASSERT_EQ(got.words, want.words) << testing::PrintToString(text);
            ASSERT_EQ(got.line, want.line) << testing::PrintToString(text);
            ASSERT_EQ(got.next, want.next) << testing::PrintToString(text) << " then " << after;
            words_seen += long(want.words.size());
        }
    }
    EXPECT_GT(words_seen, 300000);
    EXPECT_GT(long_lines, 5000);
}

TEST(Makeargs, TooManyWordsEndsTheProcess) {
    const struct {
        const char *line;
        int max_words;
    } rows[] = {{"w x y z", 4}, {"a", 1}, {"a b c d e f", 2},
                {"a", 0}, {"a", -1}, {"a", INT_MIN}};
    for (const auto &r : rows) {
        SCOPED_TRACE(r.line);
        auto res = kestova_test::run_in_child([&] {
            char text[64];
            snprintf(text, sizeof text, "%s", r.line);
            char *words[8];
            makeargs(text, words, r.max_words);
        });
        EXPECT_FALSE(res.returned);
        EXPECT_TRUE(res.exited);
        EXPECT_EQ(res.status, 1);
        EXPECT_EQ(res.err, "Too many arguments to command\n");
        EXPECT_EQ(res.out, "");
    }
}

TEST(Batch, LinesSplitAsTheyCome) {
    FILE *f = stream_of("plot sow \\\n  10.0.0.0/8 # the rest\n\n# only a comment\n");
    char *line = nullptr;
    size_t size = 0;
    std::vector<int> counts;
    while (getcmdline(&line, &size, f) >= 0) {
        char *words[8];
        counts.push_back(makeargs(line, words, 8));
    }
    EXPECT_EQ(counts, (std::vector<int>{3, 0, 0}));
    free(line);
    fclose(f);
}

}  // namespace
