// SPDX-License-Identifier: MIT
// Copyright the kestova developers
// The name tables' internal interface: a load from a given file with its
// report of every line, the reset that arms the once-only load again, and
// the names a table holds in the order they are searched.  Each case in a
// fresh process, as the tables load once per process.
#include "names/loader.h"

#include <kestova.h>

#include "child.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace kestova::names;
using kestova_test::child_result;
using kestova_test::run_in_child;

// A file of the test's own, removed when the test ends.
class temp_file {
public:
    explicit temp_file(const std::string &content) {
        char name[] = "/tmp/kestova-loader-XXXXXX";
        const int fd = mkstemp(name);
        if (fd < 0 || write(fd, content.data(), content.size()) != ssize_t(content.size()))
            abort();
        close(fd);
        path_ = name;
    }
    ~temp_file() { unlink(path_.c_str()); }
    const char *path() const { return path_.c_str(); }
    void rewrite(const std::string &content) const {
        FILE *f = fopen(path_.c_str(), "w");
        if (f == nullptr || fwrite(content.data(), 1, content.size(), f) != content.size() ||
            fclose(f) != 0)
            abort();
    }

private:
    std::string path_;
};

// One line of text per report.
void print_report(void *, const line_report &r) noexcept {
    if (r.what == line_event::file_read) return;  // one file: its result is printed after
    const char *what = r.what == line_event::entry          ? "entry"
                       : r.what == line_event::out_of_range ? "ignored"
                                                            : "malformed";
    if (r.what == line_event::malformed) {
        printf("%d.%d malformed %s", r.line, r.piece, r.text);
        return;
    }
    printf("%d.%d %s %d %.*s stored=%s previous=%s\n", r.line, r.piece, what, r.number,
           int(r.name_len), r.name, r.stored != nullptr ? r.stored : "-",
           r.previous != nullptr ? r.previous : "-");
}

const char *outcome_name(file_outcome o) {
    switch (o) {
    case file_outcome::missing: return "missing";
    case file_outcome::unopenable: return "unopenable";
    case file_outcome::not_regular: return "not_regular";
    case file_outcome::read_error: return "read_error";
    case file_outcome::read: return "read";
    }
    return "?";
}

void print_result(const load_result &r) {
    printf("%s lines=%d entries=%d unread=%d\n", outcome_name(r.outcome), r.lines, r.entries,
           r.unread_lines);
}

// 511 bytes of comment, then the rest of the line, read as a line of its
// own.
std::string long_comment_line() { return "#" + std::string(510, 'c') + "7 tail\n"; }

struct report_case {
    const char *name;
    table_kind kind;
    std::string file;
    std::string expected;
};

// What the loader reports of each line, per kind; no message on standard
// error, which the listener takes instead.
TEST(Loader, ReportsEveryLineItMeets) {
    const report_case cases[] = {
        {"indexed table: renames, out of range, a long line, the malformed end",
         table_kind::route_protocol,
         "# comment\n2 mykernel\n\n300 big\n-1 neg\n100 a\n100 b\n" + long_comment_line() +
             "justaword\n5 never\n6 never\n",
         "2.0 entry 2 mykernel stored=mykernel previous=kernel\n"
         "4.0 ignored 300 big stored=- previous=-\n"
         "5.0 ignored -1 neg stored=- previous=-\n"
         "6.0 entry 100 a stored=a previous=-\n"
         "7.0 entry 100 b stored=b previous=a\n"
         "8.1 entry 7 tail stored=tail previous=-\n"
         "9.0 malformed justaword\n"
         "read lines=9 entries=4 unread=2\n"},
        {"scope table: the load step's names count as before the file",
         table_kind::scope, "253 mylink\n",
         "1.0 entry 253 mylink stored=mylink previous=link\n"
         "read lines=1 entries=1 unread=0\n"},
        {"routing tables: previous is the number's latest entry, any number >= 0",
         table_kind::routing_tables,
         "254 mymain\n254 again\n70000 wide\n0x80000000 neg\n300 big",
         "1.0 entry 254 mymain stored=mymain previous=main\n"
         "2.0 entry 254 again stored=again previous=mymain\n"
         "3.0 entry 70000 wide stored=wide previous=-\n"
         "4.0 ignored -2147483648 neg stored=- previous=-\n"
         "5.0 entry 300 big stored=big previous=-\n"
         "read lines=5 entries=4 unread=0\n"},
    };
    for (const report_case &c : cases) {
        SCOPED_TRACE(c.name);
        temp_file f(c.file);
        child_result r = run_in_child([&] {
            print_result(load_table(c.kind, f.path(), print_report, nullptr));
        });
        EXPECT_TRUE(r.returned);
        EXPECT_EQ(r.out, c.expected);
        EXPECT_EQ(r.err, "");
    }
}

