// The routing table index gives exactly the answers of the bucket walks.
#include "names/rttable.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <random>
#include <set>
#include <string>

namespace {

using namespace kestova::names;

// Entries linked the way the loader links them: each new one at the head
// of its bucket.
struct hash_under_test {
    const table_name_entry *buckets[table_bucket_count] = {};
    std::deque<table_name_entry> entries;
    std::deque<std::string> names;
    size_t count = 0;

    void add(uint32_t id, const std::string &name) {
        names.push_back(name);
        const table_name_entry *&head = buckets[bucket_of(id)];
        entries.push_back({head, names.back().c_str(), id});
        head = &entries.back();
        ++count;
    }
};

void expect_index_matches_walk(const hash_under_test &h, const std::set<std::string> &names,
                               const std::set<uint32_t> &ids) {
    table_index ix;
    ASSERT_TRUE(build_table_index(&ix, h.buckets, h.count));
    for (const auto &n : names) {
        table_match by_walk{}, by_index{};
        bool w = walk_by_name(h.buckets, n.c_str(), &by_walk);
        bool i = index_by_name(ix, n.c_str(), &by_index);
        ASSERT_EQ(i, w) << n;
        if (w) {
            // The very entry the walk finds, not merely one with its number.
            EXPECT_EQ(by_index.name, by_walk.name) << n;
            EXPECT_EQ(by_index.id, by_walk.id) << n;
        }
    }
    for (uint32_t id : ids) EXPECT_EQ(index_by_id(ix, id), walk_by_id(h.buckets, id)) << id;
    free(ix.names);
    free(ix.ids);
}

TEST(TableIndex, MatchesTheWalksWithManyDuplicates) {
    std::mt19937 rng(7);
    hash_under_test h;
    h.add(253, "default");
    h.add(254, "main");
    h.add(255, "local");
    std::set<std::string> names{"default", "main", "local", "absent", ""};
    std::set<uint32_t> ids{0, 253, 254, 255, 256, 0xffffffffu, 0x7fffffffu};
    for (int i = 0; i < 20000; ++i) {
        // Few names and numbers, many of them in the same buckets.
        uint32_t id = rng() % 4 == 0 ? rng() % 0x80000000u : (rng() % 40) * 256 + rng() % 8;
        std::string name = "n" + std::to_string(rng() % 3000);
        if (rng() % 50 == 0) name = "main";
        h.add(id, name);
        names.insert(name);
        ids.insert(id);
        ids.insert(id + 256);
        ids.insert(id ^ 1);
    }
    expect_index_matches_walk(h, names, ids);
}

TEST(TableIndex, MatchesTheWalksForTheBuiltInsAlone) {
    hash_under_test h;
    h.add(253, "default");
    h.add(254, "main");
    h.add(255, "local");
    expect_index_matches_walk(h, {"default", "main", "local", "mai", "mainx"}, {253, 254, 255, 1, 509});
}

// Names are whole byte strings: a common stem, a prefix of another name,
// bytes above 0x7f.
TEST(TableIndex, ComparesWholeNames) {
    hash_under_test h;
    std::set<std::string> names;
    for (int i = 0; i < 600; ++i) {
        std::string n = std::string(size_t(i % 7), 'a') + "\xc3\xa9" + std::to_string(i / 3);
        h.add(uint32_t(i * 37), n);
        names.insert(n);
        names.insert(n.substr(0, n.size() - 1));
    }
    expect_index_matches_walk(h, names, {0, 37, 74, 600 * 37, 5});
}

TEST(TableIndex, RefusesMoreEntriesThanPromised) {
    hash_under_test h;
    for (uint32_t i = 0; i < 100; ++i) h.add(i, "x" + std::to_string(i));
    table_index ix{};
    EXPECT_FALSE(build_table_index(&ix, h.buckets, 10));
}

}  // namespace
