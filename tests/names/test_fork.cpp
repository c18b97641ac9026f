// SPDX-License-Identifier: MIT
// Copyright the kestova developers
// The name tables across fork: a fork while a thread loads a table, while
// other threads wait on that load, or at any moment of the first lookups
// (the fork waits for a load under way), gives a child that answers every
// conversion at once, and can reset and load the tables again.  The library's opens of its files
// are steered to files of the test (open_hook.h), so the conversions load
// them as they would the configured ones.  Each round runs in a fresh
// process P whose threads make the first lookups while P, or one of its
// threads, forks; the child has one second (alarm) to answer everything.
#include "names/loader.h"

#include <kestova.h>

#include "alloc_fail.h"  // KESTOVA_TEST_ASAN: a sanitizer's allocator
#include "emulation.h"
#include "open_hook.h"
#include "table_answers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace kestova::names;
using kestova_test::under_emulation;

// The emulator runs slowly: there the child gets longer, and there are
// fewer rounds.
bool slow() {
    return under_emulation;
}
int rounds(int n) {
    return slow() ? n / 10 : n;
}

// Valgrind checks every child for leaks, and counts as lost what the
// threads the child has not got hold (their stacks' memory), and what a
// load that the fork interrupted made and the child drops.
#define SKIP_UNDER_VALGRIND() \
    if (kestova_test::under_valgrind())     \
    GTEST_SKIP() << "valgrind counts what the parent's threads hold as lost in the child"

// Under ThreadSanitizer a child forked while the test's threads run still
// counts them as its own, and on its exit reports them as leaked threads,
// which changes its status: no report of that kind here.
extern "C" const char *__tsan_default_options() { return "report_thread_leaks=0"; }

#if defined(__SANITIZE_THREAD__)
constexpr bool thread_sanitizer = true;
#elif defined(__has_feature)
constexpr bool thread_sanitizer = __has_feature(thread_sanitizer);
#else
constexpr bool thread_sanitizer = false;
#endif

#ifdef KESTOVA_TEST_ASAN
constexpr bool sanitizer_allocator = true;
#else
constexpr bool sanitizer_allocator = false;
#endif

// A child forked while another thread is inside AddressSanitizer's or
// ThreadSanitizer's allocator (as a load is, at any moment) waits for good
// on that allocator's lock, which the thread the child has not got holds.
// A fork while the load waits in its open, the others asleep behind it,
// is safe there too.
#define SKIP_WHERE_A_FORK_MAY_CUT_THE_ALLOCATOR()                               \
    if (sanitizer_allocator)                                                    \
    GTEST_SKIP() << "the sanitizer's allocator deadlocks a child forked while " \
                    "another thread allocates"

namespace hook = kestova_test::open_hook;

const std::string rt_tables = KESTOVA_CONFDIR "/rt_tables";
const std::string rt_protos = KESTOVA_CONFDIR "/rt_protos";

// rt_tables: "100 hundred", then `lines` entries "N tN" from 1000 on;
// rt_protos: two names beside the built-in ones.
struct test_files {
    explicit test_files(int lines) : lines(lines) {
        tables = hook::write_file(kestova_test::table_file(lines));
        protos = hook::write_file("100 hundred\n200 twohundred\n");
        hook::redirect(rt_tables, tables);
        hook::redirect(rt_protos, protos);
    }
    ~test_files() {
        unlink(tables.c_str());
        unlink(protos.c_str());
    }
    int lines;
    std::string tables, protos;
};

// Every answer a process gives from these files, loaded by whoever: 0
// when all are right, else a bit for each wrong one.  Allocates nothing.
int wrong_answers(int lines) noexcept {
    int wrong = kestova_test::wrong_table_answers(lines);
    uint32_t id = 0;
    char buf[32];
    if (rtnl_rtprot_a2n(&id, "hundred") != 0 || id != 100) wrong |= 64;
    if (strcmp(rtnl_rtprot_n2a(200, buf, sizeof buf), "twohundred") != 0) wrong |= 128;
    if (rtnl_rtprot_a2n(&id, "zebra") != 0 || id != 11) wrong |= 256;
    return wrong;
}

struct round_plan {
    bool hold;           // the first load waits in its open until the fork is made
    int delay_us;        // else: the fork comes this long after the threads start
    bool from_thread;    // a thread of P forks, not its main thread
    bool child_reloads;  // the child first loads both tables through the loader
};

// P's exit statuses.
enum : int { round_ok, child_hung = 10, child_wrong, parent_wrong, child_crashed };

// The child: answers within a second, or SIGALRM ends it.
[[noreturn]] void child_part(const test_files &f, const round_plan &plan) {
    alarm(slow() ? 30 : 1);
    hook::release();
    // ThreadSanitizer takes the child's release of what the parent's
    // threads read before the fork (in another process, then) for a race.
    if (plan.child_reloads && !thread_sanitizer) {
        const load_result t =
            load_table(table_kind::routing_tables, f.tables.c_str(), nullptr, nullptr);
        const load_result p =
            load_table(table_kind::route_protocol, f.protos.c_str(), nullptr, nullptr);
        if (t.outcome != file_outcome::read || p.outcome != file_outcome::read) _exit(1);
    }
    _exit(wrong_answers(f.lines) == 0 ? 0 : 1);
}

