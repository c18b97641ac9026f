// SPDX-License-Identifier: MIT
// Copyright the kestova developers
// Routing table names with files of many entries.  Each process writes its
// own rt_tables file into this build's configuration directory (never into
// the machine's /etc) and then either measures lookups with the file loaded
// or measures the first, loading call in fresh child processes.
#include "bench.h"

#include <kestova.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace bench {

namespace {

std::string rt_tables_path() { return std::string(KESTOVA_BENCH_CONFDIR) + "/rt_tables"; }

// Entry i of a file: numbers spread over every bucket, names of several
// shapes and lengths, the same lengths in files of every size.
unsigned table_id(unsigned i) { return 1000 + 7 * i; }

std::string table_name(unsigned i) {
    static const char *const kinds[] = {"isp", "vpn_branch", "vrf", "office", "lab-net"};
    char number[16];
    snprintf(number, sizeof number, "%06u", i);
    return std::string(kinds[i % 5]) + "_" + number;
}

void write_rt_tables(unsigned lines) {
    const char *dir = KESTOVA_BENCH_CONFDIR;
    if (strncmp(dir, "/etc", 4) == 0 && (dir[4] == '/' || dir[4] == '\0')) {
        fprintf(stderr,
                "this build reads its name files from %s; the routing table benchmarks\n"
                "write their own files and need a private directory: build with the\n"
                "bench preset (or -DKESTOVA_CONFDIR=<a directory of the build>)\n",
                dir);
        exit(2);
    }
    if (mkdir(dir, 0755) != 0 && errno != EEXIST) {
        perror(dir);
        exit(2);
    }
    const std::string path = rt_tables_path();
    FILE *f = fopen(path.c_str(), "w");
    if (f == nullptr) {
        perror(path.c_str());
        exit(2);
    }
    for (unsigned i = 0; i < lines; ++i) fprintf(f, "%u\t%s\n", table_id(i), table_name(i).c_str());
    if (fclose(f) != 0) {
        perror(path.c_str());
        exit(2);
    }
}

// Two texts or numbers taken in turn, so that the one-entry cache of the
// name-to-number conversion never answers.
template <class T, class Call>
void alternate(benchmark::State &state, T a, T b, Call call) {
    const T both[2] = {a, b};
    unsigned i = 0;
    for (auto _ : state) {
        call(both[i & 1]);
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}

void a2n(benchmark::State &state, const std::string &a, const std::string &b) {
    uint32_t id;
    alternate(state, a.c_str(), b.c_str(), [&](const char *name) {
        int r = rtnl_rttable_a2n(&id, name);
        benchmark::DoNotOptimize(r);
        benchmark::DoNotOptimize(id);
    });
}

void n2a(benchmark::State &state, uint32_t a, uint32_t b) {
    char buf[32];
    alternate(state, a, b, [&](uint32_t id) {
        const char *name = rtnl_rttable_n2a(id, buf, sizeof buf);
        benchmark::DoNotOptimize(name);
        benchmark::ClobberMemory();
    });
}

int64_t now_ns() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// Runs `work` once in a fresh child process per iteration and reports the
// time it took there: each child starts with nothing loaded.
template <class Work>
void in_child(benchmark::State &state, Work work) {
    for (auto _ : state) {
        int fds[2];
        if (pipe(fds) != 0) {
            state.SkipWithError("pipe");
            break;
        }
        pid_t pid = fork();
        if (pid == 0) {
            close(fds[0]);
            int64_t t0 = now_ns();
            work();
            int64_t elapsed = now_ns() - t0;
            _exit(write(fds[1], &elapsed, sizeof elapsed) == sizeof elapsed ? 0 : 1);
        }
        close(fds[1]);
        int64_t elapsed = -1;
        ssize_t got = pid > 0 ? read(fds[0], &elapsed, sizeof elapsed) : -1;
        close(fds[0]);
        int status = 0;
        if (pid > 0) waitpid(pid, &status, 0);
        if (got != sizeof elapsed || status != 0) {
            state.SkipWithError("child failed");
            break;
        }
        state.SetIterationTime(double(elapsed) / 1e9);
    }
    state.SetItemsProcessed(state.iterations());
}

void register_rttable_lookups(unsigned lines) {
    write_rt_tables(lines);
    char buf[32];
    rtnl_rttable_n2a(0, buf, sizeof buf);  // the one load, before any timing

    const std::string tag = "/lines:" + std::to_string(lines);
    static std::string last, before_last;
    last = table_name(lines - 1);
    before_last = table_name(lines - 2);
    static const uint32_t newest = table_id(lines - 1), newer = table_id(lines - 2);
    static const uint32_t oldest = table_id(0), older = table_id(1);

    benchmark::RegisterBenchmark(("rtnl_rttable_a2n" + tag).c_str(),
                                 [](benchmark::State &s) { a2n(s, last, before_last); });
    benchmark::RegisterBenchmark(("rtnl_rttable_a2n:number" + tag).c_str(), [](benchmark::State &s) {
        static const std::string a = "100", b = "200";
        a2n(s, a, b);
    });
    // The newest entries stand at the heads of their buckets, the oldest
    // behind every later entry of the same bucket; 999 and 998 are in no
    // entry, so their whole buckets are walked.
    benchmark::RegisterBenchmark(("rtnl_rttable_n2a:early" + tag).c_str(),
                                 [](benchmark::State &s) { n2a(s, newest, newer); });
    benchmark::RegisterBenchmark(("rtnl_rttable_n2a:late" + tag).c_str(),
                                 [](benchmark::State &s) { n2a(s, oldest, older); });
    benchmark::RegisterBenchmark(("rtnl_rttable_n2a:absent" + tag).c_str(),
                                 [](benchmark::State &s) { n2a(s, 999, 998); });
}

void register_rttable_load(unsigned lines) {
    write_rt_tables(lines);
    static std::string path = rt_tables_path();
    static std::string last = table_name(lines - 1);
    auto fgets_pass = [] {
        FILE *f = fopen(path.c_str(), "r");
        if (f == nullptr) _exit(1);
        char line[512];
        size_t n = 0;
        while (fgets(line, sizeof line, f) != nullptr) ++n;
        fclose(f);
        benchmark::DoNotOptimize(n);
    };
    // The floor: one pass of large reads over the file, its lines found
    // with memchr.
    auto floor_pass = [] {
        int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) _exit(1);
        static char buf[1 << 16];
        size_t n = 0;
        for (ssize_t got; (got = read(fd, buf, sizeof buf)) > 0;)
            for (const char *p = buf, *end = buf + got;
                 (p = static_cast<const char *>(memchr(p, '\n', size_t(end - p)))) != nullptr; ++p)
                ++n;
        close(fd);
        benchmark::DoNotOptimize(n);
    };
    fgets_pass();  // the file in the page cache for every side

    for (auto *b : pair("rttable_load",
                        [](benchmark::State &s) {
                            in_child(s, [] {
                                uint32_t id;
                                if (rtnl_rttable_a2n(&id, last.c_str()) != 0) _exit(1);
                            });
                        },
                        [fgets_pass](benchmark::State &s) { in_child(s, fgets_pass); }))
        b->UseManualTime();
    benchmark::RegisterBenchmark("rttable_load/floor", [floor_pass](benchmark::State &s) {
        in_child(s, floor_pass);
    })->UseManualTime();
}

}  // namespace

KESTOVA_BENCH_GROUP("rttable_lookup", register_rttable_lookups);
KESTOVA_BENCH_GROUP("rttable_load", register_rttable_load);

}  // namespace bench
