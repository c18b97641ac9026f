// SPDX-License-Identifier: MIT
// Copyright the kestova developers
// The benchmark driver.  Besides Google Benchmark's own flags it takes
//   --kestova_modes                   print the modes, one a line, and stop
//   --kestova_mode=general            (default) the per-word conversions
//   --kestova_mode=headline           a million-line batch file, every word
//                                     converted, with name files of its own
//   --kestova_mode=rttable_lookup:N   routing table lookups, a file of N lines
//   --kestova_mode=rttable_load:N     the first (loading) call, N lines
// and registers the benchmarks of that mode only.  Each mode runs in a
// process of its own (scripts/bench starts one per mode), since a process
// loads its name files once.
#include "bench.h"

#include <cstdio>
#include <cstring>
#include <iterator>

namespace bench {

std::vector<group> &groups() {
    static std::vector<group> all;
    return all;
}

}  // namespace bench

namespace {

const char *take_flag(int &argc, char **argv, const char *name) {
    const size_t n = strlen(name);
    for (int i = 1; i < argc; ++i) {
        if (strncmp(argv[i], name, n) == 0 && argv[i][n] == '=') {
            const char *value = argv[i] + n + 1;
            for (int j = i; j + 1 < argc; ++j) argv[j] = argv[j + 1];
            --argc;
            return value;
        }
    }
    return nullptr;
}

bool have(const char *mode) {
    for (const auto &g : bench::groups())
        if (strcmp(g.mode, mode) == 0) return true;
    return false;
}

void list_modes() {
    puts("general");
    if (have("headline")) puts("headline");
    if (have("rttable_lookup"))
        for (unsigned n : bench::rttable_sizes) printf("rttable_lookup:%u\n", n);
    if (have("rttable_load"))
        printf("rttable_load:%u\n", bench::rttable_sizes[std::size(bench::rttable_sizes) - 1]);
}

}  // namespace

int main(int argc, char **argv) {
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--kestova_modes") == 0) {
            list_modes();
            return 0;
        }
    }
    const char *mode = take_flag(argc, argv, "--kestova_mode");
    if (mode == nullptr) mode = "general";

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

    // "name" or "name:lines"
    const char *colon = strchr(mode, ':');
    const std::string name = colon ? std::string(mode, colon) : std::string(mode);
    const unsigned lines = colon ? unsigned(strtoul(colon + 1, nullptr, 10)) : 0;
    const bool sized = name != "general" && name != "headline";
    if (!have(name.c_str()) || (colon != nullptr) != sized ||
        (colon != nullptr && lines < 2)) {
        fprintf(stderr, "unknown --kestova_mode: %s (see --kestova_modes)\n", mode);
        return 1;
    }
    for (const auto &g : bench::groups())
        if (name == g.mode) g.add(lines);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
