// SPDX-License-Identifier: MIT
// Copyright the kestova developers
// The memory a routing table load keeps, read from /proc/self/status in a
// fresh process: sized by what the file holds, not by its length.  A file
// of comments leaves nothing reserved; a dense file leaves about what its
// entries, names and index take; a reset gives it all back.  Not under
// the sanitizers or valgrind, whose allocators and shadow memory make
// other figures, nor under an emulator, which maps the target's address
// space ahead.
#include "names/loader.h"
#include "names/nameindex.h"
#include "names/internal.h"

#include <kestova.h>

#include "child.h"
#include "emulation.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <malloc.h>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace {

using namespace kestova::names;
using kestova_test::child_result;
using kestova_test::run_in_child;

bool measurable(std::string *why) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    *why = "a sanitizer's allocator";
    return false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    *why = "a sanitizer's allocator";
    return false;
#endif
#endif
    if (kestova_test::under_emulation) {
        *why = "an emulator";
        return false;
    }
    if (kestova_test::under_valgrind()) {
        *why = "valgrind's allocator";
        return false;
    }
    return true;
}

// VmSize and VmRSS in KiB.
struct vm {
    long size = -1, rss = -1;
};

vm read_vm() {
    vm v;
    FILE *f = fopen("/proc/self/status", "r");
    if (f == nullptr) return v;
    char line[256];
    while (fgets(line, sizeof line, f) != nullptr) {
        sscanf(line, "VmSize: %ld kB", &v.size);
        sscanf(line, "VmRSS: %ld kB", &v.rss);
    }
    fclose(f);
    return v;
}

std::string write_file(const std::string &content) {
    char name[] = "/tmp/kestova-memory-XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0 || write(fd, content.data(), content.size()) != ssize_t(content.size())) abort();
    close(fd);
    return name;
}

// In a fresh child: the growth of VmSize and VmRSS over the load, and of
// VmSize after a reset; in KiB.
struct growth {
    long size, rss, after_reset;
};

growth measure_load(const std::string &path) {
    child_result r = run_in_child([&] {
        // As in a fresh process: the test's own large strings, made and
        // freed before the fork, raised the C library's threshold for
        // mapping blocks of their own, and with it the free memory it
        // keeps rather than gives back.
        mallopt(M_MMAP_THRESHOLD, 128 * 1024);
        mallopt(M_TRIM_THRESHOLD, 128 * 1024);
        const vm before = read_vm();
        load_table(table_kind::routing_tables, path.c_str(), nullptr, nullptr);
        const vm loaded = read_vm();
        reset_table(table_kind::routing_tables);
        const vm reset = read_vm();
        printf("%ld %ld %ld\n", loaded.size - before.size, loaded.rss - before.rss,
               reset.size - before.size);
    });
    growth g{-1, -1, -1};
    EXPECT_TRUE(r.returned) << r.err;
    std::istringstream(r.out) >> g.size >> g.rss >> g.after_reset;
    return g;
}

TEST(LoadMemory, FollowsWhatTheFileHolds) {
    std::string why;
    if (!measurable(&why)) GTEST_SKIP() << "memory figures mean nothing under " << why;

    // 16 MiB of comment lines.
    const std::string comment = "# " + std::string(97, 'c') + "\n";
    std::string comments;
    while (comments.size() < (size_t(16) << 20)) comments += comment;

    // 200,000 entries, about 4 MiB.
    constexpr size_t entries = 200000;
    std::string dense;
    size_t name_bytes = 0;
    for (size_t i = 0; i < entries; ++i) {
        const std::string name = "table_" + std::to_string(i);
        dense += std::to_string(1000 + 7 * i) + "\t" + name + "\n";
        name_bytes += name.size() + 1;
    }
    // What the load needs: the entries, their names and the two hash
    // tables of the index.
    const long need_kib = long((entries * sizeof(table_name_entry) + name_bytes +
                                2 * sizeof(index_slot) * index_slots_for(entries)) /
                               1024);

    const std::string comment_path = write_file(comments), dense_path = write_file(dense);
    const growth c = measure_load(comment_path), d = measure_load(dense_path);
    unlink(comment_path.c_str());
    unlink(dense_path.c_str());
    printf("comments, %zu KiB: VmSize +%ld KiB, VmRSS +%ld KiB\n", comments.size() / 1024, c.size, c.rss);
    printf("%zu entries, %zu KiB: VmSize +%ld KiB, VmRSS +%ld KiB (needed %ld KiB)\n", entries,
           dense.size() / 1024, d.size, d.rss, need_kib);

    // Nothing kept for a file without entries.
    EXPECT_LT(c.size, 1024);
    // The entries, names and index, with the slack of the blocks they come
    // in, and no more.
    EXPECT_LT(d.size, need_kib + 2048);
    EXPECT_GT(d.size, need_kib / 2);  // the figures are real ones
    // A reset gives back what the load took.
    EXPECT_LT(c.after_reset, 1024);
    EXPECT_LT(d.after_reset, 1024);
}

