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
#include <netdb.h>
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

// The machine's IP protocol database (/etc/protocols, Debian's netbase),
// which the tests of the system's protocol names read: whether it knows
// tcp.  When it does not, the skip (the failure under CI=true) is recorded.
inline bool have_protocol_database() {
    const protoent *tcp = getprotobyname("tcp");
    if (tcp != nullptr && tcp->p_proto == 6) return true;
    skip_or_fail("the machine has no IP protocol database naming tcp (/etc/protocols; Debian: "
                 "netbase; scripts/install-deps installs it)");
    return false;
}

}  // namespace kestova_test
