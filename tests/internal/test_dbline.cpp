// SPDX-License-Identifier: MIT
// Copyright the kestova developers
// The line classifier against the C library's own sscanf: the same pieces
// give the same kind, number and name.
#include "internal/dbline.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using kestova::dbline::classify;
using kestova::dbline::kind;

struct expected {
    kind what;
    int32_t number;
    std::string name;
    std::string text;
};

// What a reader built on the host's sscanf makes of a piece.
expected by_sscanf(const char *piece) {
    const char *p = piece;
    while (*p == ' ' || *p == '\t') ++p;
    if (*p == '#' || *p == '\n' || *p == '\0') return {kind::ignored, 0, "", p};
    char name[kestova::dbline::piece_buffer_size];
    unsigned int hex;
    int dec;
    if (sscanf(p, "0x%x %s\n", &hex, name) == 2 || sscanf(p, "0x%x %s #", &hex, name) == 2)
        return {kind::entry, int32_t(hex), name, p};
    if (sscanf(p, "%d %s\n", &dec, name) == 2 || sscanf(p, "%d %s #", &dec, name) == 2)
        return {kind::entry, dec, name, p};
    return {kind::malformed, 0, "", p};
}

expected by_classify(const char *piece) {
    auto l = classify(piece);
    expected e{l.what, l.what == kind::entry ? l.number : 0, "", l.text};
    if (l.what == kind::entry) e.name.assign(l.name, l.name_len);
    return e;
}

std::string show(const std::string &s) {
    std::string r;
    for (unsigned char c : s) {
        if (c >= 0x20 && c < 0x7f && c != '\\') {
            r += char(c);
        } else {
            char b[8];
            snprintf(b, sizeof b, "\\x%02x", c);
            r += b;
        }
    }
    return r;
}

void expect_same(const expected &got, const expected &want, const std::string &piece) {
    SCOPED_TRACE("piece \"" + show(piece) + "\"");
    EXPECT_EQ(int(got.what), int(want.what));
    EXPECT_EQ(got.number, want.number);
    EXPECT_EQ(got.name, want.name);
    EXPECT_EQ(got.text, want.text);
}

// Longest run of hexadecimal digits: runs of at most 8 hold numbers that
// fit in 32 bits in either base, where the host's and the target's C
// libraries agree.
size_t longest_hex_run(const std::string &s) {
    size_t best = 0, run = 0;
    for (unsigned char c : s) {
        run = isxdigit(c) ? run + 1 : 0;
        if (run > best) best = run;
    }
    return best;
}

TEST(DbLine, AgreesWithSscanfOnGeneratedPieces) {
    static const char *const tokens[] = {
        " ", "  ", "\t", "\n", "\r", "\v", "\f", "#", " #", "# c", "0", "00", "x", "X", "0x",
        "0X", "-", "+", "1", "7", "9", "a", "f", "F", "g", "z", "12", "ff", "dead", "word",
        "main", "a/b", "\xc3\xa9t\xc3\xa9", "0x0x", "-0x", "+0X", "255", "256", "-1",
    };
    std::mt19937 rng(20240601);
    auto pick = [&](size_t n) { return size_t(rng() % n); };
    auto number = [&]() {
        char b[32];
        switch (pick(4)) {
        case 0:
            snprintf(b, sizeof b, "%d", int32_t(rng()));
            break;
        case 1:
            snprintf(b, sizeof b, "%u", unsigned(rng() % 300));
            break;
        case 2:
            snprintf(b, sizeof b, pick(2) ? "0x%x" : "0X%X", unsigned(rng() >> pick(32)));
            break;
        default:
            snprintf(b, sizeof b, "%s%x", pick(2) ? "-" : "", unsigned(rng() >> pick(32)));
            break;
        }
        return std::string(b);
    };
    int compared = 0;
    for (int i = 0; i < 200000; ++i) {
        std::string piece;
        for (size_t n = 1 + pick(7); n > 0; --n)
            piece += pick(3) == 0 ? number() : tokens[pick(std::size(tokens))];
        if (pick(2)) piece += '\n';
        if (longest_hex_run(piece) > 8) continue;
        expect_same(by_classify(piece.c_str()), by_sscanf(piece.c_str()), piece);
        if (::testing::Test::HasFailure()) break;
        ++compared;
    }
    EXPECT_GT(compared, 100000);
}

