// SPDX-License-Identifier: MIT
// Copyright the kestova developers
// The name tables under stress, round after round for a while
// (KESTOVA_STRESS_SECONDS, 2 by default; the test-all stage "stress" runs
// it longer): threads making the first conversions of three tables at
// once; forks from those threads at any moment, the child answering
// everything within its alarm; the loader's reset between rounds; opens
// failing for a passing reason, injected or by real descriptor
// exhaustion, while the threads convert.  Every answer is checked: the
// file's answer, or, while opens may fail for now, the answer from the
// names a table has before its file.  The library's opens are steered to
// the test's files (open_hook.h).
#include "names/loader.h"

#include <kestova.h>

#include "alloc_fail.h"  // KESTOVA_TEST_ASAN: a sanitizer's allocator
#include "emulation.h"
#include "open_hook.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace kestova::names;
namespace hook = kestova_test::open_hook;

#ifdef KESTOVA_TEST_ASAN
// AddressSanitizer's or ThreadSanitizer's allocator, its lock held by a
// thread a child has not got, would stop a child forked at any moment:
// there a fork comes only while the threads wait on a load held in its
// open, away from the allocator.
constexpr bool forks_at_any_moment = false;
#else
constexpr bool forks_at_any_moment = true;
#endif

const std::string rt_tables = KESTOVA_CONFDIR "/rt_tables";
const std::string rt_protos = KESTOVA_CONFDIR "/rt_protos";
const std::string rt_realms = KESTOVA_CONFDIR "/rt_realms";
const std::string *const paths[] = {&rt_tables, &rt_protos, &rt_realms};
constexpr int table_count = 3;
constexpr int table_lines = 20000;  // rt_tables: "N tN" for N from 1000

// One conversion, checked: 0 the file's answer, 1 the answer before the
// file, -1 neither.  `table` gets the table it asked.
int convert(unsigned pick, unsigned n, int *table) noexcept {
    char buf[32], name[32];
    uint32_t id = 0;
    const auto by = [](bool file, bool before) { return file ? 0 : before ? 1 : -1; };
    const unsigned line = n % table_lines;
    switch (pick % 11) {
    case 0: {
        *table = 0;
        const int r = rtnl_rttable_a2n(&id, "hundred");
        return by(r == 0 && id == 100, r == -1);
    }
    case 1:
        *table = 0;
        return rtnl_rttable_a2n(&id, "main") == 0 && id == 254 ? 0 : -1;
    case 2: {
        *table = 0;
        const char *s = rtnl_rttable_n2a(100, buf, sizeof buf);
        return by(strcmp(s, "hundred") == 0, strcmp(s, "100") == 0);
    }
    case 3: {
        *table = 0;
        snprintf(name, sizeof name, "t%u", 1000 + line);
        const int r = rtnl_rttable_a2n(&id, name);
        return by(r == 0 && id == 1000 + line, r == -1);
    }
    case 4: {
        *table = 0;
        char want[32];
        snprintf(want, sizeof want, "t%u", 1000 + line);
        snprintf(name, sizeof name, "%u", 1000 + line);
        const char *s = rtnl_rttable_n2a(1000 + line, buf, sizeof buf);
        return by(strcmp(s, want) == 0, strcmp(s, name) == 0);
    }
    case 5: {
        *table = 1;
        const int r = rtnl_rtprot_a2n(&id, "hundred");
        return by(r == 0 && id == 100, r == -1);
    }
    case 6: {
        *table = 1;
        const char *s = rtnl_rtprot_n2a(200, buf, sizeof buf);
        return by(strcmp(s, "twohundred") == 0, strcmp(s, "200") == 0);
    }
    case 7:
        *table = 1;
        return rtnl_rtprot_a2n(&id, "zebra") == 0 && id == 11 ? 0 : -1;
    case 8: {
        *table = 2;
        const int r = rtnl_rtrealm_a2n(&id, "five");
        return by(r == 0 && id == 5, r == -1);
    }
    case 9: {
        *table = 2;
        const char *s = rtnl_rtrealm_n2a(5, buf, sizeof buf);
        return by(strcmp(s, "five") == 0, strcmp(s, "5") == 0);
    }
    default:
        *table = 2;
        return strcmp(rtnl_rtrealm_n2a(0, buf, sizeof buf), "unknown") == 0 ? 0 : -1;
    }
}

