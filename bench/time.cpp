// SPDX-License-Identifier: MIT
// Copyright the kestova developers
// Time values with units read with get_jiffies, the clock rate known,
// against strtod of the same words.
#include "bench.h"

#include <kestova.h>

#include <cstdlib>

namespace bench {

namespace {

enum class form { mixed, point, whole };

// Intervals as tools take them: timers, delays, latencies, rates; with a
// point, without one, or both, and every unit word in the case users type.
std::vector<std::string> time_words(form f) {
    static const char *const units[] = {
        "s", "ms", "us", "ns", "sec", "msec", "usec", "nsec", "secs", "msecs", "usecs", "nsecs",
        "j", "hz", "jiffies", "", "", "", "S", "MS", "Usec", "HZ"};
    rng r(1000 + unsigned(f));
    std::vector<std::string> out;
    char buf[32];
    while (out.size() < 1024) {
        const char *unit = units[pick(r, sizeof units / sizeof units[0])];
        if (f == form::point && pick(r, 4) == 0)
            snprintf(buf, sizeof buf, "%u.%03u%s", pick(r, 10), pick(r, 1000), unit);
        else if (f == form::point || (f == form::mixed && pick(r, 2)))
            snprintf(buf, sizeof buf, "%u.%u%s", pick(r, 30), pick(r, 100), unit);
        else
            snprintf(buf, sizeof buf, "%u%s", 1 + pick(r, 999), unit);
        out.emplace_back(buf);
    }
    return out;
}

void register_time(unsigned) {
    static const word_ring mixed(time_words(form::mixed)), point(time_words(form::point)),
        whole(time_words(form::whole));
    for (const auto &[name, ring] : {std::pair{"get_jiffies", &mixed},
                                     std::pair{"get_jiffies:point", &point},
                                     std::pair{"get_jiffies:whole", &whole}}) {
    const word_ring &words = *ring;
    pair(name,
         [&words](benchmark::State &s) {
             // The rate is known before the first conversion, so that no
             // call looks it up.
             __velmarch_hz_internal = 1000;
             unsigned ticks;
             int raw;
             over_words(s, words, [&](const char *w) {
                 int r = get_jiffies(&ticks, w, 0, &raw);
                 benchmark::DoNotOptimize(r);
                 benchmark::DoNotOptimize(ticks);
                 benchmark::DoNotOptimize(raw);
             });
         },
         [&words](benchmark::State &s) {
             over_words(s, words, [&](const char *w) {
                 char *end;
                 double v = strtod(w, &end);
                 benchmark::DoNotOptimize(v);
                 benchmark::DoNotOptimize(end);
             });
         });
    }
}

}  // namespace

KESTOVA_BENCH_GROUP("general", register_time);

}  // namespace bench
