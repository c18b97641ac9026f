// SPDX-License-Identifier: MIT
// Copyright the kestova developers
// Routing table names, each scenario in a fresh process with its own
// routing table file.
#include <kestova.h>

#include "scenario.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <random>
#include <sstream>
#include <vector>

namespace {

using namespace kestova_test;

TEST(RoutingTables, BuiltInNamesAndNumbersWithoutFile) {
    KESTOVA_STEPS(r, {}, {
        to_name(rtnl_rttable_n2a, 254u, "main"),
        to_name(rtnl_rttable_n2a, 255u, "local"),
        to_name(rtnl_rttable_n2a, 253u, "default"),
        to_name(rtnl_rttable_n2a, 0u, "buf:0"),
        to_name(rtnl_rttable_n2a, 509u, "buf:509"),
        to_name(rtnl_rttable_n2a, 4294967295u, "buf:4294967295"),
        to_name(rtnl_rttable_n2a, 4294967295u, "buf:4294", 5),
        to_number(rtnl_rttable_a2n, "main", "254"),
        to_number(rtnl_rttable_a2n, "local", "255"),
        to_number(rtnl_rttable_a2n, "default", "253"),
        to_number(rtnl_rttable_a2n, "100", "100"),
        to_number(rtnl_rttable_a2n, "0x100", "256"),
        to_number(rtnl_rttable_a2n, "010", "8"),
        to_number(rtnl_rttable_a2n, "1000000", "1000000"),
        to_number(rtnl_rttable_a2n, "-1", "4294967295"),
        to_number(rtnl_rttable_a2n, "4294967296", "4294967295"),
        to_number(rtnl_rttable_a2n, " 12", "12"),
        to_number(rtnl_rttable_a2n, "Main", "-1"),
        to_number(rtnl_rttable_a2n, "", "-1"),
        to_number(rtnl_rttable_a2n, "abc", "-1"),
        to_number(rtnl_rttable_a2n, "12 ", "-1"),
        to_number(rtnl_rttable_a2n, "08", "-1"),
        // The cache holds "main" across a number.
        to_number(rtnl_rttable_a2n, "main", "254"),
        to_number(rtnl_rttable_a2n, "7", "7"),
        to_number(rtnl_rttable_a2n, "main", "254"),
    });
    EXPECT_EQ(r.child.err, "");
}

TEST(RoutingTables, FileNamesAndNumbers) {
    KESTOVA_STEPS(r,
                  {{"rt_tables",
                    "# tables\n100 foo\n300 big\n0x7fffffff top\n4000000000 saturated\n"
                    "1000 b\n1000 a\n"}},
                  {
                      to_name(rtnl_rttable_n2a, 100u, "foo"),
                      to_number(rtnl_rttable_a2n, "foo", "100"),
                      to_name(rtnl_rttable_n2a, 300u, "big"),
                      to_name(rtnl_rttable_n2a, 44u, "buf:44"),
                      // Both lines say 2147483647: the later one is ahead.
                      to_name(rtnl_rttable_n2a, 2147483647u, "saturated"),
                      to_number(rtnl_rttable_a2n, "top", "2147483647"),
                      to_name(rtnl_rttable_n2a, 1000u, "a"),
                      to_number(rtnl_rttable_a2n, "b", "1000"),
                  });
    EXPECT_EQ(r.child.err, "");
}

// The first conversion of a number loads the file, also for a number that
// has a built-in name.
TEST(RoutingTables, FileEntryIsAheadOfTheBuiltInOne) {
    KESTOVA_STEPS(r, {{"rt_tables", "254 mymain\n"}}, {
        to_name(rtnl_rttable_n2a, 254u, "mymain"),
        to_number(rtnl_rttable_a2n, "main", "254"),
        to_number(rtnl_rttable_a2n, "mymain", "254"),
        to_name(rtnl_rttable_n2a, 255u, "local"),
    });
}

// Among entries of one name the lowest bucket wins; within a bucket, the
// later line.
TEST(RoutingTables, BucketOrderDecidesBetweenEntriesOfOneName) {
    struct row {
        const char *file;
        const char *foo;
    } rows[] = {
        {"10 foo\n5 foo\n", "5"},
        {"5 foo\n10 foo\n", "5"},
        {"266 foo\n10 foo\n", "10"},
        {"10 foo\n266 foo\n", "266"},
        {"5 foo\n261 foo\n", "261"},
        {"261 foo\n5 foo\n", "5"},
        {"512 foo\n1 foo\n", "512"},
        {"300 foo\n44 foo\n", "44"},
    };
    for (const auto &rw : rows) {
        SCOPED_TRACE(rw.file);
        KESTOVA_STEPS(r, {{"rt_tables", rw.file}}, {to_number(rtnl_rttable_a2n, "foo", rw.foo)});
    }
    // A file "main" in a lower bucket wins over the built-in one.
    KESTOVA_STEPS(r, {{"rt_tables", "7 main\n"}}, {
        to_number(rtnl_rttable_a2n, "main", "7"),
        to_name(rtnl_rttable_n2a, 254u, "main"),
    });
}

TEST(RoutingTables, NegativeNumbersAreIgnoredSilently) {
    KESTOVA_STEPS(r, {{"rt_tables", "-5 neg\n0x80000000 neg\n0xffffffff neg\n-2147483649 neg\n9 ok\n"}}, {
        to_number(rtnl_rttable_a2n, "neg", "-1"),
        to_name(rtnl_rttable_n2a, 9u, "ok"),
        to_name(rtnl_rttable_n2a, 4294967291u, "buf:4294967291"),
    });
    EXPECT_EQ(r.child.err, "");
}

TEST(RoutingTables, MalformedLineEndsTheReadingForGood) {
    KESTOVA_STEPS(r, {{"rt_tables", "1 one\n\t justaword\n2 two\n"}}, {
        to_number(rtnl_rttable_a2n, "one", "1"),
        to_number(rtnl_rttable_a2n, "two", "-1"),
        replace_step("rt_tables", "2 two\n"),
        to_name(rtnl_rttable_n2a, 2u, "buf:2"),
        to_number(rtnl_rttable_a2n, "two", "-1"),
    });
    EXPECT_EQ(r.child.err, "Database " KESTOVA_CONFDIR "/rt_tables is corrupted at justaword\n\n");
}

TEST(RoutingTables, FileIsReadOnceOrNotAtAll) {
    KESTOVA_STEPS(r, {}, {
        to_name(rtnl_rttable_n2a, 100u, "buf:100"),
        replace_step("rt_tables", "100 late\n"),
        to_name(rtnl_rttable_n2a, 100u, "buf:100"),
        to_number(rtnl_rttable_a2n, "late", "-1"),
    });
    KESTOVA_STEPS(r2, {{"rt_tables", "100 early\n"}}, {
        to_number(rtnl_rttable_a2n, "early", "100"),
        remove_step("rt_tables"),
        to_name(rtnl_rttable_n2a, 100u, "early"),
        replace_step("rt_tables", "101 late\n"),
        to_name(rtnl_rttable_n2a, 101u, "buf:101"),
    });
}

TEST(RoutingTables, LongNamesRoundTrip) {
    std::string name(509, 'n');
    KESTOVA_STEPS(r, {{"rt_tables", "7 " + name + "\n"}}, {
        to_name(rtnl_rttable_n2a, 7u, name),
        to_number(rtnl_rttable_a2n, name, "7"),
        to_number(rtnl_rttable_a2n, name.substr(1), "-1"),
    });
}

// A generated file with many duplicate names and numbers: every answer is
// the one the rules give, worked out here from the lines alone.
// Short lines: small decimal numbers only.
void expect_generated_file_follows_the_rules(unsigned seed, int count, bool short_lines) {
    std::mt19937 rng(seed);
    struct line {
        uint32_t id;
        std::string name;
    };
    std::vector<line> lines{{253, "default"}, {254, "main"}, {255, "local"}};
    std::string file = "# generated\n";
    for (int i = 0; i < count; ++i) {
        uint32_t id = rng() % 3 == 0 && !short_lines ? rng() % 0x80000000u
                                                     : (rng() % 30) * 256 + rng() % 6 + 250;
        std::string name = rng() % 40 == 0 ? "main" : std::string("t").append(std::to_string(rng() % 700));
        lines.push_back({id, name});
        char buf[64];
        snprintf(buf, sizeof buf, rng() % 2 || short_lines ? "%u %s\n" : "0x%x\t%s # c\n", id,
                 name.c_str());
        file += buf;
    }
    // The rules: by name, buckets 0..255, and within one the latest line
    // first (the built-ins come before every line).
    std::map<std::string, uint32_t> by_name;
    std::map<uint32_t, std::string> by_id;
    for (unsigned b = 0; b < 256; ++b)
        for (size_t i = lines.size(); i-- > 0;)
            if ((lines[i].id & 0xff) == b) {
                by_name.emplace(lines[i].name, lines[i].id);
                by_id.emplace(lines[i].id, lines[i].name);
            }
    std::vector<step> steps;
    for (const auto &[name, id] : by_name)
        steps.push_back(to_number(rtnl_rttable_a2n, name, std::to_string(id)));
    for (const auto &[id, name] : by_id) {
        steps.push_back(to_name(rtnl_rttable_n2a, id, name));
        if (!by_id.count(id + 256))
            steps.push_back(to_name(rtnl_rttable_n2a, id + 256, "buf:" + std::to_string(id + 256)));
    }
    steps.push_back(to_number(rtnl_rttable_a2n, "t700", "-1"));
    KESTOVA_STEPS(r, {{"rt_tables", file}}, steps);
    EXPECT_EQ(r.child.err, "");
}

TEST(RoutingTables, GeneratedFileFollowsTheRules) {
    expect_generated_file_follows_the_rules(99, 5000, false);
}

// Large enough that the load takes its memory from one pool sized from the
// file, with lines short enough that the pool runs out and the rest comes
// from malloc.
TEST(RoutingTables, LargeGeneratedFileFollowsTheRules) {
    expect_generated_file_follows_the_rules(7, 60000, true);
}

}  // namespace