// Under an address-space limit far below what a large file's entries
// need, the routing table load ends at the first allocation that fails,
// keeping the lines before it; an indexed table of the same length keeps
// only its last name per number and so loads to the end, its last line
// included.  An alarm ends a child that would crawl through the rest of
// the file (a hang guard only: speed is measured by the benchmarks).
TEST(LoadMemory, UnderAnAddressSpaceLimit) {
    std::string why;
    if (!measurable(&why)) GTEST_SKIP() << "address-space limits mean nothing under " << why;

    // Written a line at a time: memory this process freed would be room
    // for the child's load below the limit.
    constexpr unsigned lines = 2000000;
    // Line i of a file: the number (first of i) and the name (of i).
    const auto write_lines = [](const char *format, unsigned (*number)(unsigned)) {
        char name[] = "/tmp/kestova-memory-XXXXXX";
        const int fd = mkstemp(name);
        FILE *f = fd >= 0 ? fdopen(fd, "w") : nullptr;
        if (f == nullptr) abort();
        for (unsigned i = 0; i < lines; ++i) fprintf(f, format, number(i), i);
        if (fclose(f) != 0) abort();
        return std::string(name);
    };
    const std::string path = write_lines("%u\tt%u\n", [](unsigned i) { return 1000 + i; });
    const std::string indexed_path = write_lines("%u p%u\n", [](unsigned i) { return i % 200; });

    child_result r = run_in_child([&] {
        alarm(30);
        // Room for some 20 MiB more: the entries, names and index of the
        // two million lines need about 90.
        const vm now = read_vm();
        const rlimit limit{rlim_t(now.size + 20 * 1024) * 1024, rlim_t(now.size + 20 * 1024) * 1024};
        if (now.size <= 0 || setrlimit(RLIMIT_AS, &limit) != 0) abort();
        // Had it kept every name, the indexed table would need some 60 MiB.
        const load_result ix = load_table(table_kind::route_protocol, indexed_path.c_str(), nullptr, nullptr);
        const load_result rt = load_table(table_kind::routing_tables, path.c_str(), nullptr, nullptr);
        const int kept = rt.lines - 1;  // the line whose allocation failed is left out
        uint32_t first = 0, last_kept = 0, failed = 0, end = 0;
        const std::string last_kept_name = "t" + std::to_string(kept - 1);
        const std::string failed_name = "t" + std::to_string(kept);
        const int first_r = rtnl_rttable_a2n(&first, "t0");
        const int last_kept_r = rtnl_rttable_a2n(&last_kept, last_kept_name.c_str());
        const int failed_r = rtnl_rttable_a2n(&failed, failed_name.c_str());
        const int end_r = rtnl_rttable_a2n(&end, ("t" + std::to_string(lines - 1)).c_str());
        printf("%d %d %d %d %d %d %d %d\n", rt.lines, first_r, int(first), last_kept_r,
               int(last_kept), failed_r, end_r, ix.lines);
        char buf[16];
        const std::string last = rtnl_rtprot_n2a(int((lines - 1) % 200), buf, sizeof buf);
        printf("%s %s\n", last.c_str(), rtnl_rtprot_n2a(0, buf, sizeof buf));
    });
    unlink(path.c_str());
    unlink(indexed_path.c_str());
    ASSERT_TRUE(r.returned) << "signal " << r.signal << ", stderr: " << r.err;
    std::istringstream out(r.out);
    int rt_lines = 0, first_r = -1, first = 0, last_r = -1, last = 0, failed_r = 0, end_r = 0, ix_lines = 0;
    std::string ix_last, ix_zero;
    out >> rt_lines >> first_r >> first >> last_r >> last >> failed_r >> end_r >> ix_lines >> ix_last >>
        ix_zero;
    printf("routing table load ended at line %d of %u\n", rt_lines, lines);
    // It ended part way, at the failed line: the lines before are there.
    EXPECT_GT(rt_lines, 1000);
    EXPECT_LT(rt_lines, int(lines));
    EXPECT_EQ(first_r, 0);
    EXPECT_EQ(first, 1000);
    EXPECT_EQ(last_r, 0);
    EXPECT_EQ(last, 1000 + rt_lines - 2);
    EXPECT_EQ(failed_r, -1);
    EXPECT_EQ(end_r, -1);
    // The indexed table was read to its end.
    EXPECT_EQ(ix_lines, int(lines));
    EXPECT_EQ(ix_last, "p" + std::to_string(lines - 1));
    EXPECT_EQ(ix_zero, "p" + std::to_string((lines - 1) / 200 * 200));
}

}  // namespace
