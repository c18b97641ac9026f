// SPDX-License-Identifier: MIT
// Copyright the kestova developers
// The clock rates and the process around them: errno is left as it was on
// every path of __get_hz and __get_user_hz, and a secure-execution process
// (here a set-user-ID copy of a probe program) never takes the psched
// file's path from its environment, while "HZ" still counts.
#include <kestova.h>

#include "child.h"
#include "ci.h"
#include "emulation.h"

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

using kestova_test::run_in_child;

constexpr const char rate_250[] = "000003e8 00000040 000f4240 000000fa\n";

void put(const std::string &path, const std::string &text) {
    FILE *f = fopen(path.c_str(), "w");
    if (f == nullptr || fwrite(text.data(), 1, text.size(), f) != text.size() || fclose(f) != 0)
        abort();
}

// A scratch directory, readable by every user, removed afterwards.
class scratch_dir : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/kestova-hz-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        ASSERT_EQ(chmod(tmpl, 0755), 0);
    }
    void TearDown() override {
        EXPECT_EQ(system(("rm -rf '" + dir + "'").c_str()), 0);
    }
    std::string dir;
};

struct env_var {
    const char *name, *value;  // a null value unsets
};

void set_env(const std::vector<env_var> &vars) {
    for (const char *name : {"HZ", "PROC_NET_PSCHED", "PROC_ROOT"}) unsetenv(name);
    for (const env_var &v : vars) setenv(v.name, v.value, 1);
}

class ClockErrno : public scratch_dir {};

