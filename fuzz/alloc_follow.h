/* SPDX-License-Identifier: MIT */
/* Copyright the kestova developers */
// The blocks allocated while a loader runs, followed through the
// sanitizer allocator's hooks, for the loader fuzz targets: what a load
// keeps for the life of the process is released by the target before the
// next input, and what it should not keep can be told apart.
#pragma once

#include <cstddef>
#include <cstdlib>

#include <sanitizer/allocator_interface.h>

namespace kestova_fuzz {

class alloc_follow {
public:
    // Installs the hooks; once per process.
    static void install() {
        if (__sanitizer_install_malloc_and_free_hooks(on_malloc, on_free) == 0) abort();
    }
    // Follows the blocks that this thread allocates from now until stop(),
    // forgetting those freed meanwhile.  Other threads (libFuzzer's own
    // watchdog allocates now and then) are not followed.
    static void start() {
        count_ = 0;
        following_ = true;
    }
    static void stop() { following_ = false; }

    // The blocks still alive, null where one was freed.
    static void **blocks() { return blocks_; }
    static size_t count() { return count_; }

private:
    static void on_malloc(const volatile void *p, size_t) {
        if (!following_) return;
        if (count_ == max_blocks) abort();
        blocks_[count_++] = const_cast<void *>(p);
    }
    static void on_free(const volatile void *p) {
        if (!following_) return;
        for (size_t i = 0; i < count_; ++i)
            if (blocks_[i] == p) blocks_[i] = nullptr;
    }

    static constexpr size_t max_blocks = 1 << 16;
    static inline void *blocks_[max_blocks];
    static inline size_t count_ = 0;
    static inline thread_local bool following_ = false;
};

}  // namespace kestova_fuzz
