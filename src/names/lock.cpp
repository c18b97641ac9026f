// SPDX-License-Identifier: MIT
// Copyright the kestova developers
// The load locks and what a fork does with them.  A fork waits for the
// loads under way on other threads.  A fork from a signal handler that
// interrupted a load of its own thread does not wait for itself: the
// parent's load goes on (it reads at offsets of its own), and the child
// gives that load up, closes its descriptor and loads again.
#include "names/internal.h"

#include <cerrno>
#include <pthread.h>
#include <unistd.h>

namespace kestova::names {

namespace {

// Zero bytes are a plain mutex in the C libraries this builds for: a
// lookup made before watch_forks has run (from another constructor of a
// static program) still finds a lock.
constinit table_lock table_locks[lock_count];

// Error-checking mutexes: a thread that asks for a lock it holds is told
// so (EDEADLK) instead of waiting for itself, as a fork from a signal
// handler that interrupted a load would.
void make_locks() noexcept {
    pthread_mutexattr_t a;
    pthread_mutexattr_init(&a);
    pthread_mutexattr_settype(&a, PTHREAD_MUTEX_ERRORCHECK);
    for (table_lock &l : table_locks) pthread_mutex_init(&l.mutex, &a);
    pthread_mutexattr_destroy(&a);
}

void before_fork() noexcept {
    for (table_lock &l : table_locks) l.skipped = pthread_mutex_lock(&l.mutex) == EDEADLK;
}

void after_fork_in_parent() noexcept {
    for (table_lock &l : table_locks)
        if (!l.skipped) pthread_mutex_unlock(&l.mutex);
}

// The child's new thread id is one the error-checking unlock refuses: the
// locks are made again (after an unlock all the same, for the thread
// checkers).
void after_fork_in_child() noexcept {
    for (table_lock &l : table_locks) {
        pthread_mutex_unlock(&l.mutex);
        if (!l.skipped) continue;
        __atomic_store_n(&l.generation, l.generation + 1, __ATOMIC_RELAXED);
        if (const int fd = __atomic_exchange_n(&l.fd, -1, __ATOMIC_RELAXED); fd >= 0) ::close(fd);
    }
    make_locks();
}

// In place before any lookup can run (a registration at the first one
// could itself meet a fork half way).
[[gnu::constructor]] void watch_forks() noexcept {
    make_locks();
    pthread_atfork(before_fork, after_fork_in_parent, after_fork_in_child);
}

}  // namespace

held_lock::held_lock(lock_id id) noexcept
    : lock_(table_locks[id]), held_(pthread_mutex_lock(&lock_.mutex) == 0),
      generation_(lock_.generation) {}

held_lock::~held_lock() {
    if (held_ && !abandoned()) pthread_mutex_unlock(&lock_.mutex);
}

regular_file held_lock::open(const char *path) noexcept {
    const regular_file f = open_regular_file(path);
    __atomic_store_n(&lock_.fd, f.fd, __ATOMIC_RELAXED);
    return f;
}

void held_lock::close() noexcept {
    if (abandoned()) return;  // closed by the child's fork handler
    if (const int fd = __atomic_exchange_n(&lock_.fd, -1, __ATOMIC_RELAXED); fd >= 0) ::close(fd);
}

}  // namespace kestova::names