TEST(DbLine, AgreesWithSscanfOnChosenPieces) {
    static const char *const pieces[] = {
        "", "\n", "   \t \n", "  # note\n", "#", "\t#x", "\r\n", "\v5 x\n",
        "0x1e  foo  # comment\n", "30 bar more words\n", "justaword\n", "12\n", "12",
        "0x10\n", "0X10 foo\n", "0x 10 foo", "0x\t-1 neg", "0x+5 five", "0x0x5 five",
        "0x0xg n", "0xg n", "0x0 n", "0x", "0x0x", "0x-0x n", "-0x5 n", "0x80000000 neg",
        "0xffffffff n", "0x7fffffff n", "-2147483648 min", "2147483647 max", "+7 plus",
        "- 7 x", "-  x", "7#x", "7 #x", "7\n#x", "7name", "0x1fname", "0x1g name",
        "000000000000000000012 zeros", "0x0000000000000000ff zeros", "253 default\n",
        "254\tmain\n", "255 local", "1 a\x01" "b", "9 \xff\xfe", "0x1 \n", "5\x0b" "v x",
    };
    for (const char *p : pieces) expect_same(by_classify(p), by_sscanf(p), p);
}

// Numbers beyond 32 bits: the target saturates where a 64-bit long would
// truncate.  Where the host's long has 32 bits, its sscanf must agree too.
TEST(DbLine, NumbersSaturateAsOnTheTarget) {
    struct row {
        const char *piece;
        int32_t number;
    } rows[] = {
        {"4294967296 x", 2147483647},
        {"2147483648 x", 2147483647},
        {"99999999999999999999 x", 2147483647},
        {"-2147483649 x", INT32_MIN},
        {"-4294967297 x", INT32_MIN},
        {"0x100000000 x", -1},
        {"0xfffffffff x", -1},
        {"0x-100000000 x", -1},
        {"0x-ffffffff x", 1},
        {"0x-80000000 x", INT32_MIN},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.piece);
        auto l = classify(r.piece);
        ASSERT_EQ(int(l.what), int(kind::entry));
        EXPECT_EQ(l.number, r.number);
        EXPECT_EQ(std::string(l.name, l.name_len), "x");
        if (sizeof(long) == 4) expect_same(by_classify(r.piece), by_sscanf(r.piece), r.piece);
    }
}

TEST(DbLine, ReportsTheTextFromItsFirstNonBlank) {
    auto l = classify(" \t justaword\n");
    EXPECT_EQ(int(l.what), int(kind::malformed));
    EXPECT_STREQ(l.text, "justaword\n");
    l = classify("\t 7 seven and more\n");
    ASSERT_EQ(int(l.what), int(kind::entry));
    EXPECT_STREQ(l.text, "7 seven and more\n");
    EXPECT_EQ(std::string(l.name, l.name_len), "seven");
}

}  // namespace

namespace {

// The reader hands out the pieces an fgets loop reads: split after each
// newline and after 511 bytes, with bytes after a NUL still in the piece
// (though not in its string), a last piece without newline.
TEST(DbLine, ReaderGivesTheSamePiecesAsFgets) {
    std::mt19937 rng(3);
    for (int round = 0; round < 40; ++round) {
        std::string text;
        while (text.size() < 40000) {
            size_t len = rng() % 4 == 0 ? 400 + rng() % 700 : rng() % 40;
            for (size_t i = 0; i < len; ++i) {
                unsigned r = rng() % 64;
                text += r == 0 ? '\0' : r == 1 ? '\r' : char('a' + r % 26);
            }
            if (rng() % 8 != 0) text += '\n';
        }
        if (round % 2) text += "tail without newline";
        FILE *f = tmpfile();
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(fwrite(text.data(), 1, text.size(), f), text.size());
        fflush(f);

        // Whole pieces, NULs and all: fgets's by how far it read.
        std::vector<std::string> by_fgets, by_reader;
        rewind(f);
        char buf[kestova::dbline::piece_buffer_size];
        for (long at = 0; fgets(buf, sizeof buf, f) != nullptr;) {
            const long now = ftell(f);
            by_fgets.emplace_back(buf, size_t(now - at));
            at = now;
        }
        lseek(fileno(f), 0, SEEK_SET);
        kestova::dbline::piece_reader reader(fileno(f));
        while (char *p = reader.next()) by_reader.emplace_back(p, reader.length());
        fclose(f);
        ASSERT_EQ(by_reader, by_fgets) << "round " << round;
    }
}

TEST(DbLine, ReaderOfAnEmptyFileOrADirectory) {
    FILE *f = tmpfile();
    ASSERT_NE(f, nullptr);
    kestova::dbline::piece_reader empty(fileno(f));
    EXPECT_EQ(empty.next(), nullptr);
    fclose(f);
    int fd = open("/", O_RDONLY);
    ASSERT_GE(fd, 0);
    kestova::dbline::piece_reader dir(fd);
    EXPECT_EQ(dir.next(), nullptr);
    close(fd);
}

}  // namespace