// errno set to 1234 before the call is 1234 after it, whichever source
// answers and however it fails.
TEST_F(ClockErrno, LeftAsItWasOnEveryPath) {
    const std::string good = dir + "/good", root = dir + "/root";
    put(good, rate_250);
    put(dir + "/words", "no numbers here\n");
    put(dir + "/not_us", "000003e8 00000040 00000003 000000fa\n");
    put(dir + "/zero", "000003e8 00000040 000f4240 00000000\n");
    ASSERT_EQ(mkdir(root.c_str(), 0755), 0);
    ASSERT_EQ(mkdir((root + "/net").c_str(), 0755), 0);
    put(root + "/net/psched", rate_250);
    ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0644), 0);
    const std::string missing = dir + "/missing", words = dir + "/words",
                      not_us = dir + "/not_us", zero = dir + "/zero", fifo = dir + "/fifo",
                      no_root = dir + "/missing";
    const struct {
        const char *label;
        std::vector<env_var> env;
        bool exhaust;  // every descriptor in use
        int rate;      // -1: whatever /proc/net/psched gives
    } rows[] = {
        {"HZ", {{"HZ", "250"}}, false, 250},
        {"HZ of 0", {{"HZ", "0"}}, false, 100},
        {"HZ out of range", {{"HZ", "99999999999999999999"}}, false, 2147483647},
        {"HZ of no number", {{"HZ", "abc"}}, false, 100},
        {"psched file", {{"PROC_NET_PSCHED", good.c_str()}}, false, 250},
        {"missing psched file", {{"PROC_NET_PSCHED", missing.c_str()}}, false, 100},
        {"psched directory", {{"PROC_NET_PSCHED", dir.c_str()}}, false, 100},
        {"psched FIFO", {{"PROC_NET_PSCHED", fifo.c_str()}}, false, 100},
        {"no four numbers", {{"PROC_NET_PSCHED", words.c_str()}}, false, 100},
        {"no microseconds", {{"PROC_NET_PSCHED", not_us.c_str()}}, false, 100},
        {"zero rate", {{"PROC_NET_PSCHED", zero.c_str()}}, false, 100},
        {"no descriptor left", {{"PROC_NET_PSCHED", good.c_str()}}, true, 100},
        {"PROC_ROOT", {{"PROC_ROOT", root.c_str()}}, false, 250},
        {"PROC_ROOT without the file", {{"PROC_ROOT", no_root.c_str()}}, false, 100},
        {"/proc/net/psched", {}, false, -1},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.label);
        if (r.exhaust && kestova_test::under_valgrind()) continue;  // valgrind emulates the descriptor limit
        const auto c = run_in_child([&] {
            set_env(r.env);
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

// A skip that CI does not accept: there the test must run.
#define SKIP_UNLESS(cond, why)                \
    if (!(cond)) {                            \
        kestova_test::skip_or_fail(why);      \
        return;                               \
    }

// Runs program with exactly these variables; its output.
std::string run_probe(const std::string &program, const std::vector<env_var> &vars) {
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) abort();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipe_fds[1], 1);
        close(pipe_fds[0]);
        close(pipe_fds[1]);
        std::vector<std::string> env;
        for (const env_var &v : vars) env.push_back(std::string(v.name) + "=" + v.value);
        std::vector<char *> envp;
        for (auto &e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        char *argv[] = {const_cast<char *>(program.c_str()), nullptr};
        execve(program.c_str(), argv, envp.data());
        _exit(127);
    }
    close(pipe_fds[1]);
    std::string out;
    char buf[256];
    for (ssize_t n; (n = read(pipe_fds[0], buf, sizeof buf)) > 0;) out.append(buf, size_t(n));
    close(pipe_fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "failed: " + out;
    return out;
}

class SecureExecution : public scratch_dir {};

TEST_F(SecureExecution, PathsFromTheEnvironmentAreIgnored) {
    if (kestova_test::has_runner)
        GTEST_SKIP() << "the runner, not the probe, would be the set-user-ID program";
    if (kestova_test::under_valgrind())
        GTEST_SKIP() << "valgrind runs a set-user-ID program without its privileges";
    // As root, a copy of the probe owned by nobody, set-user-ID; otherwise
    // (a build daemon's user) a copy set-group-ID to one of the user's
    // supplementary groups, which also makes a secure-execution process.
    gid_t other_group = getegid();
    if (geteuid() != 0) {
        gid_t groups[64];
        const int n = getgroups(64, groups);
        for (int i = 0; i < n; i++)
            if (groups[i] != getegid()) other_group = groups[i];
    }
    SKIP_UNLESS(geteuid() == 0 || other_group != getegid(),
                "a set-user-ID program of another user needs root, a set-group-ID one a "
                "supplementary group");
    const std::string copy = dir + "/hz_probe";
    ASSERT_EQ(system(("cp '" KESTOVA_HZ_PROBE "' '" + copy + "'").c_str()), 0);
    if (geteuid() == 0) {
        ASSERT_EQ(chown(copy.c_str(), 65534, 65534), 0);
        ASSERT_EQ(chmod(copy.c_str(), 04755), 0);
    } else {
        ASSERT_EQ(chown(copy.c_str(), uid_t(-1), other_group), 0);
        ASSERT_EQ(chmod(copy.c_str(), 02755), 0);
    }
    // Files nobody can read, giving a rate no kernel reports.
    const std::string psched = dir + "/psched", root = dir + "/root";
    put(psched, "000003e8 00000040 000f4240 000003e7\n");  // 999
    ASSERT_EQ(mkdir(root.c_str(), 0755), 0);
    ASSERT_EQ(mkdir((root + "/net").c_str(), 0755), 0);
    put(root + "/net/psched", "000003e8 00000040 000f4240 000003e7\n");
    chmod(psched.c_str(), 0644);
    chmod((root + "/net/psched").c_str(), 0644);

    // The rate /proc/net/psched gives, from a plain run.
    const std::string plain = run_probe(KESTOVA_HZ_PROBE, {});
    ASSERT_NE(plain.find(" secure=0"), std::string::npos) << plain;
    const std::string system_rate = plain.substr(0, plain.find(' '));
    ASSERT_NE(system_rate, "999");

    const std::string secure = run_probe(copy, {});
    SKIP_UNLESS(secure.find(" secure=1") != std::string::npos,
                "a set-user-ID program does not run in secure execution here "
                "(a nosuid mount?): " + secure);
    EXPECT_EQ(run_probe(copy, {{"PROC_NET_PSCHED", psched.c_str()}}), system_rate + " secure=1\n");
    EXPECT_EQ(run_probe(copy, {{"PROC_ROOT", root.c_str()}}), system_rate + " secure=1\n");
    EXPECT_EQ(run_probe(copy, {{"HZ", "321"}, {"PROC_NET_PSCHED", psched.c_str()}}),
              "321 secure=1\n");
    // The same copy without its set-user-ID (set-group-ID) bit reads the
    // files named.
    ASSERT_EQ(chmod(copy.c_str(), 0755), 0);
    EXPECT_EQ(run_probe(copy, {{"PROC_NET_PSCHED", psched.c_str()}}), "999 secure=0\n");
    EXPECT_EQ(run_probe(copy, {{"PROC_ROOT", root.c_str()}}), "999 secure=0\n");
}

}  // namespace
