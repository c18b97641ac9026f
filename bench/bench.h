/* SPDX-License-Identifier: MIT */
/* Copyright the kestova developers */
// Shared pieces of the benchmarks: every case is registered as a pair,
// "<case>/library" and "<case>/baseline", that walk the same words in the
// same order, so that scripts/bench can set one against the other.
#pragma once

#include <benchmark/benchmark.h>
#include <kestova.h>

#include <array>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

namespace bench {

// An empty file for a benchmark's generated input, open for writing and
// reading; it has no name, so nothing is left behind however the run ends.
// Ends the run when it cannot be made.
inline FILE *scratch_file(const char *what) {
    char path[] = "/tmp/kestova-bench-XXXXXX";
    const int fd = mkstemp(path);
    FILE *f = fd < 0 ? nullptr : fdopen(fd, "w+");
    if (f == nullptr) {
        perror(what);
        exit(1);
    }
    unlink(path);
    return f;
}

// A fixed set of words (a power of two of them) walked round and round.
class word_ring {
public:
    explicit word_ring(std::vector<std::string> words) : store_(std::move(words)) {
        size_t n = 1;
        while (n * 2 <= store_.size()) n *= 2;
        store_.resize(n);
        for (auto &w : store_) ptrs_.push_back(w.c_str());
    }
    // The words lie in storage of the ring's own: a ring that is not const
    // may hand them to conversions that write into their word.
    const std::vector<const char *> &words() const { return ptrs_; }
    size_t size() const { return ptrs_.size(); }

private:
    std::vector<std::string> store_;
    std::vector<const char *> ptrs_;
};

// Runs `call` on one word per iteration.
template <class Call>
void over_words(benchmark::State &state, const word_ring &ring, Call call) {
    const char *const *w = ring.words().data();
    const size_t mask = ring.size() - 1;
    size_t i = 0;
    for (auto _ : state) {
        call(w[i & mask]);
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}

template <class Lib, class Base>
std::array<benchmark::internal::Benchmark *, 2> pair(const std::string &name, Lib lib, Base base) {
    return {benchmark::RegisterBenchmark((name + "/library").c_str(), lib),
            benchmark::RegisterBenchmark((name + "/baseline").c_str(), base)};
}

// Deterministic word mixes: the same seed gives the same words in every run.
using rng = std::mt19937_64;

inline unsigned pick(rng &r, unsigned n) { return unsigned(r() % n); }

// ll_addr_a2n cuts its word at each colon; the colons are put back after
// each call so that every call sees the word as written (the library side
// pays for that).
struct colon_restore {
    explicit colon_restore(const word_ring &ring) {
        for (const char *w : ring.words()) {
            std::vector<uint8_t> at;
            for (const char *p = w; *p; ++p)
                if (*p == ':') at.push_back(uint8_t(p - w));
            colons.push_back(std::move(at));
        }
    }
    std::vector<std::vector<uint8_t>> colons;
};

// ll_addr_a2n on each word of macs itself, its colons put back after it.
inline void ll_addr_a2n_in_place(benchmark::State &s, const word_ring &macs,
                                 const colon_restore &restore) {
    unsigned char out[6];
    const char *const *w = macs.words().data();
    const size_t mask = macs.size() - 1;
    size_t i = 0;
    for (auto _ : s) {
        char *text = const_cast<char *>(w[i & mask]);
        int n = ll_addr_a2n(out, sizeof out, text);
        benchmark::DoNotOptimize(n);
        benchmark::DoNotOptimize(out);
        for (uint8_t at : restore.colons[i & mask]) text[at] = ':';
        ++i;
    }
    s.SetItemsProcessed(s.iterations());
}

// Each file adds its group of benchmarks under a mode of the driver:
// "general" for the per-word conversions, or a mode whose benchmarks need
// a process of their own; `lines` is the file size such a mode was given.
struct group {
    const char *mode;
    void (*add)(unsigned lines);
};
std::vector<group> &groups();

#define KESTOVA_BENCH_GROUP(mode, fn) \
    [[maybe_unused]] static const bool fn##_added = (::bench::groups().push_back({mode, fn}), true)

// The routing table file sizes measured; the smallest is the one the
// others are set against.
inline constexpr unsigned rttable_sizes[] = {10, 100, 1000, 10000, 100000};

}  // namespace bench
