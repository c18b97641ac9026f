// SPDX-License-Identifier: MIT
// Copyright the kestova developers
// Forks that meet a load of the routing table file while it reads, each
// in a fresh process with a file of its own.  The program is linked with
// the library's static objects and its reads wrapped (-Wl,--wrap=read,
// --wrap=pread, --wrap=pread64): a read of the load can raise a signal
// whose handler forks, or wait until the test lets it go.
//   - a fork from a signal handler that interrupted the load: the parent's
//     load goes on untouched (its answers right, no message of a corrupted
//     file), and the child, whether it goes on from the handler or makes
//     its calls inside it, answers from a load of its own;
//   - a fork while another thread loads waits for that load, so the child
//     holds no descriptor of it.
#include <kestova.h>

#include "emulation.h"
#include "scenario.h"
#include "table_answers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Under ThreadSanitizer: these tests call the library from a signal
// handler and fork with threads running on purpose, and the handler's
// fork takes the other locks while this thread holds one (which it skips).
extern "C" const char *__tsan_default_options() {
    return "report_signal_unsafe=0:report_thread_leaks=0:detect_deadlocks=0";
}

extern "C" ssize_t __real_read(int fd, void *buf, size_t n);
extern "C" ssize_t __real_pread(int fd, void *buf, size_t n, off_t at);
extern "C" ssize_t __real_pread64(int fd, void *buf, size_t n, off64_t at);

namespace {

using namespace kestova_test;

// What the wrapped reads do: after `signal_at` reads, raise SIGUSR1; while
// `held`, the first read waits (and says so in `waiting`).
std::atomic<int> reads{0};
int signal_at = 0;  // 0: never
std::atomic<bool> held{false}, waiting{false};

void on_read() {
    if (signal_at > 0 && reads.fetch_add(1) + 1 == signal_at) raise(SIGUSR1);
    if (held.load()) {
        waiting.store(true);
        while (held.load()) sched_yield();
    }
}

}  // namespace

extern "C" ssize_t __wrap_read(int fd, void *buf, size_t n) {
    on_read();
    return __real_read(fd, buf, n);
}
extern "C" ssize_t __wrap_pread(int fd, void *buf, size_t n, off_t at) {
    on_read();
    return __real_pread(fd, buf, n, at);
}
extern "C" ssize_t __wrap_pread64(int fd, void *buf, size_t n, off64_t at) {
    on_read();
    return __real_pread64(fd, buf, n, at);
}

namespace {

int table_lines() { return under_emulation ? 30000 : 300000; }

pid_t forked = -1;
bool child_calls_in_handler = false;

void fork_in_handler(int) {
    forked = fork();
    if (forked != 0) return;
    signal_at = 0;
    alarm(under_emulation ? 120 : 20);
    if (child_calls_in_handler) _exit(wrong_table_answers(table_lines()) == 0 ? 0 : 1);
}

struct signal_case {
    const char *label;
    bool child_calls_in_handler;
};

TEST(LoadFork, FromASignalHandlerThatInterruptedTheLoadsRead) {
    if (under_valgrind()) GTEST_SKIP() << "valgrind counts the load the child gives up as lost";
    const signal_case cases[] = {
        {"the child goes on from the handler", false},
        {"the child makes its calls in the handler", true},
    };
    for (const signal_case &c : cases) {
        const int lines = table_lines();
        KESTOVA_SCENARIO(r, {{"rt_tables", table_file(lines)}}, [&] {
            child_calls_in_handler = c.child_calls_in_handler;
            signal(SIGUSR1, fork_in_handler);
            // The file takes some hundred reads of 16 KiB: the fork comes
            // well inside the load.
            signal_at = under_emulation ? 8 : 40;
            const int wrong = wrong_table_answers(lines);
            if (forked == 0) _exit(wrong == 0 ? 0 : 1);  // the child, gone on from the handler
            int status = -1;
            const bool reaped = forked > 0 && waitpid(forked, &status, 0) == forked;
            printf("parent wrong %d, child %s\n", wrong,
                   !reaped                ? "not forked"
                   : WIFSIGNALED(status)  ? "killed"
                   : WEXITSTATUS(status)  ? "wrong"
                                          : "right");
        });
        EXPECT_TRUE(r.child.returned) << c.label << ": " << r.child.err;
        EXPECT_EQ(r.child.out, "parent wrong 0, child right\n") << c.label;
        EXPECT_EQ(r.child.err, "") << c.label;
    }
}

bool open_on(const std::string &path) {
    DIR *d = opendir("/proc/self/fd");
    if (d == nullptr) return true;
    bool found = false;
    while (const dirent *e = readdir(d)) {
        char link[4096];
        const std::string at = std::string("/proc/self/fd/") + e->d_name;
        const ssize_t n = readlink(at.c_str(), link, sizeof link - 1);
        if (n > 0 && std::string(link, size_t(n)) == path) found = true;
    }
    closedir(d);
    return found;
}

TEST(LoadFork, WhileAnotherThreadReadsWaitsForThatLoad) {
    KESTOVA_SCENARIO(r, {{"rt_tables", table_file(1000)}}, [&] {
        held.store(true);
        std::thread loader([] { wrong_table_answers(1000); });
        while (!waiting.load()) sched_yield();
        // The load now waits in its first read; it goes on a while after
        // the fork has begun.
        std::thread releaser([] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            held.store(false);
        });
        const pid_t p = fork();
        if (p == 0) {
            alarm(under_emulation ? 120 : 10);
            held.store(false);  // the releaser is not here
            const bool descriptor = open_on(conf_path("rt_tables"));
            _exit((descriptor ? 1 : 0) | (wrong_table_answers(1000) != 0 ? 2 : 0));
        }
        releaser.join();
        loader.join();
        int status = -1;
        printf("child %d\n", p > 0 && waitpid(p, &status, 0) == p && WIFEXITED(status)
                                 ? WEXITSTATUS(status)
                                 : -1);
    });
    EXPECT_TRUE(r.child.returned) << r.child.err;
    EXPECT_EQ(r.child.out, "child 0\n") << "1: the child kept the load's descriptor; 2: wrong answers\n" << r.child.err;
}

}  // namespace
