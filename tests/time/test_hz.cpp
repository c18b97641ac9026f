// SPDX-License-Identifier: MIT
// Copyright the kestova developers
#include <kestova.h>

#include "child.h"
#include "clock_env.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace clock_test;

// __get_hz in a fresh process with exactly this environment.
int hz_in_child(const env &e) {
    // The rate comes back as text on the child's standard output, so nothing else may be printed
    // there before or after it.
    auto r = kestova_test::run_in_child([&] {
        fresh_process(e);
        printf("%d", __get_hz());
    });
    EXPECT_TRUE(r.returned) << r.err;
    EXPECT_EQ(r.err, "");
    // -12345 is a rate no row expects. A child that printed nothing then fails the comparison
    // instead of passing for a rate of 0.
    return r.out.empty() ? -12345 : atoi(r.out.c_str());
}

class ClockRate : public with_dir {
protected:
    // A directory holding net/psched with text, for "PROC_ROOT".
    std::string proc_root(const std::string &name, const std::string &text) {
        std::string root = dir + "/" + name;
        mkdir(root.c_str(), 0700);
        mkdir((root + "/net").c_str(), 0700);
        write_file(root + "/net/psched", text);
        return root;
    }
};

TEST_F(ClockRate, FromHzVariable) {
    // The file would give 250. The rows that expect 100 therefore also show that a set but useless
    // "HZ" leads to the default and not on to the file.
    const std::string psched = file("psched", rate_250);
    // The text is read in base 10 up to the first character that does not fit: "300x" gives 300,
    // while "0x64" stops after the 0 and a rate of 0 becomes 100. Values beyond an int end at its
    // limits: "4294967296" gives 2147483647, where cutting to 32 bits would give 0.
    const struct {
        const char *hz;
        int rate;
    } rows[] = {
        {"250", 250}, {"0", 100}, {"", 100}, {"abc", 100}, {"0x64", 100},
        {"300x", 300}, {" 42", 42}, {"\t\n+7", 7}, {"-5", -5}, {"1000", 1000},
        {"2147483647", 2147483647}, {"2147483648", 2147483647},
        {"99999999999999999999", 2147483647}, {"-2147483648", -2147483647 - 1},
        {"-99999999999", -2147483647 - 1}, {"4294967296", 2147483647}, {"-0", 100},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(::testing::Message() << "HZ=\"" << r.hz << '"');
        // A usable psched file is there and never consulted.
        EXPECT_EQ(hz_in_child({r.hz, psched.c_str(), nullptr}), r.rate);
    }
}

TEST_F(ClockRate, HzVariableLeavesErrnoAlone) {
    auto r = kestova_test::run_in_child([] {
        // The value is past 2147483647, the case in which a strtol with a 32-bit long sets errno
        // to ERANGE. The 1234 put into errno must survive that.
        setenv("HZ", "99999999999", 1);
        errno = 1234;
        // The call stands in a statement of its own because the order in which arguments are
        // evaluated is unspecified: inside the printf, errno could be read before the call.
        int hz = __get_hz();
        printf("%d %d", hz, errno);
    });
    EXPECT_EQ(r.out, "2147483647 1234");
}

TEST_F(ClockRate, PschedFileContents) {
    // Four hexadecimal fields of at most 8 characters each. The fourth is the rate, and it counts
    // only if the third is f4240, which is 1000000. So "fa" gives 250 and "3e8" gives 1000. With
    // "0x00f4240" the width ends the field at "0x00f424", which is 62500, and the default is
    // taken.
    const struct {
        const char *text;
        int rate;
    } rows[] = {
        {"000003e8 00000040 000f4240 000000fa", 250},
        {"000003e800000040000f4240000000fa", 250},     // 8 characters a field
        {"1 2 f4240 3e8", 1000},
        {"  \n1\n\t2   f4240\n\n fa trailing text", 250},
        {"000003e8 00000040 000f4241 000000fa", 100},  // third field not 1000000
        {"000003e8 00000040 000f4240 00000000", 100},  // rate 0
        {"000003e8 00000040 000f4240", 100},           // three fields
        {"000003e8 00000040 000f4240 ", 100},
        {"", 100},
        {"zz 1 f4240 fa", 100},
        {"1 2 3", 100},
        {"1 2 f4240 zz", 100},
        {"1 2 0x0f4240 0x3e8", 1000},                  // "0x" counts in the width
        {"1 2 0x00f4240 fa", 100},                     // third field read as "0x00f424"
        {"1 2 0000f4240 fa", 100},                     // third field read as "0000f424"
        {"1 2 +f4240 +3e8", 1000},
        {"1 2 f4240 000000fa1", 250},                  // the ninth character is not read
        {"1 2 f4240 ffffffff", -1},                    // the rate as an int
        {"1 2 f4240 -1", -1},
        {"1 2 f4240 3B9ACA00", 1000000000},
        {"123456789 2 f4240 fa", 100},                 // "12345678" "9" "2" "f4240"
        {"12345678 9 f4240 fa", 250},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(::testing::Message() << "file \"" << r.text << '"');
        std::string path = file("psched", r.text);
        EXPECT_EQ(hz_in_child({nullptr, path.c_str(), nullptr}), r.rate);
    }
}

