/* SPDX-License-Identifier: MIT */
/* Copyright the kestova developers */
// Shared by the clock tests: the environment that chooses the kernel clock
// rate's source, and a private directory for psched files.
#pragma once

#include <kestova.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <utility>

namespace clock_test {

// "HZ", "PROC_NET_PSCHED" and "PROC_ROOT"; a null value unsets.
struct env {
    const char *hz = nullptr;
    const char *psched = nullptr;
    const char *root = nullptr;
};

// For a child process: exactly this environment, and the rate not yet
// looked up (the parent may have stored one before the fork).
inline void fresh_process(const env &e) {
    const std::pair<const char *, const char *> vars[] = {
        {"HZ", e.hz}, {"PROC_NET_PSCHED", e.psched}, {"PROC_ROOT", e.root}};
    for (const auto &[name, value] : vars) {
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    __velmarch_hz_internal = 0;
}

inline void write_file(const std::string &path, const std::string &text) {
    FILE *f = fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr) << path;
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
}

// A fixture with a private directory, removed afterwards.
class with_dir : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/kestova-clock-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override {
        std::string cmd = "rm -rf '" + dir + "'";
        EXPECT_EQ(system(cmd.c_str()), 0);
    }
    // A file in the directory holding text; returns its path.
    std::string file(const std::string &name, const std::string &text) {
        std::string path = dir + "/" + name;
        write_file(path, text);
        return path;
    }
    std::string dir;
};

// A psched file giving the rate 250.
inline constexpr const char *rate_250 = "000003e8 00000040 000f4240 000000fa\n";

}  // namespace clock_test