namespace {

// A line of the shapes that the reader's one-pass entry path takes or
// must leave to the general one: numbers in every form, every blank
// before and after them, names of every length (some longer than a
// piece), NULs and control bytes anywhere, what follows a name.
std::string generated_line(std::mt19937 &rng) {
    auto pick = [&](std::initializer_list<const char *> from) {
        return std::string(from.begin()[rng() % from.size()]);
    };
    auto blanks = [&] {
        std::string b;
        for (unsigned n = rng() % 3; n > 0; --n) b += pick({" ", "\t", "\v", "\f", "\r", " \t"});
        return b;
    };
    std::string line;
    if (rng() % 4 == 0) line += pick({" ", "\t", "  \t", "\v", "\n"});
    switch (rng() % 12) {
    case 0: line += pick({"0x1f", "0x", "0X10", "0xg", "0", "00x7", "0x80000000"}); break;
    case 1: line += pick({"-5", "+7", "-", "+", "--1", "- 1"}); break;
    case 2: line += pick({"2147483647", "2147483648", "99999999999", "0000000000042"}); break;
    case 3: line += pick({"#", "# 5 name", "", "x", "name"}); break;
    default: line += std::to_string(rng() % (rng() % 2 ? 256 : 100000000)); break;
    }
    const unsigned r = rng() % 16;
    if (r == 0) return line + pick({"\n", "", "\r\n", " \n", std::string("\0", 1).c_str()});
    line += r == 1 ? std::string(1, '\n') : r == 2 ? std::string("\0 n", 3) : blanks();
    if (rng() % 3 == 0) line += pick({" ", "\t"});
    const size_t len = rng() % 8 == 0 ? 400 + rng() % 300 : 1 + rng() % 24;
    const bool plain = rng() % 2 == 0;  // letters alone, so that a long name stays whole
    for (size_t i = 0; i < len; ++i) {
        const unsigned c = plain ? 4 + rng() % 60 : rng() % 64;
        line += c == 0 ? '\0' : c == 1 ? '\x01' : c == 2 ? '\x1f' : c == 3 ? '\xe9' : char('a' + c % 26);
    }
    switch (rng() % 6) {
    case 0: line += blanks() + "# comment"; break;
    case 1: line += " more words"; break;
    case 2: line += std::string("\0tail", 5); break;
    default: break;
    }
    return rng() % 40 == 0 ? line : line + "\n";
}

struct piece_seen {
    std::string bytes;
    kind what;
    int32_t number;
    std::string name;
    size_t text_at;  // of the text within the piece
    bool operator==(const piece_seen &) const = default;
};

std::ostream &operator<<(std::ostream &o, const piece_seen &p) {
    std::string shown;
    for (unsigned char c : p.bytes) {
        char b[8];
        snprintf(b, sizeof b, c < 0x20 || c >= 0x7f ? "\\x%02x" : "%c", c);
        shown += b;
    }
    return o << '"' << shown << "\" kind " << int(p.what) << " number " << p.number << " name \""
             << p.name << "\" text at " << p.text_at;
}

piece_seen seen(const char *piece, size_t len, const kestova::dbline::line &l) {
    return {std::string(piece, len), l.what, l.number,
            l.name != nullptr ? std::string(l.name, l.name_len) : std::string(),
            size_t(l.text - piece)};
}

// The reader's one-pass path for the usual entry lines gives exactly the
// pieces of next() and the lines classify makes of them, over files that
// cross its buffer's refills at every kind of place.
TEST(DbLine, ReaderClassifiesAsNextThenClassify) {
    std::mt19937 rng(5);
    for (int round = 0; round < 60; ++round) {
        std::string text;
        while (text.size() < 50000) text += generated_line(rng);
        FILE *f = tmpfile();
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(fwrite(text.data(), 1, text.size(), f), text.size());
        fflush(f);

        std::vector<piece_seen> general, at_once;
        lseek(fileno(f), 0, SEEK_SET);
        kestova::dbline::piece_reader plain(fileno(f));
        while (char *p = plain.next()) general.push_back(seen(p, plain.length(), classify(p)));
        lseek(fileno(f), 0, SEEK_SET);
        kestova::dbline::piece_reader classifying(fileno(f));
        kestova::dbline::line l;
        while (char *p = classifying.next(&l)) {
            at_once.push_back(seen(p, classifying.length(), l));
            ASSERT_EQ(p[classifying.length()], '\0');  // terminated like next()'s
        }
        fclose(f);
        ASSERT_EQ(at_once.size(), general.size()) << "round " << round;
        for (size_t i = 0; i < general.size(); ++i)
            ASSERT_EQ(at_once[i], general[i]) << "round " << round << ", piece " << i;
    }
}

}  // namespace
