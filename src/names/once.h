/* SPDX-License-Identifier: MIT */
/* Copyright the kestova developers */
// A load that runs once per process however many threads ask for it at
// the same time, and that can be armed again (the tables' reset).  The
// first caller runs it; callers that arrive meanwhile sleep until it is
// done and then see everything it wrote.
#pragma once

#include <cstdint>

namespace kestova::names {

class [[gnu::visibility("hidden")]] once_load {
public:
    // Runs load(context) unless it ran already; returns when it has run.
    void run(void (*load)(void *), void *context) noexcept {
        if (__atomic_load_n(&state_, __ATOMIC_ACQUIRE) != done) run_slow(load, context);
    }
    // The load has run: what it wrote may be read.
    bool has_run() const noexcept { return __atomic_load_n(&state_, __ATOMIC_ACQUIRE) == done; }
    // The next run loads again.  Not while a load may run.
    void rearm() noexcept { __atomic_store_n(&state_, idle, __ATOMIC_RELEASE); }
    // The load counts as having run.  Not while a load may run.
    void mark_run() noexcept { __atomic_store_n(&state_, done, __ATOMIC_RELEASE); }

    // One 32-bit word: a futex, and plain loads and stores on every target.
    enum : uint32_t { idle, running, running_with_waiters, done };
    uint32_t state_ = idle;

private:
    [[gnu::noinline]] void run_slow(void (*load)(void *), void *context) noexcept;
};

}  // namespace kestova::names
