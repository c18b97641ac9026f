// SPDX-License-Identifier: MIT
// Copyright the kestova developers
#include "names/once.h"

#include <climits>
#include <linux/futex.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace kestova::names {

namespace {

void futex_wait(uint32_t *word, uint32_t expected) noexcept {
    syscall(SYS_futex, word, FUTEX_WAIT_PRIVATE, expected, nullptr, nullptr, 0);
}

void futex_wake_all(uint32_t *word) noexcept {
    syscall(SYS_futex, word, FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
}

}  // namespace

void once_load::run_slow(void (*load)(void *), void *context) noexcept {
    uint32_t s = __atomic_load_n(&state_, __ATOMIC_ACQUIRE);
    while (s != done) {
        if (s == idle) {
            if (!__atomic_compare_exchange_n(&state_, &s, running, false, __ATOMIC_ACQUIRE,
                                             __ATOMIC_ACQUIRE))
                continue;  // s holds the new state
            // A load cancelled half way would leave the others asleep for
            // ever: reading and the message are cancellation points.
            int cancel;
            pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &cancel);
            load(context);
            pthread_setcancelstate(cancel, nullptr);
            if (__atomic_exchange_n(&state_, done, __ATOMIC_RELEASE) == running_with_waiters)
                futex_wake_all(&state_);
            return;
        }
        if (s == running &&
            !__atomic_compare_exchange_n(&state_, &s, running_with_waiters, false,
                                         __ATOMIC_ACQUIRE, __ATOMIC_ACQUIRE))
            continue;
        // Returns at once when the state moved on meanwhile; a spurious
        // wake-up only goes round again.
        futex_wait(&state_, running_with_waiters);
        s = __atomic_load_n(&state_, __ATOMIC_ACQUIRE);
    }
}

}  // namespace kestova::names
