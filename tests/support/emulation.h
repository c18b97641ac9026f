// Where the tests run.  The big-endian cross build runs its tests under
// user-mode emulation (qemu-user).  There a test can fork, run host
// programs such as /bin/sh, and set up a private mount namespace itself
// (unshare(2), mount(2)), but a plain exec of a program built for the
// target fails: the kernel has no handler for that format, only the
// emulator does.  exec_target() runs such a program through the emulator.
// A test that needs something else the emulator cannot give skips itself
// there, with the reason: if (under_emulation) GTEST_SKIP() << "why".
#pragma once

#include "emulator.h"  // generated: KESTOVA_TEST_EMULATOR_ARGV

#include <unistd.h>

#include <vector>

namespace kestova_test {

// What goes before a target program's path to run it: the emulator and its
// arguments, or nothing on a native build.  Null-terminated.
inline constexpr const char *target_runner[] = {KESTOVA_TEST_EMULATOR_ARGV nullptr};

constexpr bool under_emulation = target_runner[0] != nullptr;

// execv(path, argv) for a program built for the target, through the
// emulator when the tests run under one.  Returns only when the exec fails.
inline int exec_target(const char *path, char *const argv[]) {
    if (!under_emulation) return execv(path, argv);
    std::vector<char *> full;
    for (const char *const *r = target_runner; *r != nullptr; ++r)
        full.push_back(const_cast<char *>(*r));
    full.push_back(const_cast<char *>(path));
    for (char *const *a = argv + (argv[0] != nullptr); *a != nullptr; ++a) full.push_back(*a);
    full.push_back(nullptr);
    return execv(full[0], full.data());
}

}  // namespace kestova_test
