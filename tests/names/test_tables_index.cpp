// SPDX-License-Identifier: MIT
// Copyright the kestova developers
// The indexed tables' name index gives exactly the answers of the walk
// over the numbers 0..255 that it replaces (the lowest number carrying a
// name wins, else the name is read as a number), for files of many
// shapes: names at several numbers, names replaced by later lines, names
// that begin alike, numbers the tables do not hold.
#include "names/loader.h"

#include <kestova.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace kestova::names;

using convert = int (*)(uint32_t *, const char *);

struct kind_case {
    table_kind kind;
    convert a2n;
};

const kind_case kinds[] = {
    {table_kind::dsfield, rtnl_dsfield_a2n},
    {table_kind::realm, rtnl_rtrealm_a2n},
    {table_kind::scope, rtnl_rtscope_a2n},
    {table_kind::route_protocol, rtnl_rtprot_a2n},
};

// The walk: the first name in search order that equals the word.
void collect(void *context, uint32_t number, const char *name) noexcept {
    auto &first = *static_cast<std::map<std::string, uint32_t> *>(context);
    first.emplace(name, number);  // keeps the first
}

int walk_a2n(const std::map<std::string, uint32_t> &first, int base, const char *word,
             uint32_t *id) {
    if (auto it = first.find(word); it != first.end()) {
        *id = it->second;
        return 0;
    }
    if (*word == '\0') return -1;
    char *end;
    const unsigned long v = std::strtoul(word, &end, base);
    if (*end != '\0' || v > 255) return -1;
    *id = uint32_t(v);
    return 0;
}

TEST(IndexedTables, NameIndexAgreesWithTheWalkOverTheNumbers) {
    char path[] = "/tmp/kestova-index-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    // Few distinct names, so that many stand at several numbers.
    const std::vector<std::string> pool = {"a", "b", "ab", "ba", "abc", "link", "linkx", "lin",
                                           "zebra", "Zebra", "x1", "1x", "0x1f", "17", "global",
                                           "main", "n0", "n00", "very_long_name_of_a_site_0"};
    std::mt19937 r(256);
    long hits = 0, numbers = 0;
    for (int round = 0; round < 200; ++round) {
        for (const auto &k : kinds) {
            FILE *f = fopen(path, "w");
            ASSERT_NE(f, nullptr);
            const int lines = int(r() % 300);
            for (int i = 0; i < lines; ++i) {
                const unsigned number = r() % 6 == 0 ? r() % 400 : r() % 256;
                const std::string &name = pool[r() % pool.size()];
                if (r() % 2)
                    fprintf(f, "%u\t%s\n", number, name.c_str());
                else
                    fprintf(f, "0x%x %s # note\n", number, name.c_str());
            }
            ASSERT_EQ(fclose(f), 0);
            load_table(k.kind, path, nullptr, nullptr);

            std::map<std::string, uint32_t> first;
            for_each_name(k.kind, collect, &first);
            const int base = database_of(k.kind).base;
            std::vector<std::string> words = pool;
            for (const char *w : {"", "0", "255", "256", "-1", " 7", "ff", "0x10", "unknown",
                                  "site", "nowhere", "none", "kernel"})
                words.emplace_back(w);
            for (const auto &w : words) {
                SCOPED_TRACE(::testing::Message() << "kind " << int(k.kind) << " word \"" << w
                                                  << "\" round " << round);
                uint32_t want = 999, got = 999;
                const int want_r = walk_a2n(first, base, w.c_str(), &want);
                // Twice: the second answer may come from the cache.
                for (int again = 0; again < 2; ++again) {
                    got = 999;
                    ASSERT_EQ(k.a2n(&got, w.c_str()), want_r);
                    ASSERT_EQ(got, want_r == 0 ? want : 999u);
                }
                hits += first.count(w) != 0;
                numbers += want_r == 0 && first.count(w) == 0;
            }
        }
    }
    unlink(path);
    reset_all_tables();
    EXPECT_GT(hits, 5000);
    EXPECT_GT(numbers, 1000);
}

}  // namespace
