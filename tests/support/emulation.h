/* SPDX-License-Identifier: MIT */
/* Copyright the kestova developers */
// Where the tests run.  The big-endian cross builds run their tests under
// user-mode emulation (qemu-user); the 32-bit x86 build runs them natively,
// through the cross C library's loader, since this machine has no loader at
// the path its programs name.  There a test can fork and run host programs
// such as /bin/sh, but a plain exec of a program built for the target
// fails: only the runner (emulator or loader) can start it.  exec_target()
// runs such a program through the runner.  A test that needs something else the
// emulator cannot give skips itself there, with the reason:
// if (under_emulation) GTEST_SKIP() << "why".
#pragma once

#include "emulator.h"  // generated: KESTOVA_TEST_EMULATOR_ARGV, KESTOVA_TEST_EMULATED

#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include <vector>

namespace kestova_test {

// What goes before a target program's path to run it: the runner and its
// arguments, or nothing on a native build.  Null-terminated.
inline constexpr const char *target_runner[] = {KESTOVA_TEST_EMULATOR_ARGV nullptr};

constexpr bool has_runner = target_runner[0] != nullptr;

// The target's instructions are emulated: timings and memory figures of
// the process mean nothing, and it runs many times slower.
constexpr bool under_emulation = KESTOVA_TEST_EMULATED;

// The test runs under valgrind (scripts/memcheck): one thread at a time and
// slowly; descriptors and resource limits are valgrind's to emulate (it
// keeps descriptors of its own), and a set-user-ID program it starts runs
// without its privileges.
inline bool under_valgrind() {
    const char *preload = getenv("LD_PRELOAD");
    return preload != nullptr && strstr(preload, "vgpreload") != nullptr;
}

// execv(path, argv) for a program built for the target, through the
// runner when the tests have one.  Returns only when the exec fails.
inline int exec_target(const char *path, char *const argv[]) {
    if (!has_runner) return execv(path, argv);
    std::vector<char *> full;
    for (const char *const *r = target_runner; *r != nullptr; ++r)
        full.push_back(const_cast<char *>(*r));
    full.push_back(const_cast<char *>(path));
    for (char *const *a = argv + (argv[0] != nullptr); *a != nullptr; ++a) full.push_back(*a);
    full.push_back(nullptr);
    return execv(full[0], full.data());
}

}  // namespace kestova_test
