// SPDX-License-Identifier: MIT
// Copyright the kestova developers
#include "alloc_fail.h"

#include <atomic>
#include <cerrno>
#include <cstddef>

namespace kestova_test::alloc_fail {

namespace {

// Constant-initialised: allocations happen before any constructor runs.
std::atomic<long> attempts{0};
// A balance, not a total: a successful malloc or calloc adds one, a free of a non-null block takes
// one away. It means something only as the difference between two readings.
std::atomic<long> live{0};
std::atomic<long> countdown{-1};  // -1: no fault pending
std::atomic<bool> has_fired{false};

#ifndef KESTOVA_TEST_ASAN
// True when this allocation is the one chosen to fail.
bool should_fail() noexcept {
    // Counted before the fault is decided, so an allocation that is made to fail is included.
    attempts.fetch_add(1, std::memory_order_relaxed);
    long c = countdown.load(std::memory_order_relaxed);
    if (c < 0) return false;
    // After fail_at(2) two allocations read 2 and 1 and go through; the third reads 0, stores -1
    // and fails. Leaving -1 behind makes the fault strike once.
    countdown.store(c - 1, std::memory_order_relaxed);
    if (c != 0) return false;
    has_fired.store(true, std::memory_order_relaxed);
    // The C library's allocator is not called for a failed attempt, so nothing else would set
    // errno.
    errno = ENOMEM;
    return true;
}
#endif

}  // namespace

#ifdef KESTOVA_TEST_ASAN
// With the replacement compiled out no allocation consumes the countdown, so fired() stays false
// and the counts stay 0.
bool available() noexcept { return false; }
#else
bool available() noexcept { return true; }
#endif

void fail_at(long k) noexcept {
    // Cleared before the countdown is set, so the result of an earlier fault is not taken for this
    // one's.
    has_fired.store(false, std::memory_order_relaxed);
    countdown.store(k < 0 ? -1 : k, std::memory_order_relaxed);
}

void disarm() noexcept {
    countdown.store(-1, std::memory_order_relaxed);
    // This forgets the result too, so fired() has to be read before disarm().
    has_fired.store(false, std::memory_order_relaxed);
}

bool fired() noexcept { return has_fired.load(std::memory_order_relaxed); }

long allocations() noexcept { return attempts.load(std::memory_order_relaxed); }

long live_blocks() noexcept { return live.load(std::memory_order_relaxed); }

}  // namespace kestova_test::alloc_fail

#ifndef KESTOVA_TEST_ASAN

// The C library's own allocator under its internal names.
extern "C" {
void *__libc_malloc(size_t size);
void *__libc_calloc(size_t count, size_t size);
void *__libc_realloc(void *block, size_t size);
void __libc_free(void *block);
}

namespace af = kestova_test::alloc_fail;

extern "C" {

void *malloc(size_t size) noexcept {
    if (af::should_fail()) return nullptr;
    void *p = __libc_malloc(size);
    if (p != nullptr) af::live.fetch_add(1, std::memory_order_relaxed);
    return p;
}

void *calloc(size_t count, size_t size) noexcept {
    if (af::should_fail()) return nullptr;
    // A product of count and size that overflows is refused in here; the null result is then not
    // counted.
    void *p = __libc_calloc(count, size);
    if (p != nullptr) af::live.fetch_add(1, std::memory_order_relaxed);
    return p;
}

void *realloc(void *block, size_t size) noexcept {
    // As with any failed realloc, the old block stays valid and still belongs to the caller, so
    // the balance is left alone.
    if (af::should_fail()) return nullptr;
    void *p = __libc_realloc(block, size);
    // Only two outcomes change the balance: a null block makes this a malloc, and size 0 with a
    // null result is a free. A resized or moved block counts as one before and after, and a real
    // failure keeps the old one.
    if (block == nullptr && p != nullptr)
        af::live.fetch_add(1, std::memory_order_relaxed);
    else if (block != nullptr && p == nullptr && size == 0)
        af::live.fetch_sub(1, std::memory_order_relaxed);  // realloc(p, 0) frees p
    return p;
}

void free(void *block) noexcept {
    // Freeing null is allowed and releases nothing, so it must not lower the balance.
    if (block == nullptr) return;
    af::live.fetch_sub(1, std::memory_order_relaxed);
    __libc_free(block);
}

}  // extern "C"

#endif