TEST_F(ClockRate, PathChoice) {
    const std::string named = file("named", rate_250);
    const std::string root = proc_root("root", "1 2 f4240 1f4\n");  // 500
    const std::string missing = dir + "/missing";
    // Each source has a rate of its own, so the number tells which one answered: 300 "HZ", 250 the
    // named file, 500 the file under the root, 100 the default. A "PROC_NET_PSCHED" that is empty
    // or cannot be opened gives 100 and not 500: it does not fall back to "PROC_ROOT".
    const struct {
        const char *what;
        env e;
        int rate;
    } rows[] = {
        {"PROC_NET_PSCHED", {nullptr, named.c_str(), nullptr}, 250},
        {"PROC_NET_PSCHED wins over PROC_ROOT", {nullptr, named.c_str(), root.c_str()}, 250},
        {"unopenable PROC_NET_PSCHED", {nullptr, missing.c_str(), root.c_str()}, 100},
        {"empty PROC_NET_PSCHED", {nullptr, "", root.c_str()}, 100},
        {"PROC_NET_PSCHED naming a directory", {nullptr, dir.c_str(), nullptr}, 100},
        {"PROC_ROOT", {nullptr, nullptr, root.c_str()}, 500},
        {"PROC_ROOT without the file", {nullptr, nullptr, missing.c_str()}, 100},
        {"HZ set as well", {"300", named.c_str(), root.c_str()}, 300},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(hz_in_child(r.e), r.rate);
    }
}

// A directory path of exactly `length` bytes under base, made of nested
// directories; it exists afterwards.
std::string nested_dir(const std::string &base, size_t length) {
    // The path is nested because one component may hold 255 bytes at most on the usual Linux file
    // systems. A base that already has the length or more comes back unchanged.
    std::string path = base;
    while (path.size() < length) {
        // With room 201, taking 200 would leave one byte, enough for a "/" but for no name after
        // it. Taking 150 leaves 51: a "/" and 50 more.
        size_t room = length - path.size() - 1;  // after the "/"
        // Leave either nothing or at least two bytes for a last component.
        size_t n = room > 200 ? (room - 200 < 2 ? 150 : 200) : room;
        path.append("/").append(n, 'd');
        mkdir(path.c_str(), 0700);
    }
    return path;
}

TEST_F(ClockRate, LongPathsAreCutTo1022Bytes) {
    // PROC_NET_PSCHED: the first 1022 bytes name the file.
    std::string d = nested_dir(dir, 1022 - 2);
    // 1020 bytes of directories and the two of "/f" make exactly 1022.
    std::string path = d + "/f";
    ASSERT_EQ(path.size(), 1022u);
    write_file(path, rate_250);
    // Only the short name exists. Opening the long one in full would fail and give 100, so the 250
    // below shows the cut.
    std::string longer = path + "-not-part-of-the-name";
    EXPECT_EQ(hz_in_child({nullptr, longer.c_str(), nullptr}), 250);
    EXPECT_EQ(hz_in_child({nullptr, path.c_str(), nullptr}), 250);

    // PROC_ROOT of 1013 bytes: "ROOT/net/psched" is 1024 bytes and is
    // opened as "ROOT/net/psch".
    mkdir((dir + "/r").c_str(), 0700);
    std::string root = nested_dir(dir + "/r", 1013);
    ASSERT_EQ(root.size(), 1013u);
    mkdir((root + "/net").c_str(), 0700);
    write_file(root + "/net/psch", "1 2 f4240 1f4");
    // The full name exists too, with another rate: 250 here would mean that the path was not cut,
    // 500 that it was.
    write_file(root + "/net/psched", rate_250);
    EXPECT_EQ(hz_in_child({nullptr, nullptr, root.c_str()}), 500);
}

// With nothing set the kernel's own file is read, as when it is named
// (the path itself: test_hz_source.cpp).  No mount over /proc is needed.
TEST_F(ClockRate, DefaultPathIsTheKernels) {
    const int named = hz_in_child({nullptr, "/proc/net/psched", nullptr});
    EXPECT_EQ(hz_in_child({}), named);
    EXPECT_EQ(hz_in_child({nullptr, nullptr, "/proc"}), named);
}

TEST_F(ClockRate, NothingIsCached) {
    std::string path = file("psched", rate_250);
    // The four calls run in one process, since a value kept between calls could not show across
    // separate children. They see HZ=250, HZ=1000, the file with fa (250) and the rewritten file
    // with 3e8 (1000). The last number shows that __get_hz does not store its result in
    // __velmarch_hz_internal.
    auto r = kestova_test::run_in_child([&] {
        fresh_process({"250", nullptr, nullptr});
        int a = __get_hz();
        setenv("HZ", "1000", 1);
        int b = __get_hz();
        unsetenv("HZ");
        setenv("PROC_NET_PSCHED", path.c_str(), 1);
        int c = __get_hz();
        write_file(path, "1 2 f4240 3e8");
        int d = __get_hz();
        printf("%d %d %d %d %d", a, b, c, d, __velmarch_hz_internal);
    });
    EXPECT_EQ(r.out, "250 1000 250 1000 0");
}

TEST(UserClockRate, IsTheCLibraryTickRate) {
    EXPECT_EQ(__get_user_hz(), int(sysconf(_SC_CLK_TCK)));
    EXPECT_GT(__get_user_hz(), 0);
}

TEST(UserClockRate, VariableIsNeverTouched) {
    auto r = kestova_test::run_in_child([] {
        fresh_process({"250", nullptr, nullptr});
        unsigned int out;
        int raw;
        // A value with a unit makes get_jiffies look the rate up and store it, hence the 250
        // below. The variable for the user rate stays 0 even after __get_user_hz.
        get_jiffies(&out, "1s", 0, &raw);
        __get_hz();
        __get_user_hz();
        printf("%d %d", __velmarch_user_hz_internal, __velmarch_hz_internal);
    });
    EXPECT_EQ(r.out, "0 250");
}

}  // namespace
