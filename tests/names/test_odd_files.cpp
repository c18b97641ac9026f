// SPDX-License-Identifier: MIT
// Copyright the kestova developers
// Files that are not regular files where the library reads a file: a FIFO
// without a writer (an open for reading would wait for one for ever), a
// symbolic link to /dev/zero (a read that never ends) and a directory
// (whose reads fail), as every name database file and as the psched
// file, each kind in a fresh process.  The conversions give the built-in
// answers, silently; the psched file gives the default rate.  A call
// that hangs ends the child by its alarm instead of the test run.
#include <kestova.h>

#include "scenario.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace kestova_test;

constexpr const char *database_files[] = {"rt_tables", "rt_protos", "rt_scopes", "rt_realms",
                                          "rt_dsfield"};

struct oddity {
    const char *what;
    std::function<bool(const std::string &path)> make;
};

const oddity oddities[] = {
    {"FIFO", [](const std::string &p) { return mkfifo(p.c_str(), 0644) == 0; }},
    {"/dev/zero", [](const std::string &p) { return symlink("/dev/zero", p.c_str()) == 0; }},
    {"directory", [](const std::string &p) { return mkdir(p.c_str(), 0755) == 0; }},
};

// The conversions that read each file, with the answers the built-in
// names give; then the clock rate.
void convert() {
    char buf[32];
    printf("%s\n", rtnl_rttable_n2a(254, buf, sizeof buf));
    printf("%s\n", a2n<uint32_t>(rtnl_rttable_a2n, "local").c_str());
    printf("%s\n", rtnl_rtprot_n2a(5, buf, sizeof buf));
    printf("%s\n", a2n<uint32_t>(rtnl_rtprot_a2n, "zebra").c_str());
    printf("%s\n", rtnl_rtscope_n2a(253, buf, sizeof buf));
    printf("%s\n", rtnl_rtrealm_n2a(3, buf, sizeof buf));
    printf("%s\n", a2n<uint32_t>(rtnl_dsfield_a2n, "10").c_str());
    printf("%d\n", __get_hz());
}

const char expected[] = "main\n255\n5\n11\nlink\n3\n16\n100\n";

void make_or_die(const oddity &o, const std::string &path) {
    if (!o.make(path)) {
        perror(path.c_str());
        abort();
    }
}

TEST(OddFiles, NoRegularFileCountsAsOneThatCannotBeOpened) {
    for (const oddity &o : oddities) {
        SCOPED_TRACE(o.what);
        KESTOVA_SCENARIO(r, {}, [&o] {
            alarm(60);  // a hang ends here instead of in the test run
            unsetenv("HZ");
            unsetenv("PROC_ROOT");
            mkdir(conf_path("").c_str(), 0755);
            for (const char *file : database_files) make_or_die(o, conf_path(file));
            make_or_die(o, conf_path("psched"));
            setenv("PROC_NET_PSCHED", conf_path("psched").c_str(), 1);
            convert();
        });
        EXPECT_TRUE(r.child.returned) << "signal " << r.child.signal;
        EXPECT_EQ(r.child.out, expected);
        EXPECT_EQ(r.child.err, "");
    }
}

// A pipe whose writer is there and has written a valid psched text is
// still no regular file: the default rate, not the one in the pipe.
TEST(OddFiles, PschedPipeWithAWriterIsRefusedToo) {
    child_result r = run_in_child([] {
        alarm(60);
        unsetenv("HZ");
        int fds[2];
        if (pipe(fds) != 0) abort();
        const char text[] = "000003e8 00000040 000f4240 000000fa\n";
        if (write(fds[1], text, sizeof text - 1) != ssize_t(sizeof text - 1)) abort();
        const std::string path = "/proc/self/fd/" + std::to_string(fds[0]);
        setenv("PROC_NET_PSCHED", path.c_str(), 1);
        printf("%d\n", __get_hz());
        // The same text from a regular file gives its rate.
        char file[] = "/tmp/kestova-psched-XXXXXX";
        const int fd = mkstemp(file);
        if (fd < 0 || write(fd, text, sizeof text - 1) != ssize_t(sizeof text - 1)) abort();
        close(fd);
        setenv("PROC_NET_PSCHED", file, 1);
        printf("%d\n", __get_hz());
        unlink(file);
    });
    EXPECT_TRUE(r.returned) << "signal " << r.signal;
    EXPECT_EQ(r.out, "100\n250\n");
}

}  // namespace
