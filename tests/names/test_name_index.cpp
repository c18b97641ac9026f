// SPDX-License-Identifier: MIT
// Copyright the kestova developers
// The name index and its hash: the routing tables' answers against a
// model of their rules written from the lines alone, and the hash the
// same at compile time and at run time, folded or not.
#include "names/loader.h"
#include "names/nameindex.h"

#include <kestova.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace kestova::names;

struct line {
    uint32_t id;
    std::string name;
};

// By number: the latest line of the number, else the built-in entry.  By
// name: of the entries with the name, the one in the lowest bucket (low 8
// bits), in a bucket the latest line, a line before the built-in entry.
struct model {
    std::vector<line> lines;  // the built-in entries first

    model() : lines{{253, "default"}, {254, "main"}, {255, "local"}} {}

    const line *by_id(uint32_t id) const {
        for (size_t i = lines.size(); i-- > 0;)
            if (lines[i].id == id) return &lines[i];
        return nullptr;
    }
    const line *by_name(const std::string &name) const {
        const line *best = nullptr;
        for (size_t i = lines.size(); i-- > 0;)
            if (lines[i].name == name && (best == nullptr || (lines[i].id & 0xff) < (best->id & 0xff)))
                best = &lines[i];
        return best;
    }
};

TEST(RoutingTableIndex, AnswersAsTheRulesSay) {
    char path[] = "/tmp/kestova-rtindex-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    std::mt19937 rng(7);
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        model m;
        // Few names and numbers, many in the same buckets; some rounds
        // large enough for an index of many slots.
        const int count = round % 3 == 0 ? 20000 : int(rng() % 600);
        FILE *f = fopen(path, "w");
        ASSERT_NE(f, nullptr);
        for (int i = 0; i < count; ++i) {
            const uint32_t id = rng() % 4 == 0 ? rng() % 0x80000000u
                                               : (rng() % 40) * 256 + rng() % 8 + 250;
            std::string name = "n" + std::to_string(rng() % (count / 4 + 2));
            if (rng() % 50 == 0) name = rng() % 2 ? "main" : "local";
            // Names of every length around the hash's 4- and 8-byte steps.
            if (rng() % 5 == 0) name = std::string(rng() % 20 + 1, 'a') + "\xc3\xa9";
            fprintf(f, "%u\t%s\n", id, name.c_str());
            m.lines.push_back({id, name});
        }
        ASSERT_EQ(fclose(f), 0);
        const load_result r = load_table(table_kind::routing_tables, path, nullptr, nullptr);
        ASSERT_EQ(r.entries, count);

        std::vector<std::string> names{"default", "main", "local", "absent", "mai", "mainx"};
        std::vector<uint32_t> ids{0, 253, 254, 255, 256, 509, 0xffffffffu};
        for (size_t i = 3; i < m.lines.size(); i += 1 + rng() % 7) {
            names.push_back(m.lines[i].name);
            names.push_back(m.lines[i].name + "a");
            ids.push_back(m.lines[i].id);
            ids.push_back(m.lines[i].id + 256);
        }
        for (const auto &n : names) {
            const line *want = m.by_name(n);
            if (want == nullptr) continue;  // read as a number: not the index's answer
            uint32_t got = 0;
            ASSERT_EQ(rtnl_rttable_a2n(&got, n.c_str()), 0) << n;
            ASSERT_EQ(got, want->id) << n;
        }
        for (uint32_t id : ids) {
            const line *want = m.by_id(id);
            char buf[16];
            const std::string got = rtnl_rttable_n2a(id, buf, sizeof buf);
            ASSERT_EQ(got, want != nullptr ? want->name : std::to_string(id)) << id;
        }
    }
    unlink(path);
    reset_all_tables();
}

// The link-layer protocols' index is made at compile time, the lookups'
// hashes at run time: both agree for every length the hash tells apart,
// and the folded hash is the hash of the text in small letters.
constexpr char hashed_text[] = "AbcdEfghIjklMnopQrstUvwxYz\xe9\xff@[`{";
constexpr size_t hashed_lengths[] = {0, 1, 3, 4, 7, 8, 9, 16, 17, 26, 32};

TEST(NameHash, SameAtCompileTimeAndRunTimeFoldedOrNot) {
    constexpr auto at_compile_time = [] {
        std::array<std::array<uint32_t, 2>, std::size(hashed_lengths)> h{};
        for (size_t i = 0; i < h.size(); ++i)
            h[i] = {name_hash(hashed_text, hashed_lengths[i]),
                    name_hash(hashed_text, hashed_lengths[i], true)};
        return h;
    }();
    const std::string copy(hashed_text);
    std::string lower = copy;
    for (char &c : lower)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    for (size_t i = 0; i < std::size(hashed_lengths); ++i) {
        const size_t n = hashed_lengths[i];
        EXPECT_EQ(at_compile_time[i][0], name_hash(copy.data(), n)) << n;
        EXPECT_EQ(at_compile_time[i][1], name_hash(copy.data(), n, true)) << n;
        EXPECT_EQ(name_hash(copy.data(), n, true), name_hash(lower.data(), n)) << n;
        // '@', '[', '`', '{' and the bytes above 0x7f are not folded.
        if (n > 0 && copy.substr(0, n) != lower.substr(0, n)) {
            EXPECT_NE(name_hash(copy.data(), n), name_hash(lower.data(), n)) << n;
        }
    }
    EXPECT_NE(name_hash("@", 1, true), name_hash("`", 1));
    EXPECT_NE(name_hash("[", 1, true), name_hash("{", 1));
}

}  // namespace
