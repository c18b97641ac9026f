// SPDX-License-Identifier: MIT
// Copyright the kestova developers
#include "names/pool.h"

#include <cstdint>
#include <cstdlib>
#include <sys/mman.h>
#include <unistd.h>

namespace kestova::names {

namespace {

constexpr uintptr_t huge_page_size = uintptr_t(2) << 20;
// Segments double from the first to the largest, so that a file of any
// size takes few of them and the last one's unused part stays small
// beside what the others hold.
constexpr size_t first_segment = huge_page_size;
constexpr size_t largest_segment = size_t(256) << 20;

constexpr uintptr_t round_up(uintptr_t a, uintptr_t to) noexcept { return (a + to - 1) & ~(to - 1); }

struct segment {
    segment *older;
    size_t length;
};
constexpr size_t header_size = round_up(sizeof(segment), alignof(std::max_align_t));

// length bytes (a multiple of the huge page size) at a huge page boundary,
// so that the kernel can back them with huge pages where it has them for
// the asking: one fault for 512 small pages.
char *map_aligned(size_t length) noexcept {
    void *raw = mmap(nullptr, length + huge_page_size, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    const uintptr_t r = uintptr_t(raw), a = round_up(r, huge_page_size);
    if (a > r) munmap(raw, a - r);
    const uintptr_t tail = r + length + huge_page_size - (a + length);
    if (tail > 0) munmap(reinterpret_cast<void *>(a + length), tail);
#ifdef MADV_HUGEPAGE
    madvise(reinterpret_cast<void *>(a), length, MADV_HUGEPAGE);
#endif
    return reinterpret_cast<char *>(a);
}

// Unmaps the newest segment's pages past the last block taken.
void trim_newest(block_pool *pool) noexcept {
    if (pool->segments == nullptr) return;
    const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    char *keep = reinterpret_cast<char *>(round_up(uintptr_t(pool->next), page));
    if (keep < pool->end) {
        munmap(keep, size_t(pool->end - keep));
        auto *s = static_cast<segment *>(pool->segments);
        s->length = size_t(keep - reinterpret_cast<char *>(s));
    }
    pool->end = pool->next;
}

bool add_segment(block_pool *pool, size_t size) noexcept {
    size_t length = pool->next_size > first_segment ? pool->next_size : first_segment;
    const size_t needed = round_up(size + header_size, huge_page_size);
    if (needed < size) return false;  // overflow
    if (length < needed) length = needed;
    char *start = map_aligned(length);
    if (start == nullptr) return false;
    trim_newest(pool);
    *reinterpret_cast<segment *>(start) = {static_cast<segment *>(pool->segments), length};
    pool->segments = start;
    pool->next = start + header_size;
    pool->end = start + length;
    pool->next_size = length < largest_segment ? length * 2 : length;
    return true;
}

}  // namespace

void *take_block(block_pool *pool, size_t size) noexcept {
    size = round_up(size, alignof(std::max_align_t));
    if (pool == nullptr) return malloc(size);
    if (size_t(pool->end - pool->next) < size && !add_segment(pool, size)) return malloc(size);
    char *block = pool->next;
    pool->next += size;
    return block;
}

bool in_pool(const block_pool &pool, const void *block) noexcept {
    const auto *p = static_cast<const char *>(block);
    for (auto *s = static_cast<const segment *>(pool.segments); s != nullptr; s = s->older) {
        const auto *start = reinterpret_cast<const char *>(s);
        if (p >= start && p < start + s->length) return true;
    }
    return false;
}

void trim_pool(block_pool *pool) noexcept { trim_newest(pool); }

void release_pool(block_pool *pool) noexcept {
    for (auto *s = static_cast<segment *>(pool->segments); s != nullptr;) {
        segment *older = s->older;
        munmap(s, s->length);
        s = older;
    }
    *pool = {nullptr, nullptr, nullptr, 0};
}

}  // namespace kestova::names
