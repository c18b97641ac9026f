// SPDX-License-Identifier: MIT
// Copyright the kestova developers
// A batch file of 1,000,000 lines read with getcmdline and split with
// makeargs, against a plain getline, strchr('#') and strtok loop over the
// same file.
// One iteration is one pass over the whole file; the figure is per line.
#include "bench.h"

#include <kestova.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace bench {

namespace {

constexpr unsigned kLines = 1000000;
constexpr int kMaxWords = 512;

// Commands of invented words with prefixes, addresses and the routing
// keywords and their values, as a configuration script holds them, with
// comment lines, blank lines, trailing comments and continued lines.
FILE *batch_file() {
    static FILE *f = nullptr;
    if (f != nullptr) return f;
    f = bench::scratch_file("batch file");
    rng r(1);
    for (unsigned n = 0; n < kLines; ++n) {
        const unsigned kind = pick(r, 100);
        if (kind < 3) {
            fputs("# plots of the north field\n", f);
        } else if (kind < 6) {
            fputs("\n", f);
        } else if (kind < 8 && n + 1 < kLines) {
            fprintf(f, "plot sow 10.%u.%u.0/24 \\\n", pick(r, 256), pick(r, 256));
            fprintf(f, "\tnear 192.168.%u.%u row %u\n", pick(r, 4), 1 + pick(r, 254), pick(r, 4));
            ++n;
        } else if (kind < 10) {
            fprintf(f, "row %u scope link # the near rows\n", pick(r, 8));
        } else if (kind < 15) {
            fprintf(f, "plot reap 2001:db8::%x/64 row %u\n", unsigned(r() & 0xffff), pick(r, 4));
        } else {
            fprintf(f, "plot sow 10.%u.%u.0/24 near 192.168.%u.%u row %u proto static table %u realm %u\n",
                    pick(r, 256), pick(r, 256), pick(r, 4), 1 + pick(r, 254), pick(r, 4),
                    100 + pick(r, 50), pick(r, 1000));
        }
    }
    fflush(f);
    return f;
}

// One iteration is one pass over the whole file; `split` reads one line
// into the buffer and splits it into words, or returns false at the end.
template <class Split>
void passes(benchmark::State &state, Split split) {
    FILE *f = batch_file();
    char *line = nullptr;
    size_t size = 0;
    char *words[kMaxWords];
    for (auto _ : state) {
        rewind(f);
        cmdlineno = 0;
        while (split(&line, &size, f, words)) benchmark::DoNotOptimize(words);
    }
    free(line);
    state.SetItemsProcessed(int64_t(state.iterations()) * kLines);
}

void register_batch(unsigned) {
    pair("batch",
         [](benchmark::State &s) {
             passes(s, [](char **line, size_t *size, FILE *f, char **words) {
                 if (getcmdline(line, size, f) < 0) return false;
                 benchmark::DoNotOptimize(makeargs(*line, words, kMaxWords));
                 return true;
             });
         },
         [](benchmark::State &s) {
             passes(s, [](char **line, size_t *size, FILE *f, char **words) {
                 if (getline(line, size, f) < 0) return false;
                 // The comment cut, as the library cuts it (its lines are
                 // not joined here).
                 if (char *hash = strchr(*line, '#')) *hash = '\0';
                 int n = 0;
                 for (char *w = strtok(*line, " \t\r\n"); w != nullptr && n < kMaxWords - 1;
                      w = strtok(nullptr, " \t\r\n"))
                     words[n++] = w;
                 words[n] = nullptr;
                 benchmark::DoNotOptimize(n);
                 return true;
             });
         });
}

}  // namespace

KESTOVA_BENCH_GROUP("general", register_batch);

}  // namespace bench
