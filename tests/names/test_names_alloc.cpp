// SPDX-License-Identifier: MIT
// Copyright the kestova developers
// The name database loaders when memory runs out: each allocation of a
// load made to fail in turn, each run in a fresh process with its file.
// An indexed table leaves out a line whose copy cannot be made and reads
// on; a routing table load ends at the line whose entry or name has no
// room; a table without memory for its first block counts as not loaded
// (the next conversion tries again).  The lines kept, the built-in names and the numeric forms still
// convert; nothing is kept but what the tables hold.
#include <kestova.h>

#include "alloc_fail.h"
#include "scenario.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace af = kestova_test::alloc_fail;

namespace {

using namespace kestova_test;

struct line {
    uint32_t id;
    const char *name;
    std::string absent;  // what the number converts to without the line
};

struct run {
    bool fired = false;
    long kept = 0;               // blocks the load left allocated
    std::vector<bool> present;   // per line of the file
};

// One table's conversions; the first call of either loads its file.
struct table {
    std::function<void()> load;
    std::function<std::string(const line &)> number_to_name;
    std::function<std::string(const char *)> name_to_number;
};

// Id: the number type of the table's n2a.
template <class Id, class A2n, class N2a>
table table_of(A2n a2n_of, N2a n2a_of) {
    return {[=] {
                uint32_t id;
                a2n_of(&id, "not a name");
            },
            [=](const line &l) { return n2a(n2a_of, Id(l.id)); },
            [=](const char *name) { return a2n<uint32_t>(a2n_of, name); }};
}

// Loads with the k-th allocation of the load failing, then reports each
// line's number and name conversions, which must agree: both show the
// line, or neither does.  `also` are further conversions with a fixed
// answer.
run load_with_fault(const file_set &files, long k, const table &t, const std::vector<line> &lines,
                    const std::vector<step> &also) {
    scenario_result s = run_scenario(files, [&] {
        long before = af::live_blocks();
        af::fail_at(k);
        t.load();
        bool fired = af::fired();
        af::disarm();
        printf("%d %ld\n", fired ? 1 : 0, af::live_blocks() - before);
        for (const line &l : lines)
            printf("%s|%s\n", t.number_to_name(l).c_str(), t.name_to_number(l.name).c_str());
        for (const step &st : also) printf("%s\n", st.run().c_str());
    });
    run r;
    EXPECT_TRUE(s.child.returned) << "signal " << s.child.signal << ", stderr: " << s.child.err;
    EXPECT_EQ(s.child.err, "");
    std::istringstream out(s.child.out);
    int fired = 0;
    out >> fired >> r.kept;
    r.fired = fired != 0;
    std::string text;
    std::getline(out, text);
    for (const line &l : lines) {
        std::getline(out, text);
        bool present = text == std::string(l.name) + "|" + std::to_string(l.id);
        bool absent = text == l.absent + "|-1";
        EXPECT_TRUE(present || absent) << "line \"" << l.id << " " << l.name << "\" gives " << text;
        r.present.push_back(present);
    }
    for (const step &st : also) {
        std::getline(out, text);
        EXPECT_EQ(text, st.expect);
    }
    return r;
}

size_t count_present(const run &r) {
    size_t n = 0;
    for (bool p : r.present) n += p;
    return n;
}

TEST(NameTablesOutOfMemory, EveryAllocationOfTheLoadFailingInTurn) {
    if (!af::available()) GTEST_SKIP() << af::skip_reason;
    const std::vector<line> lines = {
        {100, "alpha", "buf:100"}, {101, "beta", "buf:101"},  {102, "gamma", "buf:102"},
        {2, "mykernel", "buf:2"},  {200, "omega", "buf:200"},
    };
    const file_set files = {{"rt_protos", "100 alpha\n101 beta\n# note\n102 gamma\n2 mykernel\n200 omega\n"}};
    const std::vector<step> also = {
        to_number(rtnl_rtprot_a2n, "zebra", "11"),
        to_number(rtnl_rtprot_a2n, "150", "150"),
        to_number(rtnl_rtprot_a2n, "kernel", "-1"),  // the file renamed 2, whatever became of it
        to_name(rtnl_rtprot_n2a, 11, "zebra"),
    };
    const table protocols = table_of<int>(rtnl_rtprot_a2n, rtnl_rtprot_n2a);

    std::vector<int> times_absent(lines.size());
    for (long k = 0;; ++k) {
        SCOPED_TRACE(::testing::Message() << "allocation " << k << " fails");
        run r = load_with_fault(files, k, protocols, lines, also);
        ASSERT_FALSE(::testing::Test::HasFailure());
        // Without memory for the table's own block the load counts as not
        // run, as a passing failure does: nothing is kept, and the next
        // conversion loads the file whole.
        if (r.fired && r.kept == 0) {
            EXPECT_EQ(count_present(r), lines.size());
            continue;
        }
        // The table is one block kept for the process, each name one more.
        EXPECT_EQ(r.kept, 1 + long(count_present(r)));
        if (!r.fired) {
            EXPECT_EQ(count_present(r), lines.size());
            break;
        }
        ASSERT_LT(k, 100) << "a fault fires on every run";
        EXPECT_GE(count_present(r), lines.size() - 1);
        for (size_t i = 0; i < lines.size(); ++i) times_absent[i] += !r.present[i];
    }
    // Each line's copy is an allocation of its own, made to fail once.
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(times_absent[i], 1) << lines[i].name;
}

TEST(RoutingTablesOutOfMemory, EveryAllocationOfTheLoadFailingInTurn) {
    if (!af::available()) GTEST_SKIP() << af::skip_reason;
    const std::vector<line> lines = {
        {100, "foo", "buf:100"},  {300, "big", "buf:300"},       {5, "bar", "buf:5"},
        {254, "mymain", "main"},  {70000, "wide", "buf:70000"},
    };
    const file_set files = {{"rt_tables", "100 foo\n300 big\n5 bar\n# note\n254 mymain\n70000 wide\n"}};
    const std::vector<step> also = {
        to_number(rtnl_rttable_a2n, "main", "254"),
        to_number(rtnl_rttable_a2n, "local", "255"),
        to_number(rtnl_rttable_a2n, "7", "7"),
        to_name(rtnl_rttable_n2a, 253u, "default"),
        to_name(rtnl_rttable_n2a, 44u, "buf:44"),
    };
    const table tables = table_of<uint32_t>(rtnl_rttable_a2n, rtnl_rttable_n2a);

    long kept_without_fault = -1;
    std::vector<run> faulty;
    for (long k = 0;; ++k) {
        SCOPED_TRACE(::testing::Message() << "allocation " << k << " fails");
        run r = load_with_fault(files, k, tables, lines, also);
        ASSERT_FALSE(::testing::Test::HasFailure());
        if (!r.fired) {
            EXPECT_EQ(count_present(r), lines.size());
            kept_without_fault = r.kept;
            break;
        }
        ASSERT_LT(k, 100) << "a fault fires on every run";
        // Without its first blocks the load counts as not run, and the next
        // conversion loads the file whole.
        if (r.kept == 0) {
            EXPECT_EQ(count_present(r), lines.size());
            continue;
        }
        // The load ends at the line whose entry or name has no room: the
        // lines before it are all there, it and those after it are not.
        const size_t kept = count_present(r);
        for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(r.present[i], i < kept) << i;
        faulty.push_back(r);
    }
    EXPECT_FALSE(faulty.empty());
    // A failed allocation keeps nothing more than a load without a fault.
    for (const run &r : faulty) EXPECT_LE(r.kept, kept_without_fault);
}

}  // namespace
