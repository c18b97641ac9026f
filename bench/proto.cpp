// IP protocol conversions repeated, so that the library's one-entry
// caches answer, against the C library's database lookups.
#include "bench.h"

#include <kestova.h>

#include <netdb.h>

namespace bench {

namespace {

void register_protocols(unsigned) {
    pair("inet_proto_a2n",
         [](benchmark::State &s) {
             for (auto _ : s) {
                 int p = inet_proto_a2n("tcp");
                 benchmark::DoNotOptimize(p);
             }
             s.SetItemsProcessed(s.iterations());
         },
         [](benchmark::State &s) {
             for (auto _ : s) {
                 protoent *p = getprotobyname("tcp");
                 benchmark::DoNotOptimize(p);
             }
             s.SetItemsProcessed(s.iterations());
         });
    pair("inet_proto_n2a",
         [](benchmark::State &s) {
             char buf[32];
             for (auto _ : s) {
                 const char *n = inet_proto_n2a(6, buf, sizeof buf);
                 benchmark::DoNotOptimize(n);
             }
             s.SetItemsProcessed(s.iterations());
         },
         [](benchmark::State &s) {
             for (auto _ : s) {
                 protoent *p = getprotobynumber(6);
                 benchmark::DoNotOptimize(p);
             }
             s.SetItemsProcessed(s.iterations());
         });
}

}  // namespace

KESTOVA_BENCH_GROUP("general", register_protocols);

}  // namespace bench
