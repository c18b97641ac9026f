// Whether this test program runs under user-mode emulation: the big-endian
// cross build runs its tests through qemu-user.  There a test can fork, run
// host programs such as /bin/sh or unshare, and set up a private mount
// namespace itself (unshare(2), mount(2)), but it cannot exec a program
// built for the target (itself, another test program): the kernel has no
// handler for that format, only the emulator does.  A test that needs that
// begins with KESTOVA_SKIP_UNDER_EMULATION("why"), which skips it with the
// reason there and does nothing elsewhere.
#pragma once

#include <gtest/gtest.h>

namespace kestova_test {

constexpr bool under_emulation = KESTOVA_TEST_UNDER_EMULATION != 0;

}  // namespace kestova_test

#define KESTOVA_SKIP_UNDER_EMULATION(reason)                                  \
    do {                                                                      \
        if (kestova_test::under_emulation)                                    \
            GTEST_SKIP() << "not possible under user-mode emulation: " << reason; \
    } while (0)