int parent_part(const test_files &f, const round_plan &plan) {
    alarm(slow() ? 300 : 30);
    if (plan.hold) hook::hold();
    std::atomic<int> wrong{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int i = 0; i < 3; ++i)
        threads.emplace_back([&] {
            while (!go.load()) sched_yield();
            wrong.fetch_or(wrong_answers(f.lines));
        });
    const auto fork_now = [&]() -> pid_t {
        if (plan.hold) {
            while (!hook::waiting()) sched_yield();
            // Time for the other threads to queue up behind the load.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        } else if (plan.delay_us > 0) {
            std::this_thread::sleep_for(std::chrono::microseconds(plan.delay_us));
        }
        // A fork waits for the load under way on another thread: the load
        // is let go a moment after the fork has begun.
        std::thread releaser;
        if (plan.hold)
            releaser = std::thread([] {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                hook::release();
            });
        const pid_t pid = fork();
        if (pid == 0) child_part(f, plan);
        if (releaser.joinable()) releaser.join();
        return pid;
    };
    pid_t child = -1;
    go.store(true);
    if (plan.from_thread)
        std::thread([&] { child = fork_now(); }).join();
    else
        child = fork_now();
    hook::release();
    for (auto &t : threads) t.join();
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child) return child_crashed;
    if (WIFSIGNALED(status)) return WTERMSIG(status) == SIGALRM ? child_hung : child_crashed;
    if (WEXITSTATUS(status) != 0) return child_wrong;
    return wrong.load() != 0 ? parent_wrong : round_ok;
}

struct tally {
    int rounds = 0, hung = 0, wrong = 0, crashed = 0;
};

// Runs the rounds, each in a fresh process; plan_of(i) gives round i's plan.
template <class Plan>
tally run_rounds(const test_files &f, int rounds, Plan plan_of) {
    tally t;
    for (int i = 0; i < rounds; ++i) {
        const round_plan plan = plan_of(i);
        fflush(nullptr);
        const pid_t p = fork();
        if (p == 0) _exit(parent_part(f, plan));
        int status = 0;
        if (p < 0 || waitpid(p, &status, 0) != p) abort();
        ++t.rounds;
        const int code = WIFEXITED(status) ? WEXITSTATUS(status) : child_crashed;
        t.hung += code == child_hung;
        t.wrong += code == child_wrong || code == parent_wrong;
        t.crashed += code == child_crashed || (code != round_ok && code < child_hung);
    }
    printf("%d rounds: %d children hung, %d with a wrong answer, %d crashed\n", t.rounds, t.hung,
           t.wrong, t.crashed);
    return t;
}

void expect_clean(const tally &t) {
    EXPECT_EQ(t.hung, 0) << "children that waited a second or more";
    EXPECT_EQ(t.wrong, 0) << "rounds with a wrong answer";
    EXPECT_EQ(t.crashed, 0) << "rounds that crashed";
}

// The fork comes while the first load waits in its open, the other
// threads queued behind it: the fork waits for that load, and the child
// answers at once from it.
TEST(Fork, WhileThreadsWaitOnTheFirstLoad) {
    SKIP_UNDER_VALGRIND();
    const test_files f(5);
    expect_clean(run_rounds(f, rounds(200), [](int i) {
        return round_plan{true, 0, (i & 1) != 0, (i & 2) != 0};
    }));
}

// The fork comes at any moment of the first lookups of a small file.
TEST(Fork, AtAnyMomentOfTheFirstLookups) {
    SKIP_UNDER_VALGRIND();
    SKIP_WHERE_A_FORK_MAY_CUT_THE_ALLOCATOR();
    const test_files f(5);
    std::minstd_rand random(27);
    expect_clean(run_rounds(f, rounds(400), [&](int i) {
        return round_plan{false, int(random() % 300), (i & 1) != 0, (i & 2) != 0};
    }));
}

// The fork comes at any moment of a load of 100000 lines (20000 where
// it runs slowly).
TEST(Fork, DuringABigLoad) {
    SKIP_UNDER_VALGRIND();
    SKIP_WHERE_A_FORK_MAY_CUT_THE_ALLOCATOR();
    const test_files f(slow() ? 20000 : 100000);
    // How long the load takes here, in a fresh process.
    const auto start = std::chrono::steady_clock::now();
    const pid_t p = fork();
    if (p == 0) _exit(wrong_answers(f.lines) == 0 ? 0 : 1);
    int status = 0;
    ASSERT_EQ(waitpid(p, &status, 0), p);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const int load_us = int(std::chrono::duration_cast<std::chrono::microseconds>(
                                std::chrono::steady_clock::now() - start)
                                .count());
    std::minstd_rand random(28);
    expect_clean(run_rounds(f, rounds(200), [&](int i) {
        return round_plan{false, int(random() % unsigned(load_us + 1)), (i & 1) != 0, (i & 2) != 0};
    }));
}

}  // namespace
