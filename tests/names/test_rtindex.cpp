// SPDX-License-Identifier: MIT
// Copyright the kestova developers
// The routing table index gives exactly the answers of the bucket walks.
#include "names/rtindex.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <deque>
#include <random>
#include <set>
#include <string>

namespace {

using namespace kestova::names;

// Their hashes made at compile time, the lookups' at run time: both must
// agree.
constexpr table_name_entry builtin(const char *name, uint32_t id) {
    return {nullptr, name, id, name_hash(name, std::char_traits<char>::length(name))};
}
constexpr table_name_entry builtins[] = {
    builtin("default", 253),
    builtin("main", 254),
    builtin("local", 255),
};

// Entries linked the way the loader links them: the built-ins alone in
// their buckets, then each new one at the head of its bucket.
struct table_under_test {
    const table_name_entry *buckets[table_bucket_count] = {};
    entry_list list{builtins, std::size(builtins), nullptr, 0, 0};
    std::deque<std::string> names;

    table_under_test() {
        for (const auto &b : builtins) buckets[bucket_of(b.id)] = &b;
    }
    ~table_under_test() { release_chunks(&list); }
    void add(uint32_t id, const std::string &name) {
        names.push_back(name);
        table_name_entry *e = reserve_entry(&list);
        ASSERT_NE(e, nullptr);
        const table_name_entry *&head = buckets[bucket_of(id)];
        *e = {head, names.back().c_str(), id, name_hash(name.data(), name.size())};
        head = e;
        commit_entry(&list);
    }
};

void expect_index_matches_walk(const table_under_test &t, const std::set<std::string> &names,
                               const std::set<uint32_t> &ids, unsigned ordinal_bits = 24) {
    table_index ix;
    ASSERT_TRUE(build_table_index(&ix, t.list, ordinal_bits));
    for (const auto &n : names) {
        // The very entry the walk finds, not merely one with its name.
        EXPECT_EQ(index_by_name(ix, t.list, n.c_str()), walk_by_name(t.buckets, n.c_str())) << n;
    }
    for (uint32_t id : ids)
        EXPECT_EQ(index_by_id(ix, t.list, id), walk_by_id(t.buckets, id)) << id;
    free(ix.names);  // both tables
}

TEST(TableIndex, MatchesTheWalksWithManyDuplicates) {
    std::mt19937 rng(7);
    table_under_test t;
    std::set<std::string> names{"default", "main", "local", "absent", ""};
    std::set<uint32_t> ids{0, 253, 254, 255, 256, 0xffffffffu, 0x7fffffffu};
    for (int i = 0; i < 20000; ++i) {
        // Few names and numbers, many of them in the same buckets.
        uint32_t id = rng() % 4 == 0 ? rng() % 0x80000000u : (rng() % 40) * 256 + rng() % 8 + 250;
        std::string name = std::string("n").append(std::to_string(rng() % 3000));
        if (rng() % 50 == 0) name = rng() % 2 ? "main" : "local";
        t.add(id, name);
        names.insert(name);
        ids.insert(id);
        ids.insert(id + 256);
        ids.insert(id ^ 1);
    }
    expect_index_matches_walk(t, names, ids);
}

// The slot layouts of lists of up to 2^31 entries, where the ordinal
// leaves fewer bits of hash in a slot, down to none, on a small list.
TEST(TableIndex, MatchesTheWalksWithTheLayoutsOfHugeLists) {
    std::mt19937 rng(11);
    table_under_test t;
    std::set<std::string> names{"main", "absent"};
    std::set<uint32_t> ids{254, 0, 0xffffffffu};
    for (int i = 0; i < 3000; ++i) {
        uint32_t id = (rng() % 20) * 256 + rng() % 4 + 252;
        std::string name = "n" + std::to_string(rng() % 500);
        t.add(id, name);
        names.insert(name);
        ids.insert(id);
        ids.insert(id + 1);
    }
    for (unsigned bits : {25u, 28u, 31u, 32u}) {
        SCOPED_TRACE(bits);
        expect_index_matches_walk(t, names, ids, bits);
    }
}

TEST(TableIndex, MatchesTheWalksForTheBuiltInsAlone) {
    table_under_test t;
    expect_index_matches_walk(t, {"default", "main", "local", "mai", "mainx", ""},
                              {253, 254, 255, 1, 509, 0});
}

// Names are whole byte strings: a common stem, a prefix of another name,
// lengths around the 8-byte steps of the hash, bytes above 0x7f.
TEST(TableIndex, ComparesWholeNames) {
    table_under_test t;
    std::set<std::string> names;
    for (int i = 0; i < 600; ++i) {
        std::string n = std::string(size_t(i % 19), 'a') + "\xc3\xa9" + std::to_string(i / 3);
        t.add(uint32_t(i * 37), n);
        names.insert(n);
        names.insert(n.substr(0, n.size() - 1));
        names.insert(n + "a");
    }
    expect_index_matches_walk(t, names, {0, 37, 74, 600 * 37, 5});
}

// Every ordinal finds its entry across the chunks.
TEST(TableIndex, EntryListSpansChunks) {
    table_under_test t;
    const size_t n = entry_list::chunk_entries * 3 + 5;
    for (size_t i = 0; i < n; ++i) t.add(uint32_t(i), std::string("e").append(std::to_string(i)));
    ASSERT_EQ(t.list.count(), n + 3);
    EXPECT_STREQ(t.list.at(1).name, "main");
    for (size_t i = 0; i < n; ++i) ASSERT_EQ(t.list.at(i + 3).id, i);
}

}  // namespace

namespace {

// The built-in entries' hashes are made at compile time: the same as at
// run time for every length the hash tells apart (the byte-wise, four- and
// eight-byte paths and the loop).
constexpr char hashed_text[] = "abcdefghijklmnopqrstuvwxyz\xe9\xff";
constexpr size_t hashed_lengths[] = {0, 1, 3, 4, 7, 8, 9, 16, 17, 28};

TEST(TableIndex, NameHashAtCompileTimeMatchesRunTime) {
    constexpr auto at_compile_time = [] {
        std::array<uint32_t, std::size(hashed_lengths)> h{};
        for (size_t i = 0; i < h.size(); ++i) h[i] = name_hash(hashed_text, hashed_lengths[i]);
        return h;
    }();
    const std::string copy(hashed_text);
    for (size_t i = 0; i < std::size(hashed_lengths); ++i)
        EXPECT_EQ(at_compile_time[i], name_hash(copy.data(), hashed_lengths[i])) << hashed_lengths[i];
}

}  // namespace