// Every conversion gives the file's answer: 0, else how many did not.
int all_from_file() noexcept {
    int wrong = 0, table;
    for (unsigned pick = 0; pick < 11; ++pick)
        for (unsigned n : {0u, 1u, unsigned(table_lines - 1)})
            wrong += convert(pick, n, &table) != 0;
    return wrong;
}

enum class mode { plain, injected, exhausted, held };

struct round_state {
    mode how;
    std::atomic<bool> failures_over{false};  // no open fails for now from here on
    std::atomic<int> started{0};
    std::atomic<bool> forked{false};
    std::atomic<int> wrong{0}, before_file{0};
    std::atomic<int> forks{0}, hung{0}, child_wrong{0}, child_crashed{0};
};

double child_seconds() {
    return kestova_test::under_emulation ? 20 : 2;
}

// The child: nothing fails for it, and it answers everything from the
// files, also after the loader's reset.
[[noreturn]] void child_part(bool reset) {
    alarm(unsigned(child_seconds()));
    for (int fd = 3; fd < 1024; ++fd) close(fd);  // the descriptors the parent held
    for (const std::string *p : paths) hook::fail(*p, 0, 0);
    hook::release();
    int wrong = all_from_file();
    if (reset) {
        reset_all_tables();
        wrong += all_from_file();
    }
    _exit(wrong == 0 ? 0 : 1);
}

void fork_and_check(round_state &s, bool reset) {
    const pid_t pid = fork();
    if (pid == 0) child_part(reset);
    s.forked.store(true);
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) {
        s.child_crashed.fetch_add(1);
        return;
    }
    s.forks.fetch_add(1);
    if (WIFSIGNALED(status))
        (WTERMSIG(status) == SIGALRM ? s.hung : s.child_crashed).fetch_add(1);
    else if (WEXITSTATUS(status) != 0)
        s.child_wrong.fetch_add(1);
}

void converting_thread(round_state &s, unsigned seed, int thread_count, bool forker) {
    std::minstd_rand random(seed);
    // After a thread has seen that opens no longer fail, each table may
    // still give it one answer from before its file (a load whose open
    // failed just before, which it waited for); every load that starts
    // after that call opens the file, so the next answer is the file's.
    int since_over[table_count] = {0, 0, 0};
    const int calls = 400 + int(random() % 400);
    const int fork_at = forker ? int(random() % unsigned(calls)) : -1;
    s.started.fetch_add(1);
    if (s.how == mode::held && forker) {
        // Everyone converts the routing table; its load waits in its open.
        while (s.started.load() < thread_count || !hook::waiting()) sched_yield();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        // The fork waits for that load: it is let go a moment later.
        std::thread releaser([] {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            hook::release();
        });
        fork_and_check(s, random() % 2 != 0);
        releaser.join();
    }
    for (int i = 0; i < calls; ++i) {
        if (i == fork_at && forks_at_any_moment && s.how != mode::held)
            fork_and_check(s, random() % 2 != 0);
        const bool over = s.failures_over.load();
        int table = 0;
        const unsigned pick = s.how == mode::held && !s.forked.load() ? random() % 5 : random();
        const int r = convert(pick, unsigned(random()), &table);
        const bool may_fail = s.how == mode::injected || s.how == mode::exhausted;
        if (r == 1 && may_fail && (!over || since_over[table] == 0))
            s.before_file.fetch_add(1);
        else if (r != 0) {
            s.wrong.fetch_add(1);
            fprintf(stderr, "wrong: mode %d pick %u answer %d over %d since %d table %d\n",
                    int(s.how), pick % 11, r, int(over), since_over[table], table);
        }
        // A built-in name the table answers without its file (case 10)
        // says nothing of the load.
        if (over && pick % 11 != 10) ++since_over[table];
    }
}

