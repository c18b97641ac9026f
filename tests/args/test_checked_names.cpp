// SPDX-License-Identifier: MIT
// Copyright the kestova developers
// kestova_parse_name against files of the test build's configuration
// directory, each scenario in a fresh process: names as the _a2n
// functions answer them, numbers by the strict rules.
#include <kestova.h>

#include "scenario.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// One line per word: "id N" or "CODE_NAME: TEXT".
void show(int table, const char *word) {
    uint32_t id = 12345;
    kestova_error e;
    if (kestova_parse_name(table, &id, word, &e) == 0)
        std::printf("%s: id %u\n", word, id);
    else
        std::printf("%s: %s: %s (id %u)\n", word, kestova_error_name(e.code), e.text, id);
}

TEST(CheckedNames, RoutingTables) {
    KESTOVA_SCENARIO(r, {{"rt_tables", "100 web\n7 10\n8 010\n5 0x20\n"}}, [] {
        for (const char *w : {"main", "web", "100", "0x10", "4294967295", "10", "-1",
                              "4294967296", "010", "0x20", "nosuch", "12x", ""})
            show(KESTOVA_TABLE_RTTABLES, w);
    });
    EXPECT_EQ(r.child.err, "");
    EXPECT_EQ(r.child.out,
              "main: id 254\n"
              "web: id 100\n"
              "100: id 100\n"
              "0x10: id 16\n"
              "4294967295: id 4294967295\n"
              // A name that spells another number is a name.
              "10: id 7\n"
              "-1: unknown_name: neither a name of rt_tables nor a number 0..4294967295 (id 12345)\n"
              "4294967296: range: 4294967296 is above the maximum 4294967295 (id 12345)\n"
              // A name that spells its own number in the looser syntax
              // is read as that number, which the strict rules refuse.
              "010: syntax: a leading 0 before more digits is refused in base 0 (octal or decimal?) (id 12345)\n"
              "0x20: id 5\n"
              "nosuch: unknown_name: neither a name of rt_tables nor a number 0..4294967295 (id 12345)\n"
              "12x: syntax: text after the number: \"x\" (id 12345)\n"
              ": unknown_name: neither a name of rt_tables nor a number 0..4294967295 (id 12345)\n");
}

TEST(CheckedNames, IndexedTables) {
    KESTOVA_SCENARIO(r, {{"rt_protos", "42 mine\n9 12\n6 +5\n"}, {"rt_dsfield", "0x10 lowdelay\n0x20 ab\n"}}, [] {
        for (const char *w : {"mine", "42", "255", "256", "-1", "0x2a", "12", "+5"})
            show(KESTOVA_TABLE_RTPROTOS, w);
        for (const char *w : {"link", "host", "300"}) show(KESTOVA_TABLE_RTSCOPES, w);
        for (const char *w : {"lowdelay", "ff", "0x10", "100", "ab"}) show(KESTOVA_TABLE_DSFIELD, w);
        show(KESTOVA_TABLE_RTREALMS, "7");
        show(5, "7");
        show(-1, "7");
    });
    EXPECT_EQ(r.child.err, "");
    EXPECT_EQ(r.child.out,
              "mine: id 42\n"
              "42: id 42\n"
              "255: id 255\n"
              "256: range: 256 is above the maximum 255 (id 12345)\n"
              "-1: unknown_name: neither a name of rt_protos nor a number 0..255 (id 12345)\n"
              "0x2a: id 42\n"
              // Names that spell numbers, strict or of the looser syntax
              // only, each naming another number.
              "12: id 9\n"
              "+5: id 6\n"
              "link: id 253\n"
              "host: id 254\n"
              "300: range: 300 is above the maximum 255 (id 12345)\n"
              "lowdelay: id 16\n"
              "ff: id 255\n"
              "0x10: id 16\n"
              "100: range: 256 is above the maximum 255 (id 12345)\n"
              "ab: id 32\n"
              "7: id 7\n"
              "7: invalid: table 5 is none of the tables 0..4 (id 12345)\n"
              "7: invalid: table -1 is none of the tables 0..4 (id 12345)\n");
}

// A corrupted file gets the _a2n functions' message, and the names
// before the bad line answer.
TEST(CheckedNames, CorruptedFile) {
    KESTOVA_SCENARIO(r, {{"rt_realms", "5 east\nbad line here\n6 west\n"}}, [] {
        show(KESTOVA_TABLE_RTREALMS, "east");
        show(KESTOVA_TABLE_RTREALMS, "west");
    });
    EXPECT_NE(r.child.err.find("is corrupted at"), std::string::npos) << r.child.err;
    EXPECT_EQ(r.child.out,
              "east: id 5\n"
              "west: unknown_name: neither a name of rt_realms nor a number 0..255 (id 12345)\n");
}

}  // namespace
