// SPDX-License-Identifier: MIT
// Copyright the kestova developers
// IP protocol lookups over a database with very long lines.  This program
// replaces the C library's reentrant protocol lookups with a database of
// its own that answers as the C library's file reader does: every line
// read on the way to the entry must fit the caller's buffer, or the lookup
// returns ERANGE and the caller has to try again with more room.
#include <kestova.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <netdb.h>
#include <string>
#include <vector>

namespace {

struct db_line {
    const char *name;
    int number;
    size_t bytes;  // the room the line takes in the buffer
};

std::vector<db_line> database;
size_t largest_buffer = 0;

template <class Match>
int look_up(Match match, protoent *entry, char *buf, size_t size, protoent **result) {
    *result = nullptr;
    if (size > largest_buffer) largest_buffer = size;
    for (const db_line &l : database) {
        if (l.bytes > size) return ERANGE;
        if (!match(l)) continue;
        // The name and an empty alias list at the buffer's start.
        const size_t len = strlen(l.name);
        char *at = buf + (alignof(char *) - reinterpret_cast<uintptr_t>(buf) % alignof(char *)) %
                             alignof(char *);
        char **aliases = reinterpret_cast<char **>(at);
        aliases[0] = nullptr;
        memcpy(at + sizeof(char *), l.name, len + 1);
        entry->p_name = at + sizeof(char *);
        entry->p_aliases = aliases;
        entry->p_proto = l.number;
        *result = entry;
        return 0;
    }
    return ENOENT;
}

// A line of `bytes`: the room its name and aliases take.
db_line entry(const char *name, int number, size_t bytes = 0) {
    return {name, number,
            bytes > 0 ? bytes : strlen(name) + 1 + 2 * sizeof(char *) + alignof(char *)};
}

constexpr size_t MiB = size_t(1) << 20;

TEST(IpProtocolLongLines, ASeveralMiBLineHidesNothingAfterIt) {
    database = {entry("tcp", 6), entry("long", 250, 5 * MiB), entry("dup", 44)};
    largest_buffer = 0;
    EXPECT_EQ(inet_proto_a2n("dup"), 44);
    EXPECT_LE(largest_buffer, 8 * MiB);  // doubled from 1 KiB: the first size that holds 5 MiB
    EXPECT_GE(largest_buffer, 5 * MiB);
    char buf[32];
    EXPECT_STREQ(inet_proto_n2a(44, buf, sizeof buf), "dup");
    EXPECT_EQ(inet_proto_a2n("long"), 250);
    EXPECT_EQ(inet_proto_a2n("tcp"), 6);
}

TEST(IpProtocolLongLines, ALineAbove64MiBMakesTheLookupFail) {
    database = {entry("tcp", 6), entry("huge", 251, 64 * MiB + 1), entry("after", 45)};
    largest_buffer = 0;
    EXPECT_EQ(inet_proto_a2n("after"), -1);
    EXPECT_EQ(largest_buffer, 64 * MiB);
    char buf[32];
    EXPECT_STREQ(inet_proto_n2a(45, buf, sizeof buf), "ipproto-45");
    // Lines before it are found as ever; a line of exactly 64 MiB fits.
    EXPECT_EQ(inet_proto_a2n("tcp"), 6);
    database = {entry("tcp", 6), entry("big", 252, 64 * MiB), entry("next", 46)};
    EXPECT_EQ(inet_proto_a2n("next"), 46);
}

}  // namespace

extern "C" int getprotobyname_r(const char *name, protoent *entry, char *buf, size_t size,
                                protoent **result) {
    return look_up([name](const db_line &l) { return strcmp(l.name, name) == 0; }, entry, buf, size,
                   result);
}

extern "C" int getprotobynumber_r(int number, protoent *entry, char *buf, size_t size,
                                  protoent **result) {
    return look_up([number](const db_line &l) { return l.number == number; }, entry, buf, size,
                   result);
}
