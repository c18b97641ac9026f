/* SPDX-License-Identifier: MIT */
/* Copyright the kestova developers */
#include "setid_probe.h"

#include "ci.h"
#include "emulation.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kestova_test {

namespace {

// A supplementary group of this user other than its effective one, or the
// effective group when it has none.
gid_t other_group() {
    // With more than 64 groups getgroups returns -1, the loop does not run and the effective group
    // is returned, which copy_setid treats as having no other group.
    gid_t groups[64];
    const int n = getgroups(64, groups);
    gid_t other = getegid();
    for (int i = 0; i < n; i++)
        if (groups[i] != getegid()) other = groups[i];
    return other;
}

// The steps; `ready` is set when all went well.  GTEST_SKIP and ASSERT
// return from here, not from the test.
void copy_setid(const char *probe, const std::string &copy, bool &ready) {
    if (has_runner) GTEST_SKIP() << "the runner, not the probe, would be the set-user-ID program";
    if (under_valgrind()) GTEST_SKIP() << "valgrind runs a set-user-ID program without its privileges";
    const gid_t group = geteuid() == 0 ? getegid() : other_group();
    // Root is exempt because it can give the copy to another user; anyone else needs a second
    // group to hand it to.
    if (geteuid() != 0 && group == getegid()) {
        skip_or_fail("a set-user-ID program of another user needs root, a set-group-ID one a "
                     "supplementary group");
        return;
    }
    // The paths are quoted for the shell with single quotes, so neither may contain one.
    ASSERT_EQ(system(("cp '" + std::string(probe) + "' '" + copy + "'").c_str()), 0);
    if (geteuid() == 0) {
        // The owner is changed before the mode: chown on an executable clears the set-ID bits, so
        // the other order would lose them.
        ASSERT_EQ(chown(copy.c_str(), 65534, 65534), 0);
        ASSERT_EQ(chmod(copy.c_str(), 04755), 0);
    } else {
        // An owner of -1 leaves the owner as it is; an ordinary user may only move the file to a
        // group they belong to.
        ASSERT_EQ(chown(copy.c_str(), uid_t(-1), group), 0);
        ASSERT_EQ(chmod(copy.c_str(), 02755), 0);
    }
    ready = true;
}

}  // namespace

// ASSERT and GTEST_SKIP need a function returning void, so the steps report through a flag. It
// stays false on every early return.
bool make_setid_copy(const char *probe, const std::string &copy) {
    bool ready = false;
    copy_setid(probe, copy, ready);
    return ready;
}

bool ran_securely(const std::string &out) {
    // A probe that ran without the mark prints secure=0 and falls through to the recorded skip.
    if (out.find(" secure=1") != std::string::npos) return true;
    skip_or_fail("a set-user-ID program does not run in secure execution here (a nosuid mount?): " +
                 out);
    return false;
}

std::string run_program(const std::string &program, const std::vector<std::string> &environment) {
    int fds[2];
    if (pipe(fds) != 0) abort();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 1);
        // Standard output now holds the write end; the program should not inherit the pipe's
        // original descriptors as well.
        close(fds[0]);
        close(fds[1]);
        std::vector<char *> envp;
        // These pointers borrow the strings' own storage, which lasts until execve replaces the
        // process.
        for (const std::string &e : environment) envp.push_back(const_cast<char *>(e.c_str()));
        envp.push_back(nullptr);
        char *argv[] = {const_cast<char *>(program.c_str()), nullptr};
        execve(program.c_str(), argv, envp.data());
        // Reached only when execve fails; the non-zero status makes the parent put "failed: "
        // before the output.
        _exit(127);
    }
    // While the parent held a write end of its own, the read loop below would never see the end of
    // the output.
    close(fds[1]);
    std::string out;
    char buf[256];
    // Drained before waitpid, since a program that fills the pipe would block and never exit.
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, size_t(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? out : "failed: " + out;
}

}  // namespace kestova_test
