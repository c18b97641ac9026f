// Shared pieces of the benchmarks: every case is registered as a pair,
// "<case>/library" and "<case>/baseline", that walk the same words in the
// same order, so that scripts/bench can set one against the other.
#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace bench {

// A fixed set of words (a power of two of them) walked round and round.
class word_ring {
public:
    explicit word_ring(std::vector<std::string> words) : store_(std::move(words)) {
        size_t n = 1;
        while (n * 2 <= store_.size()) n *= 2;
        store_.resize(n);
        for (auto &w : store_) ptrs_.push_back(w.c_str());
    }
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
void pair(const std::string &name, Lib lib, Base base) {
    benchmark::RegisterBenchmark((name + "/library").c_str(), lib);
    benchmark::RegisterBenchmark((name + "/baseline").c_str(), base);
}

// Deterministic word mixes: the same seed gives the same words in every run.
using rng = std::mt19937_64;

inline unsigned pick(rng &r, unsigned n) { return unsigned(r() % n); }

// Registration of each group of benchmarks, by file.
void register_integers();

}  // namespace bench
