// SPDX-License-Identifier: MIT
// Copyright the kestova developers
#include "child.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kestova_test {

namespace {

// Files rather than pipes carry the child's streams: a file takes output of any length with nobody
// reading, so the parent can wait for the child first and read afterwards.
int memory_file(const char *name) {
    FILE *f = tmpfile();
    if (f == nullptr) {
        perror(name);
        abort();
    }
    return dup(fileno(f));
}

// Takes over the descriptor and closes it. The offset is shared with the child, whose writes left
// it at the end, hence the rewind before reading.
std::string slurp(int fd) {
    std::string s;
    lseek(fd, 0, SEEK_SET);
    char buf[4096];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0) s.append(buf, size_t(n));
    close(fd);
    return s;
}

}  // namespace

child_result run_in_child(const std::function<void()> &body, const std::string &input) {
    int out_fd = memory_file("stdout");
    int err_fd = memory_file("stderr");
    int in_fd = memory_file("stdin");
    if (write(in_fd, input.data(), input.size()) != ssize_t(input.size())) abort();
    // The write left the offset at the end, and the child would find its standard input empty.
    lseek(in_fd, 0, SEEK_SET);
    // Shared memory, because after fork an ordinary variable set by the child would change only
    // the child's copy.
    auto *returned = static_cast<volatile int *>(
        mmap(nullptr, sizeof(int), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    *returned = 0;

    // Text still buffered here would be copied by fork and flushed by the child into its captured
    // output.
    fflush(stdout);
    fflush(stderr);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(in_fd, 0);
        dup2(out_fd, 1);
        dup2(err_fd, 2);
        body();
        // _exit does not flush stdio, so this must come first. A body that exits or is killed
        // never gets past it, and the flag stays 0.
        fflush(nullptr);
        *returned = 1;
        _exit(0);
    }
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    close(in_fd);

    child_result r;
    // Has to be read before the mapping goes away on the next line.
    r.returned = *returned != 0;
    munmap(const_cast<int *>(returned), sizeof(int));
    if (WIFEXITED(wstatus)) {
        r.exited = true;
        r.status = WEXITSTATUS(wstatus);
    } else if (WIFSIGNALED(wstatus)) {
        r.signal = WTERMSIG(wstatus);
    }
    r.out = slurp(out_fd);
    r.err = slurp(err_fd);
    return r;
}

void expect_fatal(const std::initializer_list<fatal_case> &cases, int status) {
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        child_result r = run_in_child([&] {
            c.call();
            // Reached only when the call comes back; the word then shows up in the output that
            // should be empty.
            fputs("returned", stdout);
        });
        EXPECT_FALSE(r.returned);
        EXPECT_TRUE(r.exited);
        EXPECT_EQ(r.status, status);
        EXPECT_EQ(r.err, c.message);
        EXPECT_EQ(r.out, "");
    }
}

}  // namespace kestova_test
