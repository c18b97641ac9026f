/* SPDX-License-Identifier: MIT */
/* Copyright the kestova developers */
// Allocation fault injection for tests.
//
// Linking alloc_fail.cpp into a test program replaces malloc, calloc,
// realloc and free for the whole process: the program itself, the library
// under test and the C library's own internal allocations (getline, fopen,
// strdup, ...) all go through the replacement, which forwards to the C
// library's allocator and can make one chosen allocation fail with ENOMEM.
//
// Typical use, one fault per run until a run completes without one:
//
//     for (long k = 0;; ++k) {
//         alloc_fail::fail_at(k);
//         ... run the code under test, check its outcome ...
//         bool fired = alloc_fail::fired();
//         alloc_fail::disarm();
//         if (!fired) break;
//     }
//
// Leaks are checked with live_blocks() before and after a run.
//
// AddressSanitizer and ThreadSanitizer own malloc, so under them the
// replacement is compiled out and available() is false: tests should skip
// (see skip_reason).  Under
// valgrind run the program with --soname-synonyms=somalloc=nouserintercepts,
// or valgrind replaces these functions with its own.
#pragma once

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KESTOVA_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define KESTOVA_TEST_ASAN 1
#endif
#endif

namespace kestova_test::alloc_fail {

// Whether the replacement is in effect in this build.
bool available() noexcept;
// Why it is not, for GTEST_SKIP.
inline constexpr const char *skip_reason =
    "allocation fault injection is disabled under AddressSanitizer and ThreadSanitizer";

// Makes the k-th allocation from now fail (k = 0: the next one); only that
// one.  malloc, calloc and realloc each count as one allocation.
void fail_at(long k) noexcept;
// Cancels a pending fault and clears fired().
void disarm() noexcept;
// Whether the fault set by fail_at has happened.
bool fired() noexcept;

// Allocations attempted since the process started (failed ones included).
long allocations() noexcept;
// Blocks allocated and not yet freed, as a running balance: compare two
// readings around the code under test.
long live_blocks() noexcept;

}  // namespace kestova_test::alloc_fail
