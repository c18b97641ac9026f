// SPDX-License-Identifier: MIT
// Copyright the kestova developers
#include <kestova.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <string>

#include "child.h"

using kestova_test::run_in_child;

namespace {

TEST(Reporters, WriteOneLineToStderrAndExitWith255) {
    kestova_test::expect_fatal({
        {"incomplete_command", [] { incomplete_command(); },
         "Command line is not complete. Try option \"help\"\n"},
        {"duparg", [] { duparg("table", "main"); },
         "Error: duplicate \"table\": \"main\" is the second value.\n"},
        {"duparg2", [] { duparg2("scope", "junk"); },
         "Error: either \"scope\" is duplicate, or \"junk\" is a garbage.\n"},
        // The explanation is the first parameter but is printed last.
        {"invarg", [] { invarg("invalid realm", "abc"); },
         "Error: argument \"abc\" is wrong: invalid realm\n"},
        {"missarg", [] { missarg("proto"); }, "Error: argument \"proto\" is required\n"},
        // Placeholders are filled as %s, so a % in a word stays a %.
        {"duparg with %", [] { duparg("%s", "%d%n"); },
         "Error: duplicate \"%s\": \"%d%n\" is the second value.\n"},
    }, 255);
}

TEST(Reporters, IncompleteCommandWritesExactly48Bytes) {
    auto r = run_in_child([] { incomplete_command(); });
    EXPECT_EQ(r.err.size(), 48u);
    EXPECT_EQ(r.err.back(), '\n');
}

TEST(Reporters, ExitFlushesBufferedOutputAndRunsExitHandlers) {
    auto r = run_in_child([] {
        atexit([] { fputs("handler\n", stdout); });
        fputs("buffered ", stdout);
        missarg("x");
    });
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, "buffered handler\n");
}

TEST(Matches, AbbreviationsAndWholeKeyword) {
    EXPECT_EQ(matches("def", "default"), 0);
    EXPECT_EQ(matches("d", "default"), 0);
    EXPECT_EQ(matches("default", "default"), 0);
    EXPECT_EQ(matches("", "default"), 0);
    EXPECT_EQ(matches("", ""), 0);
}

TEST(Matches, LongerWordNeverMatches) {
    EXPECT_EQ(matches("defaults", "default"), -1);
    EXPECT_EQ(matches("x", ""), -1);
    EXPECT_EQ(matches("zz", "a"), -1);
}

TEST(Matches, MismatchSignFollowsKeywordMinusWord) {
    EXPECT_GT(matches("DEF", "default"), 0);  // 'd' > 'D'
    EXPECT_LT(matches("dex", "default"), 0);  // 'f' < 'x'
    EXPECT_NE(matches("Default", "default"), 0);
    // Bytes compare unsigned: 0xe9 is above 'e'.
    EXPECT_LT(matches("d\xe9", "default"), 0);
    EXPECT_GT(matches("de", "d\xe9"), 0);
}

// The keyword test as the steps define it: lengths first, then the bytes.
int matches_by_steps(const char *word, const char *keyword) {
    const size_t n = strlen(word);
    if (n > strlen(keyword)) return -1;
    return memcmp(keyword, word, n);
}

int sign(int v) { return (v > 0) - (v < 0); }

// Words and keywords drawn from a few bytes (so that leading parts, equal
// texts and differences at every position all occur), lengths 0 to 12.
TEST(Matches, AgreesWithTheStepsOnGeneratedWords) {
    static const char alphabet[] = "aab\x7f\x80\xe9";
    std::mt19937 r(77);
    auto text = [&] {
        std::string s(r() % 13, 'a');
        for (auto &c : s) c = alphabet[r() % (sizeof alphabet - 1)];
        return s;
    };
    long leading = 0, longer = 0, differ = 0;
    for (int i = 0; i < 400000; ++i) {
        std::string keyword = text();
        // A leading part of the keyword, perhaps changed or extended.
        std::string word = keyword.substr(0, r() % (keyword.size() + 1));
        switch (r() % 4) {
        case 0: break;
        case 1:
            if (!word.empty()) word[r() % word.size()] = alphabet[r() % (sizeof alphabet - 1)];
            break;
        case 2: word += text(); break;
        default: word = text(); break;
        }
        const int want = matches_by_steps(word.c_str(), keyword.c_str());
        const int got = matches(word.c_str(), keyword.c_str());
        ASSERT_EQ(sign(got), sign(want)) << "word \"" << word << "\" keyword \"" << keyword << '"';
        if (word.size() > keyword.size()) {
            ASSERT_EQ(got, -1);
        }
        leading += want == 0;
        longer += word.size() > keyword.size();
        differ += want != 0 && word.size() <= keyword.size();
    }
    // Every outcome was met many times.
    EXPECT_GT(leading, 50000);
    EXPECT_GT(longer, 50000);
    EXPECT_GT(differ, 50000);
}

}  // namespace
