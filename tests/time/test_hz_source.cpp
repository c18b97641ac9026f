// SPDX-License-Identifier: MIT
// Copyright the kestova developers
// The psched file that the kernel clock rate is read from, as the library
// records it: the kernel's own path unless the environment names another.
#include "time/hz.h"

#include "child.h"
#include "clock_env.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace clock_test;

TEST(ClockRateSource, PathOfThePschedFile) {
    const struct {
        const char *what;
        env e;
        const char *path;
    } rows[] = {
        {"nothing set", {}, "/proc/net/psched"},
        {"PROC_ROOT", {nullptr, nullptr, "/srv/proc"}, "/srv/proc/net/psched"},
        {"PROC_ROOT empty", {nullptr, nullptr, ""}, "/net/psched"},
        {"PROC_NET_PSCHED", {nullptr, "/srv/psched", "/srv/proc"}, "/srv/psched"},
        {"HZ", {"250", "/srv/psched", nullptr}, ""},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.what);
        auto c = kestova_test::run_in_child([&] {
            fresh_process(r.e);
            kestova::hz_source s;
            kestova::find_hz(&s);
            printf("%s", s.path);
        });
        EXPECT_TRUE(c.returned) << c.err;
        EXPECT_EQ(c.out, r.path);
    }
}

}  // namespace