struct totals {
    int rounds = 0, forks = 0, hung = 0, child_wrong = 0, child_crashed = 0, wrong = 0,
        before_file = 0, final_wrong = 0;
};

void run_round(mode how, std::minstd_rand &random, totals &t) {
    reset_all_tables();
    round_state s;
    s.how = how;
    constexpr int errors[] = {EMFILE, ENFILE, ENOMEM, EINTR, EAGAIN};
    std::vector<int> held;
    rlimit saved{};
    if (how == mode::injected)
        for (const std::string *p : paths)
            hook::fail(*p, errors[random() % 5], 1 + int(random() % 20));
    if (how == mode::exhausted) {
        // Every descriptor in use, under a limit of 256.
        getrlimit(RLIMIT_NOFILE, &saved);
        rlimit low = saved;
        low.rlim_cur = 256;
        if (setrlimit(RLIMIT_NOFILE, &low) != 0) abort();
        for (int fd; (fd = dup(2)) >= 0;) held.push_back(fd);
    }
    if (how == mode::held) hook::hold();
    const int thread_count = 2 + int(random() % 5);
    std::vector<std::thread> threads;
    for (int i = 0; i < thread_count; ++i)
        threads.emplace_back(converting_thread, std::ref(s), unsigned(random()), thread_count,
                             i == 0);
    if (how == mode::injected || how == mode::exhausted) {
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 3000));
        for (const std::string *p : paths) hook::fail(*p, 0, 0);
        for (int fd : held) close(fd);
        if (how == mode::exhausted) setrlimit(RLIMIT_NOFILE, &saved);
        s.failures_over.store(true);
    }
    for (auto &th : threads) th.join();
    ++t.rounds;
    t.forks += s.forks;
    t.hung += s.hung;
    t.child_wrong += s.child_wrong;
    t.child_crashed += s.child_crashed;
    t.wrong += s.wrong;
    t.before_file += s.before_file;
    t.final_wrong += all_from_file();
}

TEST(Stress, FirstConversionsForksResetsAndFailingOpens) {
    if (kestova_test::under_valgrind())
        GTEST_SKIP() << "valgrind counts what the parent's threads hold as lost in each child";
    const char *secs = getenv("KESTOVA_STRESS_SECONDS");
    const double seconds = secs != nullptr ? atof(secs) : 2;
    std::string tables = "100 hundred\n";
    for (int i = 0; i < table_lines; ++i)
        tables += std::to_string(1000 + i) + " t" + std::to_string(1000 + i) + "\n";
    const std::string files[] = {hook::write_file(tables),
                                 hook::write_file("100 hundred\n200 twohundred\n"),
                                 hook::write_file("5 five\n")};
    for (int i = 0; i < table_count; ++i) hook::redirect(*paths[i], files[i]);

    // A hang anywhere ends the program.
    alarm(unsigned(seconds) + 120);
    std::minstd_rand random(7);
    totals t;
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (unsigned i = 0; std::chrono::steady_clock::now() < end; ++i)
        run_round(mode(i % 4), random, t);
    alarm(0);
    reset_all_tables();
    for (const std::string &f : files) unlink(f.c_str());

    printf(
        "%d rounds, %d forks: %d children hung, %d with a wrong answer, %d crashed; %d wrong "
        "answers in the threads, %d answers from before a file while opens failed, %d wrong "
        "after the rounds\n",
        t.rounds, t.forks, t.hung, t.child_wrong, t.child_crashed, t.wrong, t.before_file,
        t.final_wrong);
    EXPECT_GT(t.rounds, 0);
    EXPECT_EQ(t.hung, 0);
    EXPECT_EQ(t.child_wrong, 0);
    EXPECT_EQ(t.child_crashed, 0);
    EXPECT_EQ(t.wrong, 0);
    EXPECT_EQ(t.final_wrong, 0);
}

}  // namespace
