/* SPDX-License-Identifier: MIT */
/* Copyright the kestova developers */
// Skips that a continuous-integration run does not accept.  A test that
// cannot run here for want of something the machine lacks (a tool, the
// test locales) skips with the reason on a developer's machine, and fails
// with it when the environment has CI=true: there every test must run.
// Skips inherent to a build (under emulation, under a sanitizer) are not
// made through this.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace kestova_test {

inline bool in_ci() {
    const char *ci = std::getenv("CI");
    return ci != nullptr && std::strcmp(ci, "true") == 0;
}

// Records the skip (or, under CI=true, the failure) for the running test
// and returns.  The test's other checks still count: one that fails makes
// the test fail, not skip.
inline void skip_or_fail(const std::string &why) {
    if (in_ci()) {
        ADD_FAILURE() << why << " (CI=true: every test must run)";
        return;
    }
    GTEST_SKIP() << why;
}

}  // namespace kestova_test
