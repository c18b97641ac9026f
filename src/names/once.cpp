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

// The forks of this process and its ancestors, in the word's stamp bits.
// Written only by the child's fork handler, while the child has a single
// thread; read by the loads.
constinit uint32_t fork_count = 0;

void count_fork() noexcept {
    __atomic_store_n(&fork_count, __atomic_load_n(&fork_count, __ATOMIC_RELAXED) + 1,
                     __ATOMIC_RELAXED);
}

// The stamp of a load this process starts, and that of a word.
uint32_t stamp() noexcept { return __atomic_load_n(&fork_count, __ATOMIC_RELAXED) << 2; }
uint32_t stamp_of(uint32_t s) noexcept { return s & ~once_load::state_mask; }

// The handler is in place before the first load starts: a fork that
// copies a load under way runs it.
pthread_once_t handler_once = PTHREAD_ONCE_INIT;
void add_handler() noexcept { pthread_atfork(nullptr, nullptr, count_fork); }

bool under_way(uint32_t s) noexcept {
    const uint32_t state = s & once_load::state_mask;
    return state == once_load::running || state == once_load::running_with_waiters;
}

}  // namespace

bool once_load::interrupted() const noexcept {
    const uint32_t s = __atomic_load_n(&state_, __ATOMIC_ACQUIRE);
    return under_way(s) && stamp_of(s) != stamp();
}

bool once_load::run_slow(bool (*load)(void *), void *context) noexcept {
    pthread_once(&handler_once, add_handler);
    const uint32_t mine = stamp();
    bool waited = false;
    uint32_t s = __atomic_load_n(&state_, __ATOMIC_ACQUIRE);
    while (s != done) {
        // A load of an ancestor process is as good as none.
        if (s == idle || (under_way(s) && stamp_of(s) != mine)) {
            if (waited && s == idle) return false;  // the load slept through did not count
            if (!__atomic_compare_exchange_n(&state_, &s, mine | running, false, __ATOMIC_ACQUIRE,
                                             __ATOMIC_ACQUIRE))
                continue;  // s holds the new state
            // A load cancelled half way would leave the others asleep for
            // ever: reading and the message are cancellation points.
            int cancel;
            pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &cancel);
            const bool ran = load(context);
            pthread_setcancelstate(cancel, nullptr);
            if ((__atomic_exchange_n(&state_, ran ? uint32_t(done) : uint32_t(idle),
                                     __ATOMIC_RELEASE) &
                 state_mask) == running_with_waiters)
                futex_wake_all(&state_);
            return ran;
        }
        if ((s & state_mask) == running &&
            !__atomic_compare_exchange_n(&state_, &s, mine | running_with_waiters, false,
                                         __ATOMIC_ACQUIRE, __ATOMIC_ACQUIRE))
            continue;
        // Returns at once when the state moved on meanwhile; a spurious
        // wake-up only goes round again.
        futex_wait(&state_, mine | running_with_waiters);
        waited = true;
        s = __atomic_load_n(&state_, __ATOMIC_ACQUIRE);
    }
    return true;
}

}  // namespace kestova::names