TEST(Loader, WithoutAListenerTheMessageGoesToStandardError) {
    temp_file f("5 five\nbad line\n6 six\n");
    child_result r = run_in_child([&] {
        print_result(load_table(table_kind::realm, f.path(), nullptr, nullptr));
        char buf[16];
        printf("%s %s\n", rtnl_rtrealm_n2a(5, buf, sizeof buf), rtnl_rtrealm_n2a(6, buf, sizeof buf));
    });
    EXPECT_EQ(r.out, "read lines=2 entries=1 unread=0\nfive 6\n");
    EXPECT_EQ(r.err, std::string("Database ") + f.path() + " is corrupted at bad line\n\n");
}

TEST(Loader, TellsWhatKindOfFileItMet) {
    temp_file unreadable("1 one\n");
    chmod(unreadable.path(), 0);
    child_result r = run_in_child([&] {
        // Root reads a file of mode 0 all the same: another user is needed.
        if (geteuid() == 0 && setuid(65534) != 0) abort();
        print_result(load_table(table_kind::dsfield, "/nonexistent/rt_dsfield", nullptr, nullptr));
        print_result(load_table(table_kind::dsfield, "/tmp", nullptr, nullptr));
        print_result(load_table(table_kind::dsfield, unreadable.path(), nullptr, nullptr));
    });
    EXPECT_EQ(r.out,
              "missing lines=0 entries=0 unread=0\n"
              "not_regular lines=0 entries=0 unread=0\n"
              "unopenable lines=0 entries=0 unread=0\n");
}

// After a reset the next conversion that needs the file reads it again:
// the configured one, whatever load_table read before.
TEST(Loader, ResetArmsTheLoadAgain) {
    temp_file f("100 alpha\n");
    child_result r = run_in_child([&] {
        char buf[16];
        load_table(table_kind::route_protocol, f.path(), nullptr, nullptr);
        load_table(table_kind::routing_tables, f.path(), nullptr, nullptr);
        printf("%s %s\n", rtnl_rtprot_n2a(100, buf, sizeof buf),
               rtnl_rttable_n2a(100, buf, sizeof buf));
        f.rewrite("100 beta\n");
        load_table(table_kind::route_protocol, f.path(), nullptr, nullptr);
        load_table(table_kind::routing_tables, f.path(), nullptr, nullptr);
        printf("%s %s\n", rtnl_rtprot_n2a(100, buf, sizeof buf),
               rtnl_rttable_n2a(100, buf, sizeof buf));
        reset_all_tables();
        // The built-in names again, and the cache forgot "beta".
        uint32_t id = 0;
        printf("%s %s %d\n", rtnl_rtprot_n2a(2, buf, sizeof buf),
               rtnl_rttable_n2a(254, buf, sizeof buf), rtnl_rtprot_a2n(&id, "beta"));
    });
    EXPECT_TRUE(r.returned);
    EXPECT_EQ(r.out, "alpha alpha\nbeta beta\nkernel main -1\n");
}

void print_name(void *, uint32_t number, const char *name) noexcept { printf("%u=%s ", number, name); }

TEST(Loader, ListsTheNamesInTheOrderTheyAreSearched) {
    temp_file f("266 foo\n10 foo\n254 mymain\n3 three\n");
    child_result r = run_in_child([&] {
        for_each_name(table_kind::routing_tables, print_name, nullptr);
        printf("\n");
        for_each_name(table_kind::realm, print_name, nullptr);
        printf("\n");
        load_table(table_kind::routing_tables, f.path(), nullptr, nullptr);
        for_each_name(table_kind::routing_tables, print_name, nullptr);
        printf("\n");
        load_table(table_kind::realm, f.path(), nullptr, nullptr);
        for_each_name(table_kind::realm, print_name, nullptr);
        printf("\n");
    });
    EXPECT_EQ(r.out,
              "253=default 254=main 255=local \n"
              "0=unknown \n"
              // Buckets in order, each from its latest line to the built-in.
              "3=three 10=foo 266=foo 253=default 254=mymain 254=main 255=local \n"
              "0=unknown 3=three 10=foo 254=mymain \n");
}

}  // namespace
