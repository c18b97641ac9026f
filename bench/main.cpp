// The benchmark driver.  Besides Google Benchmark's own flags it takes
//   --kestova_modes               print the modes, one a line, and stop
//   --kestova_mode=general        (default) the per-word conversions
// and registers the benchmarks of that mode only.  Each mode runs in a
// process of its own (scripts/bench starts one per mode).
#include "bench.h"

#include <cstdio>
#include <cstring>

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

}  // namespace

int main(int argc, char **argv) {
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--kestova_modes") == 0) {
            puts("general");
            return 0;
        }
    }
    const char *mode = take_flag(argc, argv, "--kestova_mode");
    if (mode == nullptr) mode = "general";

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

    if (strcmp(mode, "general") == 0) {
        bench::register_integers();
    } else {
        fprintf(stderr, "unknown --kestova_mode: %s\n", mode);
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
