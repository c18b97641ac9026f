// SPDX-License-Identifier: MIT
// Copyright the kestova developers
// IP protocol names: the system's protocol database, replaced by one of
// the test's own where the case needs particular entries.
#include <kestova.h>

#include "ci.h"
#include "scenario.h"

#include <gtest/gtest.h>

namespace {

using namespace kestova_test;

// Table-driven cases for the conversions between IP protocol names and numbers, each a list of
// steps whose order matters. Lookups leave one remembered entry behind, so a step's expected
// answer depends on the steps before it. Swapping /etc/protocols halfway shows which answers come
// from that cache: they keep the old number or name. In expected names, "buf:" marks text written
// to the caller's buffer; a bare name came from the library's own.
step number_of(std::string name, std::string expect) {
    // Captured by copy, as the step runs after this function's parameters are gone.
    return {[=] { return std::to_string(inet_proto_a2n(name.c_str())); }, std::move(expect)};
}

step name_of(int proto, std::string expect, int len = 24) {
    return to_name(inet_proto_n2a, proto, std::move(expect), len);
}

// The official names of 200, 201 and 202 are 21, 15 and 16 bytes long, on both sides of the
// cache's limit.
const std::string database =
    "# the test's protocols\n"
    "ip\t0\tIP\n"
    "tcp\t6\tTCP\n"
    "udp\t17\tUDP\n"
    "3pc\t34\tthreepc\n"
    "averyveryverylongname\t200\tvlong\n"
    "fifteen-chars-x\t201\tfifteen\n"
    "sixteen-chars-xy\t202\tsixteen\n";

// The same database with other numbers.
const std::string renumbered =
    "tcp\t99\tTCP\n"
    "udp\t98\tUDP\n"
    "3pc\t97\tthreepc\n"
    "averyveryverylongname\t210\tvlong\n"
    "fifteen-chars-x\t211\tfifteen\n"
    "sixteen-chars-xy\t212\tsixteen\n";

// Text starting with a digit must be a whole decimal number up to 255: "010" gives 10, and "17x"
// gives -1 although the database lists it as 77.
TEST(IpProtocols, NumbersFromTextNeverReachTheDatabase) {
    KESTOVA_STEPS(r, {{"/etc/protocols", "tcp 6\n17x 77\n"}}, {
        number_of("6", "6"),
        number_of("17", "17"),
        number_of("010", "10"),
        number_of("255", "255"),
        number_of("0", "0"),
        number_of("256", "-1"),
        number_of("6x", "-1"),
        number_of("17x", "-1"),
        number_of("0x10", "-1"),
        number_of("", "-1"),
        number_of(" 6", "-1"),
        number_of("nope", "-1"),
        // None of these changed the cache: a database change shows.
        number_of("tcp", "6"),
    });
}

TEST(IpProtocols, NameToNumberCachesTheOfficialName) {
    KESTOVA_STEPS(r, {{"/etc/protocols", database}}, {
        number_of("TCP", "6"),
        replace_step("/etc/protocols", renumbered),
        number_of("tcp", "6"),  // from the cache
        number_of("17", "17"),
        number_of("nope", "-1"),
        number_of("tcp", "6"),
        number_of("TCP", "99"),  // the caller's text is not cached
        number_of("tcp", "99"),
    });
}

// The cache is compared before the digit rule applies, and by exact case: "3pc" fails until
// "threepc" has cached it, and "3PC" still fails.
TEST(IpProtocols, CachedOfficialNameStartingWithADigit) {
    KESTOVA_STEPS(r, {{"/etc/protocols", database}}, {
        number_of("3pc", "-1"),
        number_of("threepc", "34"),
        number_of("3pc", "34"),
        number_of("3PC", "-1"),
    });
}

// The 21 and 16 byte names leave udp cached, so it stays 17 after the renumbering to 98. The 15
// byte name replaces it and keeps 211 when the old file returns.
TEST(IpProtocols, OnlyNamesOfAtMost15BytesAreCached) {
    KESTOVA_STEPS(r, {{"/etc/protocols", database}}, {
        number_of("udp", "17"),
        number_of("vlong", "200"),
        number_of("sixteen", "202"),
        replace_step("/etc/protocols", renumbered),
        number_of("averyveryverylongname", "210"),
        number_of("sixteen-chars-xy", "212"),
        number_of("udp", "17"),  // still the cache
        number_of("fifteen", "211"),
        replace_step("/etc/protocols", database),
        number_of("fifteen-chars-x", "211"),
    });
}

// A cut result still caches the whole name: "tc" fits 3 bytes, then "tcp" comes back even for
// length 1. Fallback texts such as "ipproto-253" are not cached.
TEST(IpProtocols, NumberToNameCachesTheOfficialName) {
    KESTOVA_STEPS(r, {{"/etc/protocols", database}}, {
        name_of(6, "buf:tc", 3),
        // The library's buffer with the whole name; the caller's untouched.
        name_of(6, "tcp"),
        name_of(6, "tcp", 1),
        name_of(253, "buf:ipproto-253"),
        name_of(-1, "buf:ipproto--1"),
        name_of(-1, "buf:ipprot", 7),
        name_of(200, "buf:averyveryverylongname", 40),
        name_of(200, "buf:avery", 6),
        name_of(202, "buf:sixteen-chars-xy"),
        name_of(6, "tcp"),
        name_of(201, "buf:fifteen-chars-x"),
        replace_step("/etc/protocols", renumbered),
        name_of(201, "fifteen-chars-x"),
        name_of(6, "buf:ipproto-6"),
        name_of(99, "buf:tcp"),
        name_of(99, "tcp"),
    });
}

// With length 0 nothing is written, yet the first lookup caches udp, which the last step returns.
TEST(IpProtocols, NoRoomInTheBuffer) {
    KESTOVA_STEPS(r, {{"/etc/protocols", database}}, {
        name_of(17, "buf", 0),
        name_of(250, "buf", 0),
        name_of(17, "udp", 0),
    });
}

// The machine's own database (netbase).
TEST(IpProtocols, SystemDatabase) {
    if (!have_protocol_database()) return;
    run_steps_here({
        number_of("tcp", "6"),
        number_of("udp", "17"),
        number_of("icmp", "1"),
        number_of("TCP", "6"),
        number_of("ipv6-icmp", "58"),
        number_of("no-such-protocol", "-1"),
        name_of(6, "buf:tcp"),
        name_of(6, "tcp"),
        name_of(17, "buf:udp"),
        name_of(1, "buf:icmp"),
        name_of(-7, "buf:ipproto--7"),
    });
}

}  // namespace
