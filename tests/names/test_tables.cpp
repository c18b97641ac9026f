// SPDX-License-Identifier: MIT
// Copyright the kestova developers
// The four indexed name tables, each scenario in a fresh process with its
// own files at the configuration directory.
#include <kestova.h>

#include "scenario.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sys/stat.h>

namespace {

using namespace kestova_test;

// Runs short lists of conversions against chosen configuration files and compares every answer
// with the expected text. The steps in a list run in order and share the tables' state, so a
// step's place matters: an early conversion may load a file, and a later replace_step or
// remove_step then shows whether it is read again. An expected text starting with "buf:" is a
// number written into the caller's buffer, while a bare text is a name found in the table. What
// the library prints to standard error is checked through child.err, where an empty string means
// that nothing was reported.
TEST(IndexedTables, BuiltInNamesAndNumbersWithoutFiles) {
    KESTOVA_STEPS(r, {}, {
        to_name(rtnl_rtprot_n2a, 2, "kernel"),
        to_name(rtnl_rtprot_n2a, 5, "buf:5"),
        to_name(rtnl_rtprot_n2a, 300, "buf:300"),
        to_name(rtnl_rtprot_n2a, -1, "buf:-1"),
        to_name(rtnl_rtprot_n2a, 16, "dhcp"),
        to_name(rtnl_rtprot_n2a, 0, "none"),
        to_name(rtnl_rtprot_n2a, 7, "buf:7"),
        to_name(rtnl_dsfield_n2a, 0, "0"),
        to_name(rtnl_dsfield_n2a, 16, "buf:0x10"),
        to_name(rtnl_dsfield_n2a, 5, "buf:0x05"),
        to_name(rtnl_dsfield_n2a, 255, "buf:0xff"),
        to_name(rtnl_dsfield_n2a, 256, "buf:256"),
        to_name(rtnl_dsfield_n2a, -16, "buf:-16"),
        to_name(rtnl_rtscope_n2a, 200, "site"),
        to_name(rtnl_rtscope_n2a, 253, "link"),
        to_name(rtnl_rtscope_n2a, 254, "host"),
        to_name(rtnl_rtscope_n2a, 255, "nowhere"),
        to_name(rtnl_rtscope_n2a, 0, "global"),
        to_name(rtnl_rtscope_n2a, 7, "buf:7"),
        to_name(rtnl_rtrealm_n2a, 0, "unknown"),
        to_name(rtnl_rtrealm_n2a, 1, "buf:1"),
        to_number(rtnl_rtprot_a2n, "kernel", "2"),
        to_number(rtnl_rtprot_a2n, "zebra", "11"),
        to_number(rtnl_rtprot_a2n, "dhcp", "16"),
        to_number(rtnl_rtprot_a2n, "Kernel", "-1"),
        to_number(rtnl_rtprot_a2n, "0x10", "16"),
        to_number(rtnl_rtprot_a2n, "010", "8"),
        to_number(rtnl_rtprot_a2n, "255", "255"),
        to_number(rtnl_rtprot_a2n, " 7", "7"),
        to_number(rtnl_rtprot_a2n, "-0", "0"),
        to_number(rtnl_rtprot_a2n, "256", "-1"),
        to_number(rtnl_rtprot_a2n, "", "-1"),
        to_number(rtnl_rtprot_a2n, "12abc", "-1"),
        to_number(rtnl_rtprot_a2n, "-1", "-1"),
        to_number(rtnl_rtprot_a2n, "4294967296", "-1"),
        to_number(rtnl_dsfield_a2n, "10", "16"),
        to_number(rtnl_dsfield_a2n, "ff", "255"),
        to_number(rtnl_dsfield_a2n, "0x1f", "31"),
        to_number(rtnl_dsfield_a2n, "0X1F", "31"),
        to_number(rtnl_dsfield_a2n, "100", "-1"),
        to_number(rtnl_dsfield_a2n, "0", "0"),
        to_number(rtnl_rtscope_a2n, "link", "253"),
        to_number(rtnl_rtscope_a2n, "global", "0"),
        to_number(rtnl_rtscope_a2n, "nowhere", "255"),
        to_number(rtnl_rtrealm_a2n, "unknown", "0"),
        to_number(rtnl_rtrealm_a2n, "0x0a", "10"),
    });
    EXPECT_EQ(r.child.err, "");
}

// The last argument is the buffer size, terminator included. With 3 bytes, 300 is cut to "30";
// with 1 byte only the terminator fits, so -100 leaves an empty text; with 4 bytes, 123 fits
// exactly.
TEST(IndexedTables, NumbersAreCutToTheBuffer) {
    KESTOVA_STEPS(r, {}, {
        to_name(rtnl_rtprot_n2a, 300, "buf:30", 3),
        to_name(rtnl_rtprot_n2a, -100, "buf:", 1),
        to_name(rtnl_dsfield_n2a, 16, "buf:0x", 3),
        to_name(rtnl_rtrealm_n2a, 123, "buf:123", 4),
        // No room at all: nothing is written.
        {[] {
             // A sentinel character stands in for the buffer, so even a lone terminator written at
             // size 0 would show up as "written". The buffer's address must still be what is
             // returned.
             char c = '@';
             const char *r = rtnl_rtprot_n2a(300, &c, 0);
             return std::string(r == &c ? "buf" : "other") + (c == '@' ? " untouched" : " written");
         },
         "buf untouched"},
    });
}

// The name is asked again after a numeral and again after a failed lookup, so neither the 7 nor
// the failure may be handed out as the answer for "kernel".
TEST(IndexedTables, CacheAnswersARepeatedName) {
    KESTOVA_STEPS(r, {}, {
        to_number(rtnl_rtprot_a2n, "kernel", "2"),
        to_number(rtnl_rtprot_a2n, "7", "7"),
        to_number(rtnl_rtprot_a2n, "kernel", "2"),
        to_number(rtnl_rtprot_a2n, "nope", "-1"),
        to_number(rtnl_rtprot_a2n, "kernel", "2"),
    });
}

// A present entry is answered without the file; the file is read by the
// first conversion that needs it, once.
TEST(IndexedTables, BuiltInNameShowsUntilTheFileIsNeeded) {
    // The unknown name "x" is what forces the load, by which time the file has been replaced, so
    // "mykernel" never appears. Loading lays the file over the built-in names: "kernel" stops
    // resolving once 2 is renamed, while 11 has no line and stays "zebra".
    KESTOVA_STEPS(r, {{"rt_protos", "2 mykernel\n"}}, {
        to_name(rtnl_rtprot_n2a, 2, "kernel"),
        // Had the first conversion read the file, this would not show.
        replace_step("rt_protos", "2 newkernel\n20 twenty\n"),
        to_number(rtnl_rtprot_a2n, "x", "-1"),
        to_name(rtnl_rtprot_n2a, 2, "newkernel"),
        to_name(rtnl_rtprot_n2a, 20, "twenty"),
        to_number(rtnl_rtprot_a2n, "kernel", "-1"),
        to_number(rtnl_rtprot_a2n, "newkernel", "2"),
        to_name(rtnl_rtprot_n2a, 11, "zebra"),
    });
    EXPECT_EQ(r.child.err, "");
}

// Asking for 253 first must already give "mylink", whereas route protocol 2 in the test before
// shows its built-in name until something loads the file. A scope without a line in the file, such
// as 200, keeps its built-in name.
TEST(IndexedTables, ScopeFileReplacesTheLoadStepNames) {
    KESTOVA_STEPS(r, {{"rt_scopes", "253 mylink\n0 everywhere\n"}}, {
        to_name(rtnl_rtscope_n2a, 253, "mylink"),
        to_number(rtnl_rtscope_a2n, "link", "-1"),
        to_number(rtnl_rtscope_a2n, "mylink", "253"),
        to_name(rtnl_rtscope_n2a, 200, "site"),
        to_name(rtnl_rtscope_n2a, 0, "everywhere"),
        to_number(rtnl_rtscope_a2n, "global", "-1"),
    });
}

// Number 7 has a different name in three of the tables, so an answer leaking from one to another
// would be seen. "seven" must fail as a protocol even though the realm table holds it.
TEST(IndexedTables, EachTableReadsItsOwnFileIndependently) {
    KESTOVA_STEPS(r,
                  {{"rt_dsfield", "0x10 lowdelay\n"},
                   {"rt_realms", "7 seven\n"},
                   {"rt_scopes", "7 seven-scope\n"},
                   {"rt_protos", "7 seven-proto\n"}},
                  {
                      to_name(rtnl_dsfield_n2a, 16, "lowdelay"),
                      to_number(rtnl_dsfield_a2n, "lowdelay", "16"),
                      to_name(rtnl_rtrealm_n2a, 7, "seven"),
                      // Loading the others read nothing of this one yet.
                      replace_step("rt_protos", "7 later-proto\n"),
                      to_name(rtnl_rtscope_n2a, 7, "seven-scope"),
                      to_name(rtnl_rtprot_n2a, 7, "later-proto"),
                      to_number(rtnl_rtprot_a2n, "seven", "-1"),
                      to_number(rtnl_rtrealm_a2n, "seven", "7"),
                  });
}

// 0x1e and 30 are the same number, so the later line wins and "foo" is gone. Words after the name
// are dropped, blanks may stand between 0x and its digits (0x 41 is 65), and a # inside a word
// belongs to the name.
TEST(IndexedTables, CommentsBlanksAndTrailingWords) {
    KESTOVA_STEPS(r,
                  {{"rt_realms",
                    "  # note\n\n \t \t\n0x1e  foo  # comment\n30 bar more words\n"
                    "\t40\tforty\n0x 41 spaced\n-0 zero\n+42 plus\n43 b#r\n"}},
                  {
                      to_name(rtnl_rtrealm_n2a, 30, "bar"),
                      to_number(rtnl_rtrealm_a2n, "foo", "-1"),
                      to_number(rtnl_rtrealm_a2n, "bar", "30"),
                      to_name(rtnl_rtrealm_n2a, 40, "forty"),
                      to_name(rtnl_rtrealm_n2a, 0x41, "spaced"),
                      to_name(rtnl_rtrealm_n2a, 0, "zero"),
                      to_name(rtnl_rtrealm_n2a, 42, "plus"),
                      to_name(rtnl_rtrealm_n2a, 43, "b#r"),
                  });
    EXPECT_EQ(r.child.err, "");
}

// Numbers outside 0..255 are skipped without ending the reading, which is why the last line still
// counts. Cutting them to fit would be wrong: 256 would become 0 in eight bits, and so would
// 4294967296 in thirty-two.
TEST(IndexedTables, OutOfRangeNumbersAreIgnoredSilently) {
    KESTOVA_STEPS(r,
                  {{"rt_protos",
                    "256 big\n-3 neg\n0x100 big\n0x80000000 neg\n4294967296 huge\n"
                    "0xffffffff neg\n255 last\n"}},
                  {
                      to_number(rtnl_rtprot_a2n, "big", "-1"),
                      to_number(rtnl_rtprot_a2n, "neg", "-1"),
                      to_number(rtnl_rtprot_a2n, "huge", "-1"),
                      to_name(rtnl_rtprot_n2a, 255, "last"),
                  });
    EXPECT_EQ(r.child.err, "");
}

// The winning number, 100, is neither the first nor the last line of the file, so the result can't
// come from file order. The other numbers still convert to the shared name.
TEST(IndexedTables, LowestNumberWinsASharedName) {
    KESTOVA_STEPS(r, {{"rt_protos", "200 same\n100 same\n150 same\n"}}, {
        to_number(rtnl_rtprot_a2n, "same", "100"),
        to_name(rtnl_rtprot_n2a, 200, "same"),
        to_name(rtnl_rtprot_n2a, 150, "same"),
    });
}

// Entries before the bad line stay and those after it are not read. The table then counts as
// loaded, so a corrected file put in place later changes nothing.
TEST(IndexedTables, MalformedLineEndsTheReadingForGood) {
    KESTOVA_STEPS(r, {{"rt_realms", "1 one\n2 two\njustaword\n4 four\n"}}, {
        to_name(rtnl_rtrealm_n2a, 1, "one"),
        to_name(rtnl_rtrealm_n2a, 2, "two"),
        to_name(rtnl_rtrealm_n2a, 4, "buf:4"),
        replace_step("rt_realms", "4 four\n"),
        to_number(rtnl_rtrealm_a2n, "four", "-1"),
        to_name(rtnl_rtrealm_n2a, 5, "buf:5"),
    });
    // One newline is the bad line's own and the other ends the message. The text appears once,
    // although later steps also miss.
    EXPECT_EQ(r.child.err, "Database " KESTOVA_CONFDIR "/rt_realms is corrupted at justaword\n\n");
}

// A number without a name is malformed too. The blank and tab before 12 are left out of the
// message, and 0x20 on the following line stays unnamed.
TEST(IndexedTables, MessageHoldsTheLineFromItsFirstNonBlank) {
    KESTOVA_STEPS(r, {{"rt_dsfield", "0x10 ok\n \t12\n0x20 never\n"}}, {
        to_name(rtnl_dsfield_n2a, 0x10, "ok"),
        to_name(rtnl_dsfield_n2a, 0x20, "buf:0x20"),
    });
    EXPECT_EQ(r.child.err, "Database " KESTOVA_CONFDIR "/rt_dsfield is corrupted at 12\n\n");
}

// The last line has no newline: the message then ends with just one.
TEST(IndexedTables, MalformedLastLineWithoutNewline) {
    KESTOVA_STEPS(r, {{"rt_scopes", "9 nine\nbroken"}}, {
        to_name(rtnl_rtscope_n2a, 9, "nine"),
    });
    EXPECT_EQ(r.child.err, "Database " KESTOVA_CONFDIR "/rt_scopes is corrupted at broken\n");
}

// With no name after it, 0x10 isn't taken as hexadecimal: the line reads as number 0 followed by
// the name "x10", which replaces the built-in "unknown".
TEST(IndexedTables, NumberWithoutDigitsAfterItReadsAsZero) {
    // Realm 0 has a built-in name: a name-to-number conversion loads.
    KESTOVA_STEPS(r, {{"rt_realms", "0x10\n"}}, {
        to_number(rtnl_rtrealm_a2n, "x10", "0"),
        to_name(rtnl_rtrealm_n2a, 0, "x10"),
    });
    EXPECT_EQ(r.child.err, "");
    // Only a lower-case 0x marks hexadecimal in a file, so this line names 0 "X10" and "foo" is an
    // ignored trailing word. Words passed to rtnl_dsfield_a2n differ: there 0X1F is accepted.
    KESTOVA_STEPS(r2, {{"rt_realms", "0X10 foo\n"}}, {
        to_number(rtnl_rtrealm_a2n, "foo", "-1"),
        to_name(rtnl_rtrealm_n2a, 0, "X10"),
    });
    // A plain decimal has no such second reading, so a lone 12 is a malformed line.
    KESTOVA_STEPS(r3, {{"rt_realms", "12\n"}}, {
        to_name(rtnl_rtrealm_n2a, 12, "buf:12"),
    });
    EXPECT_EQ(r3.child.err, "Database " KESTOVA_CONFDIR "/rt_realms is corrupted at 12\n\n");
}

// Lines are read in pieces of 511 bytes: the rest of a longer line is a
// line of its own.
TEST(IndexedTables, LongLinesAreSplitInto511BytePieces) {
    // The # and 510 letters fill one piece exactly, so "7 seven" starts the next piece and is read
    // as an entry. A longer piece would swallow the 7 into the comment.
    std::string comment_then_entry = "#" + std::string(510, 'c') + "7 seven\n";
    // Two characters and 509 letters again make 511, so the name is kept whole and "# rest"
    // becomes a comment line of its own.
    std::string entry_then_comment = "8 " + std::string(509, 'e') + "# rest\n";
    KESTOVA_STEPS(r, {{"rt_protos", comment_then_entry + entry_then_comment + "9 nine\n"}}, {
        to_name(rtnl_rtprot_n2a, 7, "seven"),
        to_name(rtnl_rtprot_n2a, 8, std::string(509, 'e')),
        to_name(rtnl_rtprot_n2a, 9, "nine"),
    });
    EXPECT_EQ(r.child.err, "");

    // The first piece holds the two blanks, the # and 508 letters. The 92 letters left over no
    // longer follow a #, so they are a malformed line and end the reading before "30 thirty".
    std::string long_comment = "  #" + std::string(600, 'x') + "\n";
    KESTOVA_STEPS(r2, {{"rt_protos", long_comment + "30 thirty\n"}}, {
        to_name(rtnl_rtprot_n2a, 30, "buf:30"),
    });
    EXPECT_EQ(r2.child.err, "Database " KESTOVA_CONFDIR "/rt_protos is corrupted at " +
                                std::string(600 - 508, 'x') + "\n\n");
}

// The failed first attempt settles the matter for the process: a file created afterwards is not
// looked at, and the built-in names go on answering.
TEST(IndexedTables, MissingFileIsNotTriedAgain) {
    KESTOVA_STEPS(r, {}, {
        to_number(rtnl_rtprot_a2n, "five", "-1"),
        replace_step("rt_protos", "5 five\n"),
        to_number(rtnl_rtprot_a2n, "five", "-1"),
        to_name(rtnl_rtprot_n2a, 5, "buf:5"),
        to_name(rtnl_rtprot_n2a, 2, "kernel"),
    });
}

// Asking for the unnamed 6 loads the file, so "five" must then come from memory with the file
// removed. The replacement would name 6, and a second reading would show it.
TEST(IndexedTables, ReadFileIsNotReadAgain) {
    KESTOVA_STEPS(r, {{"rt_protos", "5 five\n"}}, {
        to_name(rtnl_rtprot_n2a, 6, "buf:6"),
        remove_step("rt_protos"),
        to_name(rtnl_rtprot_n2a, 5, "five"),
        replace_step("rt_protos", "6 six\n"),
        to_name(rtnl_rtprot_n2a, 6, "buf:6"),
        to_number(rtnl_rtprot_a2n, "six", "-1"),
        to_number(rtnl_rtprot_a2n, "five", "5"),
    });
}

// An unreadable path (here a directory) is no file.
TEST(IndexedTables, UnreadableFileIsSilent) {
    // On Linux a directory can be opened for reading and only the read itself fails, so this takes
    // a different route from a missing file. The function runs in the child process, and its
    // printed line comes back in child.out.
    KESTOVA_SCENARIO(r, {{"README", "\n"}}, [] {
        mkdir(conf_path("rt_protos").c_str(), 0755);
        printf("%s\n", n2a(rtnl_rtprot_n2a, 5).c_str());
    });
    EXPECT_EQ(r.child.out, "buf:5\n");
    EXPECT_EQ(r.child.err, "");
}

}  // namespace
