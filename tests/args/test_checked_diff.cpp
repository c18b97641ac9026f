// SPDX-License-Identifier: MIT
// Copyright the kestova developers
// The checked readers without flags against the quiet ones, on every word
// of the fuzz targets' seed corpora (each file whole, and each of its
// lines): get_addr_1, get_prefix_1, get_jiffies, ll_addr_a2n and the _a2n
// functions.  Where they accept, the checked reader gives the same
// result; where they refuse, it refuses; the exceptions are the ones its
// contract names (a prefix word of more than 255 bytes with a "/", an
// address cut by ll_addr_a2n, a table number the strict rules refuse).
// 64-bit directory entries: a 32-bit target's readdir would refuse the
// host's large inode numbers.
#define _FILE_OFFSET_BITS 64

#include <kestova.h>

#include "scenario.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

// The words of the corpora of the targets named.
std::vector<std::string> corpus_words(std::initializer_list<const char *> targets) {
    std::set<std::string> words;
    for (const char *target : targets) {
        const std::string dir = std::string(KESTOVA_CORPUS_DIR) + "/" + target;
        DIR *d = opendir(dir.c_str());
        if (d == nullptr) {
            ADD_FAILURE() << "no corpus " << dir;
            continue;
        }
        const dirent *e;
        while ((errno = 0, e = readdir(d)) != nullptr) {
            if (e->d_name[0] == '.') continue;
            FILE *f = std::fopen((dir + "/" + e->d_name).c_str(), "rb");
            if (f == nullptr) continue;
            std::string content;
            char buf[4096];
            for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) content.append(buf, n);
            std::fclose(f);
            words.insert(content.substr(0, content.find('\0')));
            size_t start = 0;
            for (size_t i = 0; i <= content.size(); ++i)
                if (i == content.size() || content[i] == '\n' || content[i] == '\0') {
                    words.insert(content.substr(start, i - start));
                    start = i + 1;
                }
        }
        if (errno != 0) ADD_FAILURE() << "cannot read " << dir << ": " << std::strerror(errno);
        closedir(d);
    }
    EXPECT_GT(words.size(), 20u);
    return {words.begin(), words.end()};
}

const int families[] = {AF_UNSPEC, AF_INET, AF_INET6, AF_DECnet, AF_IPX, AF_PACKET};

TEST(CheckedAgainstQuiet, Addresses) {
    for (const auto &w : corpus_words({"fuzz_addr", "fuzz_noted", "fuzz_lladdr"})) {
        for (int family : families) {
            SCOPED_TRACE("\"" + w + "\" family " + std::to_string(family));
            net_prefix quiet, checked;
            const int q = get_addr_1(&quiet, w.c_str(), family);
            std::memset(&checked, 0x5a, sizeof checked);
            kestova_error e;
            const int c = kestova_parse_addr(&checked, w.c_str(), family, 0, &e);
            ASSERT_EQ(c, q) << e.text;
            if (q == 0) {
                EXPECT_EQ(std::memcmp(&quiet, &checked, sizeof quiet), 0);
            } else {
                EXPECT_NE(e.code, 0);
            }

            std::string copy = w;
            const int qp = get_prefix_1(&quiet, copy.data(), family);
            std::memset(&checked, 0x5a, sizeof checked);
            const int cp = kestova_parse_prefix(&checked, w.c_str(), family, 0, &e);
            if (w.find('/') != std::string::npos && w.size() > 255) {
                EXPECT_EQ(cp, -1);
                EXPECT_EQ(e.code, KESTOVA_E_LENGTH);
                continue;
            }
            ASSERT_EQ(cp, qp) << e.text;
            if (qp == 0) {
                EXPECT_EQ(std::memcmp(&quiet, &checked, sizeof quiet), 0);
            }
        }
    }
}

