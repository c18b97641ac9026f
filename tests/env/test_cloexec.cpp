// SPDX-License-Identifier: MIT
// Copyright the kestova developers
// Every descriptor the library opens is close-on-exec, so a thread that
// forks and execs while a file is being read leaks nothing into the new
// program.  The C library's own fopen is not seen by an interposed open, so
// this program interposes close and fclose instead and looks at the flags of
// each descriptor as the library lets go of it.
#include "scenario.h"

#include <kestova.h>

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Descriptors closed while watching, with their descriptor flags then.
bool watching = false;
int closed_count = 0;
int closed_fd[64], closed_flags[64];

void note(int fd) {
    if (!watching || closed_count == 64) return;
    closed_fd[closed_count] = fd;
    closed_flags[closed_count] = fcntl(fd, F_GETFD);
    ++closed_count;
}

}  // namespace

extern "C" int close(int fd) {
    note(fd);
    return int(syscall(SYS_close, fd));
}

extern "C" int fclose(FILE *stream) {
    note(fileno(stream));
    static auto next = reinterpret_cast<int (*)(FILE *)>(dlsym(RTLD_NEXT, "fclose"));
    return next(stream);
}

namespace {

// Runs body while watching and prints one word per descriptor closed:
// "cloexec" or "inherited".
void watch(void (*body)()) {
    closed_count = 0;
    watching = true;
    body();
    watching = false;
    for (int i = 0; i < closed_count; ++i)
        std::printf("%s ", closed_flags[i] >= 0 && (closed_flags[i] & FD_CLOEXEC) != 0
                               ? "cloexec"
                               : "inherited");
}

// The interposers really see what they should: a descriptor opened here
// with and without the flag.
TEST(CloseOnExec, InterposersSeeTheFlags) {
    auto r = kestova_test::run_in_child([] {
        watch([] {
            close(open("/dev/null", O_RDONLY | O_CLOEXEC));
            close(open("/dev/null", O_RDONLY));
            fclose(fopen("/dev/null", "re"));
            fclose(fopen("/dev/null", "r"));
        });
    });
    EXPECT_TRUE(r.returned) << r.err;
    EXPECT_EQ(r.out, "cloexec inherited cloexec inherited ");
}

TEST(CloseOnExec, NameDatabaseFiles) {
    KESTOVA_SCENARIO(s,
                     {{"rt_protos", "42 p42\n"},
                      {"rt_scopes", "42 s42\n"},
                      {"rt_realms", "42 r42\n"},
                      {"rt_dsfield", "0x42 d42\n"},
                      {"rt_tables", "42 t42\n"}},
                     [] {
                         watch([] {
                             uint32_t id = 0;
                             rtnl_rtprot_a2n(&id, "p42");
                             rtnl_rtscope_a2n(&id, "s42");
                             rtnl_rtrealm_a2n(&id, "r42");
                             rtnl_dsfield_a2n(&id, "d42");
                             rtnl_rttable_a2n(&id, "t42");
                         });
                     });
    EXPECT_TRUE(s.child.returned) << s.child.err;
    EXPECT_EQ(s.child.out, "cloexec cloexec cloexec cloexec cloexec ");
}

TEST(CloseOnExec, PschedFile) {
    char dir[] = "/tmp/kestova-cloexec-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string path = std::string(dir) + "/psched";
    FILE *f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("000003e8 00000040 000f4240 000000fa\n", f);
    std::fclose(f);

    auto r = kestova_test::run_in_child([&] {
        unsetenv("HZ");
        setenv("PROC_NET_PSCHED", path.c_str(), 1);
        watch([] { std::printf("%d ", __get_hz()); });
    });
    unlink(path.c_str());
    rmdir(dir);
    EXPECT_TRUE(r.returned) << r.err;
    EXPECT_EQ(r.out, "250 cloexec ");
}

}  // namespace
