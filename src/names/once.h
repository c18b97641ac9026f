/* SPDX-License-Identifier: MIT */
/* Copyright the kestova developers */
// A load that runs once per process however many threads ask for it at
// the same time, that can be armed again (the tables' reset), and that
// may decline to count as run when it met a passing failure.  The first
// caller runs it; callers that arrive meanwhile sleep until it is done and
// then see everything it wrote.
//
// Across fork: a child forked while a load was under way in its parent
// (in a thread that the child does not have) discards that load and runs
// it again itself, as soon as a call needs it, without waiting for
// anything.  Each process counts its forks (a child's count is one more
// than its parent's had); a load under way is stamped with the count of
// the process that runs it, so a stamp of an earlier count is a load that
// no thread of this process will ever end.
#pragma once

#include <cstdint>

namespace kestova::names {

class [[gnu::visibility("hidden")]] once_load {
public:
    // Runs load(context) unless it ran already, and returns whether it has
    // run (now or before).  A load that returns false does not count as
    // run: the next call runs it again.  A caller that slept through such
    // a load returns false too, without loading itself.
    bool run(bool (*load)(void *), void *context) noexcept {
        return __atomic_load_n(&state_, __ATOMIC_ACQUIRE) == done || run_slow(load, context);
    }
    // The load has run: what it wrote may be read.
    bool has_run() const noexcept { return __atomic_load_n(&state_, __ATOMIC_ACQUIRE) == done; }
    // A load began in an ancestor process and never ended here: what it
    // wrote may be half made, to be dropped rather than released.
    bool interrupted() const noexcept;
    // The next run loads again.  Not while a load may run.
    void rearm() noexcept { __atomic_store_n(&state_, idle, __ATOMIC_RELEASE); }

    // One 32-bit word, a futex, and plain loads and stores on every
    // target: the low two bits are the state, the others the fork count
    // that a load under way was stamped with.
    enum : uint32_t { idle, running, running_with_waiters, done };
    static constexpr uint32_t state_mask = 3;
    uint32_t state_ = idle;

private:
    [[gnu::noinline]] bool run_slow(bool (*load)(void *), void *context) noexcept;
};

}  // namespace kestova::names
