#include <kestova.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include "child.h"

using kestova_test::run_in_child;

namespace {

struct reporter_case {
    const char *label;
    std::function<void()> call;
    const char *message;
};

TEST(Reporters, WriteOneLineToStderrAndExitWith255) {
    const reporter_case cases[] = {
        {"incomplete_command", [] { incomplete_command(); },
         "Command line is not complete. Try option \"help\"\n"},
        {"duparg", [] { duparg("dev", "eth1"); },
         "Error: duplicate \"dev\": \"eth1\" is the second value.\n"},
        {"duparg2", [] { duparg2("to", "junk"); },
         "Error: either \"to\" is duplicate, or \"junk\" is a garbage.\n"},
        // The explanation is the first parameter but is printed last.
        {"invarg", [] { invarg("invalid mtu", "abc"); },
         "Error: argument \"abc\" is wrong: invalid mtu\n"},
        {"missarg", [] { missarg("dev"); }, "Error: argument \"dev\" is required\n"},
        // Placeholders are filled as %s, so a % in a word stays a %.
        {"duparg with %", [] { duparg("%s", "%d%n"); },
         "Error: duplicate \"%s\": \"%d%n\" is the second value.\n"},
    };
    for (const auto &c : cases) {
        auto r = run_in_child([&] {
            c.call();
            // Never reached: a reporter does not return.
            fputs("returned", stdout);
        });
        EXPECT_FALSE(r.returned) << c.label;
        EXPECT_TRUE(r.exited) << c.label;
        EXPECT_EQ(r.status, 255) << c.label;
        EXPECT_EQ(r.err, c.message) << c.label;
        EXPECT_EQ(r.out, "") << c.label;
    }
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

}  // namespace
