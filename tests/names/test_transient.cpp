// SPDX-License-Identifier: MIT
// Copyright the kestova developers
// An open of a table's file that fails for a passing reason (EMFILE,
// ENFILE, ENOMEM, EINTR, EAGAIN) leaves the table unloaded: the call
// answers from the names the table has before its file, and a later call
// opens the file again.  A missing file, a refused permission, a path
// through no directory, a symbolic link loop and a file that is not a
// regular one count as read: never opened again.  The library's opens are
// steered to the test's files (open_hook.h); each case in a fresh process.
#include "names/loader.h"

#include <kestova.h>

#include "child.h"
#include "emulation.h"
#include "open_hook.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace kestova::names;
namespace hook = kestova_test::open_hook;
using kestova_test::run_in_child;

const std::string rt_tables = KESTOVA_CONFDIR "/rt_tables";
const std::string rt_scopes = KESTOVA_CONFDIR "/rt_scopes";

struct test_files {
    test_files()
        : tables(hook::write_file("100 hundred\n")),
          scopes(hook::write_file("100 hundred\n254 here\n")) {
        hook::redirect(rt_tables, tables);
        hook::redirect(rt_scopes, scopes);
    }
    ~test_files() {
        unlink(tables.c_str());
        unlink(scopes.c_str());
    }
    std::string tables, scopes;
};

// What the conversions answer now, and how often each file was opened.
std::string answers() {
    char buf[64], line[256];
    uint32_t t = 0, s = 0, h = 0, m = 0;
    const int rt_ok = rtnl_rttable_a2n(&t, "hundred");
    const int main_ok = rtnl_rttable_a2n(&m, "main");
    const int sc_ok = rtnl_rtscope_a2n(&s, "hundred");
    const int host_ok = rtnl_rtscope_a2n(&h, "host");
    std::string n2a = rtnl_rttable_n2a(100, buf, sizeof buf);
    n2a += std::string(",") + rtnl_rtscope_n2a(254, buf, sizeof buf);
    snprintf(line, sizeof line,
             "hundred=%d:%u main=%d:%u scope hundred=%d:%u host=%d:%u %s opens %d,%d", rt_ok,
             rt_ok == 0 ? t : 0, main_ok, m, sc_ok, sc_ok == 0 ? s : 0, host_ok, h, n2a.c_str(),
             hook::opens(rt_tables), hook::opens(rt_scopes));
    return line;
}

// Before the file: the built-in names (and the scope table's own).
const char *const before_file = "hundred=-1:0 main=0:254 scope hundred=-1:0 host=0:254 100,host";
const char *const from_file = "hundred=0:100 main=0:254 scope hundred=0:100 host=-1:0 hundred,here";

struct open_case {
    int error;
    bool tried_again;
};

TEST(TransientOpen, EachErrno) {
    const test_files f;
    const open_case cases[] = {
        {EMFILE, true},  {ENFILE, true},  {ENOMEM, true},   {EINTR, true},  {EAGAIN, true},
        {ENOENT, false}, {EACCES, false}, {ENOTDIR, false}, {ELOOP, false},
    };
    for (const open_case &c : cases) {
        const auto r = run_in_child([&] {
            // Every open fails while the first three calls of each table
            // are made, none afterwards.
            hook::fail(rt_tables, c.error, 1000);
            hook::fail(rt_scopes, c.error, 1000);
            printf("%s\n", answers().c_str());
            hook::fail(rt_tables, 0, 0);
            hook::fail(rt_scopes, 0, 0);
            printf("%s\n", answers().c_str());
            printf("%s\n", answers().c_str());
        });
        // Each call tries again while the table is unloaded.
        const std::string expected = c.tried_again
                                         ? std::string(before_file) + " opens 3,3\n" + from_file +
                                               " opens 4,4\n" + from_file + " opens 4,4\n"
                                         : std::string(before_file) + " opens 1,1\n" + before_file +
                                               " opens 1,1\n" + before_file + " opens 1,1\n";
        EXPECT_TRUE(r.returned) << strerror(c.error) << ": " << r.err;
        EXPECT_EQ(r.out, expected) << strerror(c.error);
    }
}

// Something that is no regular file counts as read, as a missing file.
TEST(TransientOpen, NotARegularFileCountsAsRead) {
    const test_files f;
    char dir[] = "/tmp/kestova-transient-dir-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string fifo = std::string(dir) + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string &target : {fifo, std::string("/dev/null"), std::string(dir)}) {
        const auto r = run_in_child([&] {
            hook::redirect(rt_tables, target);
            hook::redirect(rt_scopes, target);
            printf("%s\n", answers().c_str());
            printf("%s\n", answers().c_str());
        });
        EXPECT_EQ(r.out, std::string(before_file) + " opens 1,1\n" + before_file + " opens 1,1\n")
            << target;
    }
    unlink(fifo.c_str());
    rmdir(dir);
}

// Every descriptor in use, as a program that ran out of them meets it: the
// first lookups fail, those after descriptors are free again succeed.
TEST(TransientOpen, EveryDescriptorInUse) {
    if (kestova_test::under_valgrind()) GTEST_SKIP() << "valgrind emulates the descriptor limit";
    const test_files f;
    const auto r = run_in_child([] {
        rlimit limit{64, 64};
        if (setrlimit(RLIMIT_NOFILE, &limit) != 0) abort();
        std::vector<int> held;
        for (int fd; (fd = dup(0)) >= 0;) held.push_back(fd);
        if (errno != EMFILE) abort();
        const std::string during = answers();
        for (int fd : held) close(fd);
        printf("%s\n%s\n", during.c_str(), answers().c_str());
    });
    EXPECT_TRUE(r.returned) << r.err;
    EXPECT_EQ(r.out, std::string(before_file) + " opens 3,3\n" + from_file + " opens 4,4\n");
}

// The loader's own load from a path keeps the table unloaded too: the
// next conversion loads the configured file.
TEST(TransientOpen, LoadFromAPath) {
    const test_files f;
    const auto r = run_in_child([&] {
        hook::fail(f.tables, EMFILE, 1);
        const load_result l =
            load_table(table_kind::routing_tables, f.tables.c_str(), nullptr, nullptr);
        printf("%d %s\n", int(l.outcome == file_outcome::unopenable), strerror(l.error));
        for_each_name(
            table_kind::routing_tables,
            [](void *, uint32_t id, const char *name) noexcept { printf("%u %s\n", id, name); },
            nullptr);
        printf("%s\n", answers().c_str());
    });
    EXPECT_EQ(r.out, std::string("1 ") + strerror(EMFILE) + "\n253 default\n254 main\n255 local\n" +
                         from_file + " opens 1,1\n");
}

}  // namespace
