// SPDX-License-Identifier: MIT
// Copyright the kestova developers
// The most entries a routing table holds, lowered to
// KESTOVA_TEST_SMALL_CEILING in a test build of its own: the load ends at
// the line that would pass it, keeping the lines before, in the buckets
// (the listing walks them) and in the index (the lookups use it) alike.
#include "names/loader.h"

#include <kestova.h>

#include "scenario.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using namespace kestova_test;

constexpr int ceiling = KESTOVA_TEST_SMALL_CEILING;
constexpr int builtin_entries = 3;  // default, main, local

void count_name(void *context, uint32_t, const char *) noexcept { ++*static_cast<int *>(context); }

TEST(RoutingTableCeiling, TheLoadEndsAtTheLineThatWouldPassIt) {
    std::string file;
    for (int i = 0; i < 10000; ++i) file += std::to_string(1000 + i) + " t" + std::to_string(i) + "\n";
    const int kept = ceiling - builtin_entries;  // file lines 0 .. kept-1
    const std::string last = "t" + std::to_string(kept - 1), first_lost = "t" + std::to_string(kept);
    KESTOVA_SCENARIO(r, {{"rt_tables", file}}, [&] {
        uint32_t id = 0;
        char buf[32];
        printf("%s: %d\n", last.c_str(), rtnl_rttable_a2n(&id, last.c_str()) == 0 ? int(id) : -1);
        printf("%s: %d\n", first_lost.c_str(),
               rtnl_rttable_a2n(&id, first_lost.c_str()) == 0 ? int(id) : -1);
        printf("%d: %s\n", 1000 + kept - 1, rtnl_rttable_n2a(uint32_t(1000 + kept - 1), buf, sizeof buf));
        printf("%d: %s\n", 1000 + kept, rtnl_rttable_n2a(uint32_t(1000 + kept), buf, sizeof buf));
        int listed = 0;
        kestova::names::for_each_name(kestova::names::table_kind::routing_tables, count_name,
                                      &listed);
        printf("listed %d\n", listed);
    });
    EXPECT_TRUE(r.child.returned) << r.child.err;
    EXPECT_EQ(r.child.out, last + ": " + std::to_string(1000 + kept - 1) + "\n" + first_lost +
                               ": -1\n" + std::to_string(1000 + kept - 1) + ": " + last + "\n" +
                               std::to_string(1000 + kept) + ": " + std::to_string(1000 + kept) +
                               "\nlisted " + std::to_string(ceiling) + "\n");
    EXPECT_EQ(r.child.err, "");
}

}  // namespace
