// SPDX-License-Identifier: MIT
// Copyright the kestova developers
// Name conversions answered by their one-entry caches: the same name or
// number again and again, against the least such an answer can cost, one
// comparison of the name with a remembered one.
#include "bench.h"

#include <kestova.h>

#include <cstring>

namespace bench {

namespace {

// The baseline: a remembered name compared with the word, its number
// returned.
struct remembered {
    const char *name;
    uint32_t id;
};

template <class Convert>
void cached_pair(const char *case_name, const char *word, Convert convert) {
    pair(case_name,
         [word, convert](benchmark::State &s) {
             uint32_t id = 0;
             for (auto _ : s) {
                 int r = convert(&id, word);
                 benchmark::DoNotOptimize(r);
                 benchmark::DoNotOptimize(id);
             }
             s.SetItemsProcessed(s.iterations());
         },
         [word](benchmark::State &s) {
             static char copy[32];
             strcpy(copy, word);
             remembered cache{copy, 7};
             benchmark::DoNotOptimize(cache);
             uint32_t id = 0;
             for (auto _ : s) {
                 int r = strcmp(cache.name, word) == 0 ? (id = cache.id, 0) : -1;
                 benchmark::DoNotOptimize(r);
                 benchmark::DoNotOptimize(id);
             }
             s.SetItemsProcessed(s.iterations());
         });
}

void register_cached(unsigned) {
    cached_pair("rtnl_rtprot_a2n:cached", "kernel", rtnl_rtprot_a2n);
    cached_pair("rtnl_rttable_a2n:cached", "main", rtnl_rttable_a2n);
}

}  // namespace

KESTOVA_BENCH_GROUP("general", register_cached);

}  // namespace bench
