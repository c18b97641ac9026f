// SPDX-License-Identifier: MIT
// Copyright the kestova developers
// The clock rates and the process around them: errno is left as it was on
// every path of __get_hz and __get_user_hz, and a secure-execution process
// (here a set-user-ID copy of a probe program) never takes the psched
// file's path from its environment, while "HZ" still counts.
#include <kestova.h>

#include "child.h"
#include "clock_env.h"
#include "ci.h"
#include "emulation.h"
#include "setid_probe.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using clock_test::env;
using clock_test::rate_250;
using kestova_test::run_in_child;

// The clock fixture's directory, readable by every user (the secure-execution
// probe runs as another one).
class shared_dir : public clock_test::with_dir {
protected:
    void SetUp() override {
        with_dir::SetUp();
        ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
    }
};

class ClockErrno : public shared_dir {};

// errno set to 1234 before the call is 1234 after it, whichever source
// answers and however it fails.
TEST_F(ClockErrno, LeftAsItWasOnEveryPath) {
    const std::string good = file("good", rate_250), root = dir + "/root";
    const std::string words = file("words", "no numbers here\n"),
                      not_us = file("not_us", "000003e8 00000040 00000003 000000fa\n"),
                      zero = file("zero", "000003e8 00000040 000f4240 00000000\n");
    ASSERT_EQ(mkdir(root.c_str(), 0755), 0);
    ASSERT_EQ(mkdir((root + "/net").c_str(), 0755), 0);
    file("root/net/psched", rate_250);
    ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0644), 0);
    const std::string missing = dir + "/missing", fifo = dir + "/fifo", no_root = dir + "/missing";
    const struct {
        const char *label;
        env vars;
        bool exhaust;  // every descriptor in use
        int rate;      // -1: whatever /proc/net/psched gives
    } rows[] = {
        {"HZ", {.hz = "250"}, false, 250},
        {"HZ of 0", {.hz = "0"}, false, 100},
        {"HZ out of range", {.hz = "99999999999999999999"}, false, 2147483647},
        {"HZ of no number", {.hz = "abc"}, false, 100},
        {"psched file", {.psched = good.c_str()}, false, 250},
        {"missing psched file", {.psched = missing.c_str()}, false, 100},
        {"psched directory", {.psched = dir.c_str()}, false, 100},
        {"psched FIFO", {.psched = fifo.c_str()}, false, 100},
        {"no four numbers", {.psched = words.c_str()}, false, 100},
        {"no microseconds", {.psched = not_us.c_str()}, false, 100},
        {"zero rate", {.psched = zero.c_str()}, false, 100},
        {"no descriptor left", {.psched = good.c_str()}, true, 100},
        {"PROC_ROOT", {.root = root.c_str()}, false, 250},
        {"PROC_ROOT without the file", {.root = no_root.c_str()}, false, 100},
        {"/proc/net/psched", {}, false, -1},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.label);
        if (r.exhaust && kestova_test::under_valgrind()) continue;  // valgrind emulates the descriptor limit
        const auto c = run_in_child([&] {
            clock_test::fresh_process(r.vars);
            if (r.exhaust) {
                rlimit limit{32, 32};
                if (setrlimit(RLIMIT_NOFILE, &limit) != 0) abort();
                while (dup(0) >= 0) {
                }
            }
            errno = 1234;
            const int hz = __get_hz();
            const int after = errno;
            printf("%d %d", hz, after);
        });
        ASSERT_TRUE(c.returned) << c.err;
        int hz = 0, after = 0;
        ASSERT_EQ(sscanf(c.out.c_str(), "%d %d", &hz, &after), 2) << c.out;
        EXPECT_EQ(after, 1234);
        if (r.rate >= 0) {
            EXPECT_EQ(hz, r.rate);
        }
    }
}

TEST(ClockErrnoUser, LeftAsItWas) {
    errno = 1234;
    const int hz = __get_user_hz();
    EXPECT_EQ(errno, 1234);
    EXPECT_EQ(hz, int(sysconf(_SC_CLK_TCK)));
}

// Runs program with exactly these variables; its output.
std::string run_probe(const std::string &program, const env &vars) {
    std::vector<std::string> environment;
    for (const auto &[name, value] : {std::pair{"HZ", vars.hz}, std::pair{"PROC_NET_PSCHED", vars.psched},
                                      std::pair{"PROC_ROOT", vars.root}})
        if (value != nullptr) environment.push_back(std::string(name) + "=" + value);
    return kestova_test::run_program(program, environment);
}

class SecureExecution : public shared_dir {};

TEST_F(SecureExecution, PathsFromTheEnvironmentAreIgnored) {
    const std::string copy = dir + "/hz_probe";
    if (!kestova_test::make_setid_copy(KESTOVA_HZ_PROBE, copy)) return;
    // Files nobody can read, giving a rate no kernel reports.
    const std::string psched = dir + "/psched", root = dir + "/root";
    constexpr const char rate_999[] = "000003e8 00000040 000f4240 000003e7\n";
    file("psched", rate_999);
    ASSERT_EQ(mkdir(root.c_str(), 0755), 0);
    ASSERT_EQ(mkdir((root + "/net").c_str(), 0755), 0);
    file("root/net/psched", rate_999);
    chmod(psched.c_str(), 0644);
    chmod((root + "/net/psched").c_str(), 0644);

    // The rate /proc/net/psched gives, from a plain run.
    const std::string plain = run_probe(KESTOVA_HZ_PROBE, {});
    ASSERT_NE(plain.find(" secure=0"), std::string::npos) << plain;
    const std::string system_rate = plain.substr(0, plain.find(' '));
    ASSERT_NE(system_rate, "999");

    const std::string secure = run_probe(copy, {});
    if (!kestova_test::ran_securely(secure)) return;
    EXPECT_EQ(run_probe(copy, {.psched = psched.c_str()}), system_rate + " secure=1\n");
    EXPECT_EQ(run_probe(copy, {.root = root.c_str()}), system_rate + " secure=1\n");
    EXPECT_EQ(run_probe(copy, {.hz = "321", .psched = psched.c_str()}),
              "321 secure=1\n");
    // The same copy without its set-user-ID (set-group-ID) bit reads the
    // files named.
    ASSERT_EQ(chmod(copy.c_str(), 0755), 0);
    EXPECT_EQ(run_probe(copy, {.psched = psched.c_str()}), "999 secure=0\n");
    EXPECT_EQ(run_probe(copy, {.root = root.c_str()}), "999 secure=0\n");
}

}  // namespace