TEST(CheckedAgainstQuiet, Jiffies) {
    for (int rate : {100, 250, 1000, 1000000000, -5}) {
        __velmarch_hz_internal = rate;
        for (const auto &w : corpus_words({"fuzz_jiffies", "fuzz_noted", "fuzz_integer"})) {
            for (int base : {0, 10, 16, 8}) {
                SCOPED_TRACE("\"" + w + "\" base " + std::to_string(base) + " rate " +
                             std::to_string(rate));
                unsigned qt = 1, ct = 2;
                int qraw = 3, craw = 4;
                const int q = get_jiffies(&qt, w.c_str(), base, &qraw);
                kestova_error e;
                const int c = kestova_parse_jiffies(&ct, w.c_str(), base, &craw, &e);
                ASSERT_EQ(c, q) << e.text;
                if (q == 0) {
                    EXPECT_EQ(ct, qt);
                    EXPECT_EQ(craw, qraw);
                } else {
                    EXPECT_EQ(ct, 2u);
                    EXPECT_EQ(craw, 4);
                    EXPECT_NE(e.code, 0);
                }
            }
        }
    }
}

TEST(CheckedAgainstQuiet, LinkAddresses) {
    const auto words = corpus_words({"fuzz_lladdr", "fuzz_hexstring", "fuzz_addr"});
    testing::internal::CaptureStderr();  // ll_addr_a2n's messages
    for (const auto &w : words) {
        for (int size : {1, 4, 6, 8, 32}) {
            SCOPED_TRACE("\"" + w + "\" size " + std::to_string(size));
            std::string copy = w;
            std::vector<unsigned char> quiet(static_cast<size_t>(size)), checked(static_cast<size_t>(size));
            const int q = ll_addr_a2n(quiet.data(), size, copy.data());
            kestova_error e;
            const int c = kestova_parse_lladdr(checked.data(), size, w.c_str(), 0, &e);
            if (q == size && c == -1) {
                // ll_addr_a2n cut an address longer than its buffer,
                // unread past it; the checked reader reads one component
                // more, and refuses it or its length.
                EXPECT_NE(e.code, 0);
                continue;
            }
            ASSERT_EQ(c, q) << e.text;
            if (q > 0) {
                EXPECT_EQ(std::memcmp(quiet.data(), checked.data(), size_t(q)), 0);
            }
        }
    }
    testing::internal::GetCapturedStderr();
}

struct table {
    int id;
    int (*a2n)(uint32_t *, const char *) noexcept;
    int base;
};

const table tables[] = {
    {KESTOVA_TABLE_RTTABLES, rtnl_rttable_a2n, 0}, {KESTOVA_TABLE_RTPROTOS, rtnl_rtprot_a2n, 0},
    {KESTOVA_TABLE_RTSCOPES, rtnl_rtscope_a2n, 0}, {KESTOVA_TABLE_RTREALMS, rtnl_rtrealm_a2n, 0},
    {KESTOVA_TABLE_DSFIELD, rtnl_dsfield_a2n, 16},
};

// In a fresh process with a file for each table: a word the table
// answers is answered alike, but for a number that the strict rules
// refuse; a word it does not answer is refused.
TEST(CheckedAgainstQuiet, Names) {
    const auto words = corpus_words({"fuzz_names_a2n", "fuzz_integer", "fuzz_noted"});
    KESTOVA_SCENARIO(r,
                     {{"rt_tables", "100 web\n7 10\n"},
                      {"rt_protos", "42 mine\n"},
                      {"rt_scopes", "9 far\n"},
                      {"rt_realms", "5 east\n"},
                      {"rt_dsfield", "0x10 lowdelay\n"}},
                     [&] {
                         int wrong = 0;
                         for (const auto &t : tables)
                             for (const auto &w : words) {
                                 uint32_t qid = 1, cid = 2;
                                 const int q = t.a2n(&qid, w.c_str());
                                 kestova_error e;
                                 const int c = kestova_parse_name(t.id, &cid, w.c_str(), &e);
                                 uint32_t loose;
                                 const bool strict_refuses =
                                     get_u32(&loose, w.c_str(), t.base) == 0 && loose == qid &&
                                     kestova_parse_u32(&loose, w.c_str(), t.base, nullptr) != 0;
                                 const bool same = c == 0 ? q == 0 && cid == qid
                                                          : cid == 2 && e.code != 0 &&
                                                                (q != 0 || strict_refuses);
                                 if (!same) {
                                     std::printf("table %d \"%s\": %d %u, checked %d %u (%s)\n", t.id,
                                                 w.c_str(), q, qid, c, cid, e.text);
                                     ++wrong;
                                 }
                             }
                         std::printf("%d wrong\n", wrong);
                     });
    EXPECT_EQ(r.child.out, "0 wrong\n");
    EXPECT_EQ(r.child.err, "");
}

}  // namespace
