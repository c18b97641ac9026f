// SPDX-License-Identifier: MIT
// Copyright the kestova developers
// The kestova command, run as a user runs it: output and exit status for a
// few real inputs per subcommand.
#include "child.h"
#include "ci.h"
#include "emulation.h"
#include "scenario.h"

#include <kestova.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <algorithm>
#include <functional>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <regex>
#include <span>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using kestova_test::child_result;

// Runs the kestova command in child processes and compares exit status, standard output and
// standard error with the expected texts. A test hands its words to kestova(), which reaches
// exec_kestova in a child and brings back a child_result; kestova_plumbed and start_kestova do the
// same with altered descriptors or live pipes, and the scenario runs use a second build that reads
// its name files elsewhere. JSON output is judged by jq filters through json_holds. Every run
// starts with HZ, PROC_NET_PSCHED and PROC_ROOT unset, so a test that needs one passes it in env.
struct env_setting {
    const char *name;
    const char *value;  // null: unset
};

// Sets the environment (the variables that the library reads are unset
// unless env sets them) and replaces the process by kestova with args:
// the built command, or the test build's (whose library reads the files
// of the scenarios, KESTOVA_TEST_CONFDIR).
[[noreturn]] void exec_kestova(std::vector<std::string> args, const std::vector<env_setting> &env,
                               const char *tool = KESTOVA_TOOL) {
    // Clearing comes before the settings of env: the other way round, a test's own HZ would be
    // removed again. Without it, a variable set in the developer's shell would change the clock
    // rate that the expected texts are written for. As this runs in the child, the test process
    // keeps its environment.
    for (const char *v : {"HZ", "PROC_NET_PSCHED", "PROC_ROOT"}) unsetenv(v);
    for (const auto &e : env) {
        if (e.value)
            setenv(e.name, e.value, 1);
        else
            unsetenv(e.name);
    }
    // argv holds pointers into the strings of args, so args is taken by value and left alone once
    // its pointers are stored. Adding to it or changing a word after the loop could leave argv
    // pointing at freed memory.
    std::vector<char *> argv{const_cast<char *>(tool)};
    for (auto &a : args) argv.push_back(a.data());
    // exec finds the end of the list by this null pointer, not by a count.
    argv.push_back(nullptr);
    kestova_test::exec_target(tool, argv.data());
    // Reached when exec_target comes back, so the command was not started. 127 is the status a
    // shell gives for a command it cannot run, and _exit leaves without running exit handlers or
    // flushing stream buffers that the child copied from the test process.
    _exit(127);
}

// In a scenario: the test build's command, reading the scenario's files.
[[noreturn]] void exec_scenario_kestova(std::vector<std::string> args) {
    // The empty settings still clear the three variables in exec_kestova; what differs from an
    // ordinary run is the program that is started.
    exec_kestova(std::move(args), {}, KESTOVA_TEST_TOOL);
}

// Runs kestova in a child and returns what it wrote and its status.
child_result kestova(const std::vector<std::string> &args, const std::vector<env_setting> &env = {},
                     const std::string &input = {}) {
    // The lambda runs in the child and does not come back, as exec_kestova ends in the command or
    // in _exit. The input is empty by default, so a command that reads standard input without
    // being given any meets its end at once instead of waiting.
    return kestova_test::run_in_child([&] { exec_kestova(args, env); }, input);
}

// The command's words, as the trace of the case that runs them.
std::string command_line(const std::vector<std::string> &args) {
    // The words are joined by blanks without quoting, so {"parse", "u8"} shows as "parse u8 " and
    // a case with no words gives an empty trace. The result is for people to read and is not
    // passed to a shell.
    std::string cmd;
    for (const auto &a : args) cmd += a + " ";
    return cmd;
}

// A run of the command on this input, and all it must give.
struct run_case {
    std::vector<std::string> args;
    std::string input;
    int status;
    // A row that leaves err out still makes a claim: the command must write nothing at all to
    // standard error.
    std::string out, err = {};
};

// Runs each case; its status and both outputs, byte for byte.
void expect_runs(std::span<const run_case> cases) {
    // The checks are EXPECT, not ASSERT, so one wrong row does not keep the later rows from
    // running; the trace tells which row a failure belongs to. A wrong status prints standard
    // error with it, since that usually holds the reason.
    for (const run_case &r : cases) {
        SCOPED_TRACE(command_line(r.args));
        child_result c = kestova(r.args, {}, r.input);
        EXPECT_EQ(c.status, r.status) << c.err;
        EXPECT_EQ(c.out, r.out);
        EXPECT_EQ(c.err, r.err);
    }
}

// A directory of its own for one test, removed afterwards.
class scratch {
public:
    scratch() {
        // mkdtemp writes the final name over the six X in place, so this has to be an array of its
        // own and not a pointer to a literal. The pointer it returns leads into this array, which
        // is why the name is copied to dir_ before the constructor ends.
        char tmpl[] = "/tmp/kestova-tool-XXXXXX";
        const char *made = mkdtemp(tmpl);
        if (made == nullptr) {
            perror("mkdtemp");
            // A constructor cannot use the ASSERT macros, which return from the function, and
            // without a directory the paths built later would point into the root. So the whole
            // program stops here.
            abort();
        }
        dir_ = made;
    }
    ~scratch() {
        // The directory goes with all that a test put in it, subdirectories included. The single
        // quotes suit the name, which is made of the template and letters or digits. A failure is
        // recorded on the test and not thrown, as this is a destructor.
        if (std::system(("rm -rf '" + dir_ + "'").c_str()) != 0) ADD_FAILURE() << "cannot remove " << dir_;
    }
    const std::string &dir() const { return dir_; }
    // The name may lead into a subdirectory, as "rt_protos.d/10.conf" does, but that subdirectory
    // must have been made before. A file of the same name is replaced.
    std::string write(const std::string &name, const std::string &text) const {
        std::string path = dir_ + "/" + name;
        // Binary mode keeps CR, NUL and a missing last newline as the test wrote them. The stream
        // is a temporary that closes at the end of this statement, so the file is complete when
        // its path is returned.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

private:
    std::string dir_;
};

// jq accepts the text as one JSON document and the filter holds; $dir in
// the filter is dir.  Without jq the test skips (fails under CI=true) and
// its other checks still count.
bool json_holds(const std::string &text, const std::string &filter, const std::string &dir = {}) {
    if (std::string(KESTOVA_JQ).empty()) {
        kestova_test::skip_or_fail(
            "jq is missing (Debian: jq; scripts/install-deps installs it): the --json "
            "documents are not checked");
        // True lets the EXPECT_TRUE around the call pass, so the lack of jq shows through
        // skip_or_fail alone and is not reported as a wrong document.
        return true;
    }
    // The document and the filter go through files because both are full of quotes, which would
    // break the shell command below. The directory is removed when the function returns, after jq
    // has ended.
    scratch s;
    std::string doc = s.write("doc.json", text);
    std::string prog = s.write("filter.jq", filter);
    // With -e the exit status of jq follows the last value the filter gives: 0 unless that is
    // false or null. Text that is no JSON gives another status as well, so a broken document
    // counts as a failed check. dir stands between single quotes here and so must not hold one
    // itself.
    std::string cmd = std::string(KESTOVA_JQ) + " -e --arg dir '" + dir + "' -f '" + prog +
                      "' '" + doc + "' >/dev/null";
    return std::system(cmd.c_str()) == 0;
}

// --- usage ------------------------------------------------------------------

TEST(ToolUsage, ErrorsNameTheAcceptedWordsAndExitTwo) {
    // message is compared with the beginning of standard error, so a row may stop in the middle of
    // a long list of accepted words. A row whose message ends in a newline fixes the whole first
    // line.
    struct {
        std::vector<std::string> args;
        const char *message;
    } rows[] = {
        {{}, "kestova: no command given; accepted: route, parse, name, match, grep, check, batch, "
             "hz\n"},
        {{"frobnicate"}, "kestova: unknown command \"frobnicate\"; accepted: route, parse, "
                         "name, match, grep, check, batch, hz\n"},
        {{"--frob"}, "kestova: unknown option \"--frob\" with no command after it; accepted: "
                     "--json, --json-lines, --help, --version, or the options of a command\n"},
        // Before the command, its options are read as its own.
        {{"--frob", "parse", "u8", "1"}, "kestova: unknown option \"--frob\"; accepted: --json, "
                                         "--json-lines, --help, --base, --family"},
        {{"--family", "6", "match"}, "kestova: no prefix given\n"},
        {{"--dir"}, "kestova: option --dir needs a value\n"},
        // match and grep: an option they do not know, wherever it stands.
        {{"match", "-vx", "10/8"}, "kestova: unknown option \"-x\"; accepted: --json, "},
        {{"match", "10/8", "10.0.0.1", "--frob"}, "kestova: unknown option \"--frob\"; "},
        {{"grep", "-z", "10/8"}, "kestova: unknown option \"-z\"; accepted: --json, "},
        {{"grep"}, "kestova: no pattern given\n"},
        {{"grep", "-f"}, "kestova: option -f needs a value\n"},
        {{"grep", "-f", "-"}, "kestova: standard input cannot give both the patterns"},
        {{"match", "-f", "-"}, "kestova: standard input cannot give both the prefixes"},
        {{"match", "-f", "-", "10.0.0.1", "-"}, "kestova: standard input cannot give both"},
        {{"parse"}, "kestova: no kind given; accepted: integer, unsigned, u64, u32, u16, u8, "},
        {{"parse", "u9", "1"}, "kestova: unknown kind \"u9\"; accepted: integer, unsigned, "},
        {{"parse", "u8"}, "kestova: no words to read\n"},
        {{"parse", "--frob", "u8", "1"},
         "kestova: unknown option \"--frob\"; accepted: --json, --json-lines, --help, --base, "
         "--family, --len, --dir, --line-buffered (\"--\" ends the options)\n"},
        {{"check", "--lust"}, "kestova: unknown option \"--lust\"; accepted: --json, "
                              "--json-lines, --help, --dir, --vendor-dir, --list (\"--\" ends "
                              "the options)\n"},
        {{"parse", "--base=ten", "u8", "1"},
         "kestova: option --base takes a whole number, not \"ten\"\n"},
        {{"parse", "--len", "-1", "hex", "1"},
         "kestova: option --len takes a number 0..65536, not \"-1\"\n"},
        {{"parse", "u8", "1", "--base"}, "kestova: option --base needs a value\n"},
        // A base the readers refuse is a fault of the command line.
        {{"parse", "--base", "99", "u8", "1"},
         "kestova: option --base takes 0 or a number 2..36, not \"99\"\n"},
        {{"parse", "--base", "1", "u8", "1"},
         "kestova: option --base takes 0 or a number 2..36, not \"1\"\n"},
        {{"parse", "--base=-2", "jiffies", "1"},
         "kestova: option --base takes 0 or a number 2..36, not \"-2\"\n"},
        {{"match", "10.0.0.0/8", "-f"}, "kestova: option -f needs a value\n"},

        {{"parse", "--family", "inet", "u8", "1"},
         "kestova: option --family does not apply to kind u8\n"},
        {{"name"}, "kestova: no kind given; accepted: "},
        {{"route"}, "kestova: no words to read\n"},
        {{"match"}, "kestova: no prefix given\n"},
        {{"route", "--family", "ip4", "1.2.3.4"},
         "kestova: unknown family \"ip4\"; accepted: unspec, inet, ipv4, 4, inet6, ipv6, 6, "
         "dnet, decnet\n"},
        {{"check", "extra"}, "kestova: takes no words, not \"extra\"; the directory is given "
                             "with --dir\n"},
        {{"batch", "a", "b"}, "kestova: one input at most, not 2\n"},
        {{"hz", "now"}, "kestova: takes no words, not \"now\"\n"},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(command_line(r.args));
        child_result c = kestova(r.args);
        EXPECT_EQ(c.status, 2);
        EXPECT_EQ(c.out, "");
        // rfind with position 0 can find the text at index 0 and nowhere else, so the result 0
        // means "starts with". The same form is used for prefixes further down.
        EXPECT_EQ(c.err.rfind(r.message, 0), 0u) << c.err;
        // Below the error a hint points to the help. Its exact command differs from row to row, so
        // just the common beginning is looked for.
        EXPECT_NE(c.err.find("Try \"kestova"), std::string::npos) << c.err;
        // With --json, one document says the same on standard output.
        std::vector<std::string> args{"--json"};
        // The option goes in front of the row's words, so it also works for the rows that have no
        // command or an unknown one: the error must come as JSON even when no command was
        // recognized.
        args.insert(args.end(), r.args.begin(), r.args.end());
        child_result j = kestova(args);
        EXPECT_EQ(j.status, 2);
        // The JSON text carries neither the "kestova: " in front, which is 9 characters long, nor
        // the newline: from "kestova: no prefix given\n" remains "no prefix given". Rows without a
        // newline stay as they are after the cut.
        std::string text = std::string(r.message).substr(9);  // after "kestova: "
        if (text.back() == '\n') text.pop_back();
        // The third argument of json_holds is just a string for the filter. Here $dir carries the
        // expected message, which spares quoting it inside the jq program.
        EXPECT_TRUE(json_holds(j.out, ".ok == false and .error.code == \"usage\" and "
                                      "(.error.text | startswith($dir))",
                               text))
            << j.out;
    }
}

TEST(ToolUsage, HelpEverywhere) {
    // The empty string stands for the command with no subcommand, whose usage line goes straight
    // on after "kestova ". parse is asked with -h and the others with --help, so both spellings
    // are covered.
    for (std::string command : {"", "route", "parse", "name", "match", "check", "batch", "hz"}) {
        SCOPED_TRACE(command);
        std::vector<std::string> args;
        if (!command.empty()) args.push_back(command);
        args.push_back(command == "parse" ? "-h" : "--help");
        child_result c = kestova(args);
        EXPECT_EQ(c.status, 0);
        EXPECT_EQ(c.err, "");
        std::string usage = "usage: kestova " + (command.empty() ? "" : command + " ");
        EXPECT_EQ(c.out.rfind(usage, 0), 0u) << c.out;
        EXPECT_NE(c.out.find("Exit status: 0"), std::string::npos);
    }
    child_result v = kestova({"--version"});
    EXPECT_EQ(v.status, 0);
    // Just the leading "kestova 0." is fixed, so the test holds for any release below 1 and has to
    // be changed when the major number moves.
    EXPECT_EQ(v.out.rfind("kestova 0.", 0), 0u) << v.out;
    child_result jv = kestova({"--version", "--json"});
    EXPECT_EQ(jv.status, 0);
    // The plain output without its newline goes in as $dir and is compared with the JSON version
    // put after "kestova ". So the two forms are held against each other and no version number is
    // written down here.
    EXPECT_TRUE(json_holds(jv.out, ".ok and .command == \"version\" and "
                                   "(\"kestova \" + .version) == $dir",
                           v.out.substr(0, v.out.size() - 1)))
        << jv.out;
    for (const char *command : {"route", "parse", "name", "match", "check", "batch", "hz"}) {
        SCOPED_TRACE(command);
        child_result h = kestova({command, "--help", "--json"});
        // $dir carries the name of the command, which has to appear both as .command and in the
        // first line of the help text.
        EXPECT_TRUE(json_holds(h.out, ".ok and .command == $dir and (.help | startswith("
                                      "\"usage: kestova \" + $dir))",
                               command))
            << h.out;
    }
}

// --- parse: integers ----------------------------------------------------------

TEST(ToolParse, IntegerWidthsEachWordOnItsOwn) {
    // One bad word among good ones: the good ones are still read and
    // shown, the bad one gets one line naming it, the kind and the reason.
    child_result c = kestova({"parse", "u8", "255", "256", "0x10", "-1", " 7"});
    // One refused word is enough for status 1, although the three good ones are printed.
    EXPECT_EQ(c.status, 1);
    // Results start two blanks after the widest quoted word. "0x10" takes 6 characters with its
    // quotes, so the column begins at offset 8 and "255" with its 5 is followed by three blanks. A
    // refused word counts for the width too, though it has no line here.
    EXPECT_EQ(c.out, "\"255\"   255 (0xff)\n"
                     "\"0x10\"  16 (0x10)\n"
                     "\" 7\"    7 (0x7)\n");
    // The number is read in 32 bits before the u8 limit is applied: -1 wraps to 4294967295, and
    // this is the value the refusal names. The part in parentheses explains where such a number
    // came from.
    EXPECT_EQ(c.err,
              "kestova: u8: \"256\" refused: 256 is above the maximum 255\n"
              "kestova: u8: \"-1\" refused: 4294967295 is above the maximum 255 (the \"-\" "
              "wraps the value around)\n");

    // Each row must give status 0 and nothing on standard error. A word past the 32-bit limits is
    // accepted for integer and u32 and stands for the nearest limit, with a note: 2147483648 gives
    // 2147483647. The u64 word is 2^64 - 2; one more has all bits set and is refused, as a row of
    // the remark table shows.
    struct {
        std::vector<std::string> args;
        const char *out;
    } good[] = {
        {{"parse", "integer", "2147483648", "-2147483649"},
         "\"2147483648\"   2147483647\n"
         "               note: beyond the width's limit: stands for the limit 2147483647\n"
         "\"-2147483649\"  -2147483648\n"
         "               note: beyond the width's limit: stands for the limit -2147483648\n"},
        {{"parse", "u32", "-1", "99999999999"},
         "\"-1\"           4294967295 (0xffffffff)\n"
         "               note: the \"-\" wraps the value around: read as 4294967295 (0xffffffff)\n"
         "\"99999999999\"  4294967295 (0xffffffff)\n"
         "               note: beyond the width's limit: stands for the limit 4294967295 "
         "(0xffffffff)\n"},
        {{"parse", "unsigned", "010", "07"},
         "\"010\"  8 (0x8)\n"
         "       note: the leading 0 makes it octal: read as 8 (0x8)\n"
         "\"07\"   7 (0x7)\n"},
        {{"parse", "u64", "18446744073709551614"},
         "\"18446744073709551614\"  18446744073709551614 (0xfffffffffffffffe)\n"},
        {{"parse", "--base", "16", "u16", "ff", "0xff"}, "\"ff\"    255 (0xff)\n\"0xff\"  255 (0xff)\n"},
        {{"parse", "s16", "--", "-32768"}, "\"-32768\"  -32768\n"},
        {{"parse", "s8", "-128", "127"}, "\"-128\"  -128\n\"127\"   127\n"},
    };
    for (const auto &r : good) {
        SCOPED_TRACE(r.args[1]);
        child_result g = kestova(r.args);
        EXPECT_EQ(g.status, 0) << g.err;
        EXPECT_EQ(g.out, r.out);
        EXPECT_EQ(g.err, "");
    }
}

TEST(ToolParse, WordsThatLookLikeOptions) {
    // "-5" is a word; "--json" after "--" is a word too.
    child_result c = kestova({"parse", "s8", "-5", "--", "--json"});
    // Status 1 comes from "--json", which was read as a number and refused. Had it been taken as
    // the option, the output would be a JSON document.
    EXPECT_EQ(c.status, 1);
    EXPECT_EQ(c.out, "\"-5\"      -5\n");
    // The message quotes "-json" with one dash less than the word: the first "-" is taken as the
    // sign, and the digits are missed right after it.
    EXPECT_EQ(c.err, "kestova: s8: \"--json\" refused: no number at \"-json\" (digits of base 0: "
                     "decimal, 0x hex, leading 0 octal expected)\n");
}

TEST(ToolParse, QuotesOddBytes) {
    child_result c = kestova({"parse", "u8", "1\t\"\\\x01"});
    EXPECT_EQ(c.status, 1);
    // The word is five bytes: the digit, a tab, a double quote, a backslash and the control byte
    // 01. In the message the last four appear as escapes, so one refusal stays on one line and a
    // control byte does not reach the terminal. The backslashes here are doubled once more for
    // C++.
    EXPECT_EQ(c.err, "kestova: u8: \"1\\t\\\"\\\\\\x01\" refused: text after the number: "
                     "\"\\t\\\"\\\\\\x01\"\n");
}

TEST(ToolParse, Json) {
    child_result c = kestova({"--json", "parse", "u8", "255", "x\xff"});
    EXPECT_EQ(c.status, 1);
    // The second word ends in the byte ff, which is not valid UTF-8 and cannot stand in a JSON
    // string, so it comes out as the replacement character U+FFFD. Base 0 means that the form of
    // the word decides: 0x for hex, a leading 0 for octal.
    EXPECT_TRUE(json_holds(c.out, R"(.command == "parse" and .kind == "u8" and .base == 0
        and .ok == false and (.words | length) == 2
        and .words[0] == {"word": "255", "ok": true, "value": 255, "notes": []}
        and .words[1].word == "x\ufffd" and .words[1].ok == false
        and .words[1].error.code == "no_number")"))
        << c.out;
    // The option after the command works as well, and all good gives 0;
    // 64-bit values come as numbers and as decimal strings.
    child_result d = kestova({"parse", "u64", "--json", "18446744073709551614"});
    EXPECT_EQ(d.status, 0);
    // The digits are searched in the raw text because jq may hold numbers as doubles, and a double
    // cannot tell 18446744073709551614 from 18446744073709551616. The string field is there for
    // readers with the same limit.
    EXPECT_NE(d.out.find("\"value\":18446744073709551614,"
                         "\"value_string\":\"18446744073709551614\""),
              std::string::npos)
        << d.out;
}

// --- notes and reasons: what the library's reading says about a word ----------

// One word per row, the code the reading gives it (a note on an accepted
// word, the reason of a refusal) and a piece of the text people see.
struct remark_case {
    std::vector<std::string> args;  // the command line; the word is the last
    const char *code;
    bool refused;
    const char *text;
    // Null leaves HZ unset, which suits the words that do not depend on a clock rate. A row with a
    // time unit sets it, as the machine's own rate would change the numbers.
    const char *hz = nullptr;  // "HZ" for the run
};

const remark_case remark_cases[] = {
    // integers
    {{"parse", "unsigned", "4294967296"}, "saturated", false, "stands for the limit 4294967295"},
    {{"parse", "integer", "-2147483649"}, "saturated", false, "limit -2147483648"},
    {{"parse", "u32", "-1"}, "sign_wrapped", false, "read as 4294967295"},
    {{"parse", "integer", "010"}, "octal", false, "octal: read as 8"},
    {{"parse", "u16", "70000"}, "above", true, "70000 is above the maximum 65535"},
    {{"parse", "s8", "-200"}, "below", true, "-200 is below the minimum -128"},
    {{"parse", "u64", "18446744073709551615"}, "all_ones", true, "all 64 bits set"},
    {{"parse", "u8", ""}, "empty", true, "the word is empty"},
    {{"parse", "u8", "12x"}, "text_after", true, "text after the number: \"x\""},
    {{"parse", "--base", "10", "u8", "0x1"}, "text_after", true, "\"x1\""},
    // time values
    {{"parse", "jiffies", "-1"}, "sign_wrapped", false, "read as 4294967295 ticks"},
    {{"parse", "jiffies", "1xyz"}, "unit_unknown", true, "\"xyz\"; the units are s, sec, secs"},
    {{"parse", "jiffies", "1s"}, "rate_not_positive", true, "the clock rate is -5, not positive",
     "-5"},
    {{"parse", "jiffies", "50000000s"}, "ticks_above", true, "more ticks than 4294967295", "100"},
    {{"parse", "jiffies", "-1.5s"}, "negative_time", true, "a negative time", "100"},
    {{"parse", "jiffies", "s"}, "no_number", true, "no number"},
    // exactly 7 and 51 ticks, just above them in double precision
    {{"parse", "jiffies", "0.07s"}, "rounded_up", false,
     "note: 7.000000000000001 ticks in double precision, rounded up to 8\n", "100"},
    {{"parse", "jiffies", "3000ms"}, "rounded_up", false,
     "note: 51.00000000000001 ticks in double precision, rounded up to 52\n", "17"},
    {{"parse", "jiffies", "0.0007e2s"}, "rounded_up", false, "rounded up to 8\n", "100"},
    // not 0.07 in decimal, but the same double
    {{"parse", "jiffies", "0.070000000000000001s"}, "rounded_up", false, "rounded up to 8\n", "100"},
    // addresses and prefixes
    {{"parse", "addr", "010.1.1.1"}, "octal", false, "part 1 has a leading 0 and is read in octal"},
    {{"parse", "addr", "10.0x10.1.1"}, "hex", false, "part 2 has \"0x\" and is read in hex"},
    {{"parse", "addr", "10.1"}, "short_form", false, "inet_aton places the last part in the low "
                                                     "bytes (10.0.0.1)"},
    {{"parse", "addr", "any"}, "keyword", false, "\"any\" stands for the all-zero address"},
    {{"route", "default"}, "keyword", false, "which has no printed form (\"???\")"},
    {{"parse", "prefix", "10.1.2.3/16"}, "host_bits", false, "the network is 10.1.0.0/16"},
    {{"route", "10.1.2.3/16"}, "host_bits", false, "the network is 10.1.0.0/16"},
    {{"parse", "prefix", "2001:db8::1/32"}, "host_bits", false, "the network is 2001:db8::/32"},
    {{"parse", "prefix", "10.0.0.0/010"}, "octal", false, "the length has a leading 0"},
    {{"parse", "prefix", "2001:db8::/129"}, "length_above", true, "129 is above the family's "
                                                                  "maximum 128"},
    {{"route", "10.1.0.0/33"}, "length_above", true, "33 is above the family's maximum 32"},
    {{"parse", "prefix", "10.0.0.0/-1"}, "length_above", true,
     "4294967295 is above the family's maximum 32 (the \"-\" wraps the value around)"},
    {{"parse", "prefix", "10.0.0.0/255.0.255.0"}, "netmask_gap", true,
     "netmask 255.0.255.0 is not one run of ones"},
    {{"parse", "prefix", "10.0.0.0/x"}, "bad_length", true, "neither a length nor an IPv4 netmask"},
    {{"parse", "addr", "1.2.3.256"}, "part_above_255", true, "part 4 is 256, above 255"},
    {{"parse", "addr", "1.2.3.4.5"}, "too_many_parts", true, "more than four parts"},
    {{"parse", "addr", "bogus"}, "not_ipv4", true, "not an IPv4 address"},
    {{"parse", "addr", "2001:db8::g"}, "not_ipv6", true, "not an IPv6 address"},
    {{"parse", "--family", "inet", "addr", "::1"}, "other_family", true, "family inet6"},
    {{"parse", "--family", "dnet", "addr", "default"}, "keyword_family", true, "no DECnet address"},
    {{"parse", "--family", "dnet", "addr", "64.1"}, "not_decnet", true, "area 0..63"},
    {{"parse", "dnet", "1.2 junk"}, "text_ignored", false,
     "the text \" junk\" after the node is ignored"},
    {{"parse", "ipx", "1.0011223344abXYZ"}, "text_ignored", false,
     "the text \"XYZ\" after the node's sixth byte is ignored"},
    {{"parse", "ipx", "1.00:11:22:33:44:ab::"}, "text_ignored", false, "the text \":\" after"},
    {{"route", "bogus", "10.0.0.0/8"}, "second_prefix", true, "\"bogus\" is the prefix"},
    {{"route", "10.0.0.0/8", "table"}, "no_value", true, "\"table\" needs a value"},
    // link-layer addresses and hex strings
    {{"parse", "lladdr", "00-11-22-33-44-55"}, "text_ignored", false,
     "the text \"-11-22-33-44-55\" after component 1 is ignored"},
    {{"parse", "--len", "2", "lladdr", "00:11:22"}, "cut", false, "room for 2 bytes"},
    {{"parse", "lladdr", "00:zz:21"}, "no_number", true, "component 2: no number at \"zz\""},
    {{"parse", "lladdr", "00:100"}, "above", true, "component 2: 256 is above the maximum 255"},
    {{"parse", "--len", "3", "lladdr", "1.2.3.4"}, "no_room", true, "room for 3 bytes, 4 needed"},
    {{"parse", "--len", "2", "hex", "00:ff:10"}, "cut", false, "3 components, room for 2 bytes"},
    {{"parse", "hex", "00:0g"}, "not_hex", true, "byte 5 of component 2 is no hex digit"},
    {{"parse", "hex", "00:100"}, "part_above_255", true, "component 2 is above ff (255)"},
    // name tables
    {{"parse", "dsfield", "10"}, "hex_number", false, "\"10\" is 16"},
    {{"parse", "rttable", "-1"}, "sign_wrapped", false, "read as 4294967295"},
    {{"parse", "rtprot", "010"}, "octal", false, "read as 8"},
    {{"name", "rtprot", "300"}, "unnamed", false, "300 is past the table's numbers 0..255"},
    {{"name", "dsfield", "-1"}, "unnamed", false, "-1 is past the table's numbers 0..255"},
    {{"parse", "rtprot", "bogus"}, "no_name", true, KESTOVA_CONFDIR "/rt_protos"},
    {{"parse", "ipproto", "nosuch"}, "no_name", true, "neither a name of the table nor a decimal"},
    {{"name", "realm", "zero"}, "no_number", true, "no number at \"zero\""},
};

// Runs each row twice, as text and with --json, so the words shown to people and the code meant
// for programs are checked for the same reading of the word.
TEST(ToolRemarks, EachWordGetsItsNoteOrReason) {
    for (const auto &c : remark_cases) {
        SCOPED_TRACE(command_line(c.args));
        std::vector<env_setting> env;
        if (c.hz) env.push_back({"HZ", c.hz});
        child_result t = kestova(c.args, env);
        // A note does not make a run fail: the word was accepted, and the status stays 0. A
        // refusal of the last word gives 1.
        EXPECT_EQ(t.status, c.refused ? 1 : 0) << t.err;
        // A note stands under the result; a reason on the refusal line.
        const std::string &where = c.refused ? t.err : t.out;
        EXPECT_NE(where.find(c.refused ? "refused: " : "note: "), std::string::npos) << where;
        EXPECT_NE(where.find(c.text), std::string::npos) << where;
        std::vector<std::string> args{"--json"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        child_result j = kestova(args, env);
        // The tested word is the last one; the route rows may have others before it. An accepted
        // word can carry several notes, so the code is looked for among them. The comparison with
        // null matters because index gives 0 when the first note is the one.
        const std::string filter =
            std::string(".words | last | ") +
            (c.refused ? ".ok == false and .error.code == \"" + std::string(c.code) + "\""
                       : ".ok and (.notes | map(.code) | index(\"" + std::string(c.code) +
                             "\")) != null");
        EXPECT_TRUE(json_holds(j.out, filter)) << j.out;
    }
}

// A word the reader takes as it looks gets no remark.
TEST(ToolRemarks, PlainWordsHaveNone) {
    // 0.29 times 100 gives 28.999999999999996, which rounds up to 29, the number the word spells,
    // so there is nothing to remark. "0.071s" is 7.1 ticks as written, and its rounding up to 8 is
    // no surprise of the double arithmetic either.
    const std::vector<std::string> plain[] = {
        {"parse", "u8", "7"},          {"parse", "integer", "-7"},  {"parse", "u32", "0x10"},
        {"parse", "addr", "10.1.2.3"}, {"parse", "addr", "::1"},    {"parse", "prefix", "10.1.0.0/16"},
        {"parse", "hex", "00:ff"},     {"parse", "lladdr", "00:11"}, {"parse", "rtprot", "kernel"},
        {"parse", "dsfield", "0x10"},  {"name", "rtprot", "11"},    {"parse", "jiffies", "0"},
        {"parse", "dnet", "1.2"},      {"parse", "ipx", "1.00:11:22:33:44:ab:"},
        {"parse", "ipx", "12"},
        // Whole in double precision too, or not whole at all.
        {"parse", "jiffies", "70ms"},  {"parse", "jiffies", "0.29s"}, {"parse", "jiffies", "7.0"},
        {"parse", "jiffies", "0.071s"}, {"parse", "--base", "16", "jiffies", "1as"},
        // Just above 7 in double precision too, but the double after 0.07's.
        {"parse", "jiffies", "0.07000000000000002s"},
    };
    for (const auto &args : plain) {
        SCOPED_TRACE(args.back());
        // The rate 100 is set for all rows because the time words were chosen for it; the rows of
        // other kinds do not use it.
        child_result c = kestova(args, {{"HZ", "100"}});
        EXPECT_EQ(c.status, 0) << c.err;
        EXPECT_EQ(c.out.find("note:"), std::string::npos) << c.out;
    }
}

// --- parse: the other readers ---------------------------------------------------

TEST(ToolParse, AddressesAndPrefixes) {
    struct {
        std::vector<std::string> args;
        int status;
        const char *out;
    } rows[] = {
        {{"parse", "prefix", "10.1.0.0/16", "10.0.0.0/255.255", "2001:db8::/128", "default"}, 0,
         "\"10.1.0.0/16\"       prints as 10.1.0.0\n"
         "                    family 2 (inet), bit_len 16 (PREFIX_LEN_GIVEN)\n"
         "                    4 bytes: 0a:01:00:00\n"
         "                    network 10.1.0.0/16, netmask 255.255.0.0, broadcast 10.1.255.255\n"
         "                    wildcard 0.0.255.255\n"
         "                    65536 addresses, 65534 hosts 10.1.0.1 to 10.1.255.254\n"
         "                    type Private-Use (10.0.0.0/8, RFC 1918)\n"
         "\"10.0.0.0/255.255\"  prints as 10.0.0.0\n"
         "                    family 2 (inet), bit_len 16 (PREFIX_LEN_GIVEN)\n"
         "                    4 bytes: 0a:00:00:00\n"
         "                    network 10.0.0.0/16, netmask 255.255.0.0, broadcast 10.0.255.255\n"
         "                    wildcard 0.0.255.255\n"
         "                    65536 addresses, 65534 hosts 10.0.0.1 to 10.0.255.254\n"
         "                    type Private-Use (10.0.0.0/8, RFC 1918)\n"
         "\"2001:db8::/128\"    prints as 2001:db8::\n"
         "                    family 10 (inet6), bit_len 128 (PREFIX_LEN_GIVEN)\n"
         "                    16 bytes: 20:01:0d:b8:00:00:00:00:00:00:00:00:00:00:00:00\n"
         "                    network 2001:db8::/128\n"
         "                    expanded 2001:0db8:0000:0000:0000:0000:0000:0000\n"
         "                    first 2001:db8::\n"
         "                    last 2001:db8::\n"
         "                    1 address\n"
         "                    type Documentation (2001:db8::/32, RFC 3849)\n"
         "\"default\"           prints as ???\n"
         "                    family 0 (unspec), bit_len 0\n"
         "                    0 bytes\n"
         "                    note: \"default\" stands for the all-zero address of the family "
         "asked for (unspec: family 0), which has no printed form (\"???\")\n"},
        {{"parse", "addr", "0x7f.1", "10.0.0.0/8"}, 1,
         "\"0x7f.1\"      prints as 127.1.0.0\n"
         "              family 2 (inet), bit_len -1\n"
         "              4 bytes: 7f:01:00:00\n"
         "              note: part 1 has \"0x\" and is read in hex\n"
         "              note: 2 parts of four: the missing bytes are zeros at the end; inet_aton "
         "places the last part in the low bytes (127.0.0.1)\n"},
        {{"parse", "--family", "dnet", "addr", "1.2"}, 0,
         "\"1.2\"  prints as 1.2\n"
         "       family 12 (dnet), bit_len -1\n"
         "       2 bytes: 02:04\n"},
        {{"parse", "addr32", "1.2.3.4", "::1"}, 1,
         "\"1.2.3.4\"  prints as 1.2.3.4, bytes 01:02:03:04, value 16909060 (0x1020304)\n"},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.args.back());
        child_result c = kestova(r.args);
        // Standard error is not compared here; it is printed with a wrong status, where it tells
        // which word was refused.
        EXPECT_EQ(c.status, r.status) << c.err;
        EXPECT_EQ(c.out, r.out);
    }
}

// The facts of a prefix: network, netmask, broadcast, hosts and size, by
// the length (a /31 has two hosts and no broadcast, a /32 one host).
TEST(ToolParse, PrefixFacts) {
    struct {
        const char *word;
        const char *facts;
    } rows[] = {
        {"192.168.1.77/26", "network 192.168.1.64/26, netmask 255.255.255.192, "
                            "broadcast 192.168.1.127\nwildcard 0.0.0.63\n"
                            "64 addresses, 62 hosts 192.168.1.65 to 192.168.1.126\n"
                            "type Private-Use (192.168.0.0/16, RFC 1918)\n"},
        {"100.64.0.0/10", "network 100.64.0.0/10, netmask 255.192.0.0, "
                          "broadcast 100.127.255.255\nwildcard 0.63.255.255\n"
                          "4194304 addresses, 4194302 hosts 100.64.0.1 to 100.127.255.254\n"
                          "type Shared Address Space (100.64.0.0/10, RFC 6598)\n"},
        // The smallest block that holds the whole prefix; none for a wider one.
        {"100.0.0.0/8", "network 100.0.0.0/8, netmask 255.0.0.0, "
                        "broadcast 100.255.255.255\nwildcard 0.255.255.255\n"
                        "16777216 addresses, 16777214 hosts 100.0.0.1 to 100.255.255.254\n"
                        "type none: no special-purpose block holds the whole prefix\n"},
        {"192.0.0.9", "network 192.0.0.9/32, netmask 255.255.255.255, "
                      "no broadcast\nwildcard 0.0.0.0\n1 address, one host 192.0.0.9\n"
                      "type Port Control Protocol Anycast (192.0.0.9/32, RFC 7723)\n"},
        {"10.0.0.1/31", "network 10.0.0.0/31, netmask 255.255.255.254, "
                        "no broadcast\nwildcard 0.0.0.1\n"
                        "2 addresses, 2 hosts 10.0.0.0 to 10.0.0.1\n"
                        "type Private-Use (10.0.0.0/8, RFC 1918)\n"},
        {"0.0.0.0/0", "network 0.0.0.0/0, netmask 0.0.0.0, broadcast "
                      "255.255.255.255\nwildcard 255.255.255.255\n"
                      "4294967296 addresses, 4294967294 hosts 0.0.0.1 to 255.255.255.254\n"
                      "type none: no special-purpose block holds the whole prefix\n"},
        {"239.1.2.0/24", "network 239.1.2.0/24, netmask 255.255.255.0, "
                         "broadcast 239.1.2.255\nwildcard 0.0.0.255\n"
                         "256 addresses, 254 hosts 239.1.2.1 to 239.1.2.254\n"
                         "type Multicast: Administratively Scoped Block (239.0.0.0/8, RFC 2365)\n"},
        {"10.0.0.0/255.255.255.0", "network 10.0.0.0/24, netmask 255.255.255.0, broadcast "
                                   "10.0.0.255\nwildcard 0.0.0.255\n256 addresses, 254 hosts "
                                   "10.0.0.1 to 10.0.0.254\ntype Private-Use (10.0.0.0/8, RFC 1918)\n"},
        {"2001:db8::1/64", "network 2001:db8::/64\n"
                           "expanded 2001:0db8:0000:0000:0000:0000:0000:0001\n"
                           "first 2001:db8::\nlast 2001:db8::ffff:ffff:ffff:ffff\n"
                           "18446744073709551616 addresses\n"
                           "type Documentation (2001:db8::/32, RFC 3849)\n"},
        {"fe80::/10", "network fe80::/10\nexpanded fe80:0000:0000:0000:0000:0000:0000:0000\n"
                      "first fe80::\nlast febf:ffff:ffff:ffff:ffff:ffff:ffff:ffff\n"
                      "332306998946228968225951765070086144 addresses\n"
                      "type Link-Local Unicast (fe80::/10, RFC 4291)\n"},
        {"fd12:3456::/48", "network fd12:3456::/48\n"
                           "expanded fd12:3456:0000:0000:0000:0000:0000:0000\n"
                           "first fd12:3456::\nlast fd12:3456:0:ffff:ffff:ffff:ffff:ffff\n"
                           "1208925819614629174706176 addresses\n"
                           "type Unique-Local (fc00::/7, RFC 4193)\n"},
        {"::1", "network ::1/128\nexpanded 0000:0000:0000:0000:0000:0000:0000:0001\n"
                "first ::1\nlast ::1\n1 address\ntype Loopback Address (::1/128, RFC 4291)\n"},
        {"::/0", "network ::/0\nexpanded 0000:0000:0000:0000:0000:0000:0000:0000\n"
                 "first ::\nlast ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff\n"
                 "340282366920938463463374607431768211456 addresses\n"
                 "type none: no special-purpose block holds the whole prefix\n"},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.word);
        child_result c = kestova({"parse", "prefix", r.word});
        EXPECT_EQ(c.status, 0) << c.err;
        // The lines after the record's own three, without the indentation.
        std::string facts;
        std::istringstream lines(c.out);
        int n = 0;
        for (std::string line; std::getline(lines, line); ++n)
            if (n >= 3 && line.find("note:") == std::string::npos)
                facts += line.substr(line.find_first_not_of(' ')) + "\n";
        EXPECT_EQ(facts, r.facts) << c.out;
    }
    child_result j = kestova({"parse", "--json", "prefix", "10.0.0.1/31", "2001:db8::/64"});
    // For the /31 broadcast is null and both addresses count as hosts. The IPv6 prefix has 2^64
    // addresses, one more than an unsigned 64-bit number holds, so the count comes as a string and
    // the number field must be missing. The first object is compared whole: a new field would make
    // this fail.
    EXPECT_TRUE(json_holds(j.out, R"(.words[0].prefix == {"network": "10.0.0.0", "length": 31,
        "netmask": "255.255.255.254", "wildcard": "0.0.0.1", "broadcast": null,
        "first_host": "10.0.0.0", "last_host": "10.0.0.1", "hosts": 2, "first": "10.0.0.0",
        "last": "10.0.0.1", "addresses": 2, "addresses_string": "2",
        "type": {"name": "Private-Use", "block": "10.0.0.0/8", "rfc": "RFC 1918"}}
        and .words[1].prefix.addresses_string == "18446744073709551616"
        and .words[1].prefix.last == "2001:db8::ffff:ffff:ffff:ffff"
        and .words[1].prefix.type.rfc == "RFC 3849"
        and (.words[1].prefix | has("addresses") | not))"))
        << j.out;
    child_result none = kestova({"route", "--json", "0.0.0.0/0"});
    // A type of null is the JSON form of "no special-purpose block holds the whole prefix". The
    // hosts are 2^32 less the network and broadcast addresses, 4294967294.
    EXPECT_TRUE(json_holds(none.out, R"(.words[0].prefix.type == null
        and .words[0].prefix.hosts == 4294967294)")) << none.out;
}

TEST(ToolParse, LinkLayerAddressRefusalKeepsTheLibrarysOwnLine) {
    // "10.1" has no colon and is read as an IPv4 address, which is why it gives four bytes,
    // 0a:01:00:00, where the words with colons are read as hex components.
    child_result c =
        kestova({"parse", "lladdr", "00:1b:21:3c:4d:5e", "00:zz:21", "10.1", "1:xx:2"});
    EXPECT_EQ(c.status, 1);
    EXPECT_EQ(c.out, "\"00:1b:21:3c:4d:5e\"  6 bytes: 00:1b:21:3c:4d:5e\n"
                     "\"10.1\"               4 bytes: 0a:01:00:00\n"
                     "                     note: 2 parts of four: the missing bytes are zeros "
                     "at the end; inet_aton places the last part in the low bytes (10.0.0.1)\n");
    // What the library writes, then the refusal with its reason, for each
    // refused word on its own.
    EXPECT_EQ(c.err, "\"zz\" is invalid lladdr.\n"
                     "kestova: lladdr: \"00:zz:21\" refused: component 2: no number at \"zz\" "
                     "(digits of base 16 expected)\n"
                     "\"xx\" is invalid lladdr.\n"
                     "kestova: lladdr: \"1:xx:2\" refused: component 2: no number at \"xx\" "
                     "(digits of base 16 expected)\n");
}

TEST(ToolParse, HexStrings) {
    // The case of the digits does not matter, and an empty component counts as zero: "1::2" gives
    // the three bytes 01, 00 and 02. "fff" is 4095 and does not fit a byte.
    child_result c = kestova({"parse", "hex", "a:B:cD", "1::2", "fff"});
    EXPECT_EQ(c.status, 1);
    EXPECT_EQ(c.out, "\"a:B:cD\"  3 bytes: 0a:0b:cd\n\"1::2\"    3 bytes: 01:00:02\n");
    EXPECT_EQ(c.err, "kestova: hex: \"fff\" refused: component 1 is above ff (255)\n");
    // A length asked for is the exact size of the result. Three components with --len 4 are filled
    // up with a zero byte at the end; a shorter length cuts the word, which gets a note in the
    // remark table.
    child_result fixed = kestova({"parse", "--len", "4", "hex", "a:B:cD"});
    EXPECT_EQ(fixed.out, "\"a:B:cD\"  4 bytes: 0a:0b:cd:00\n");
    // A single digit makes a whole byte, and the count is written in the singular.
    child_result one = kestova({"parse", "hex", "7"});
    EXPECT_EQ(one.out, "\"7\"  1 byte: 07\n");
}

TEST(ToolParse, TimeValuesAtAGivenRate) {
    // The rate is fixed at 100 so that the numbers can be worked out: 1.5 s is 150 ticks, and 70
    // ms is 70 times 100/1000, exactly 7. Standard input and the machine's rate play no part.
    child_result c = kestova({"parse", "jiffies", "5", "1.5s", "0.07s", "70ms", "1j", "5 ms"},
                             {{"HZ", "100"}});
    EXPECT_EQ(c.status, 1);
    // "0.07s" and "70ms" name the same time but give 8 and 7 ticks, since the first product comes
    // out just above 7. "1j" is already in ticks, and the output still says that a unit was given.
    EXPECT_EQ(c.out, "\"5\"      5 ticks (a bare number counts ticks)\n"
                     "\"1.5s\"   150 ticks (a unit was given; clock rate 100)\n"
                     "\"0.07s\"  8 ticks (a unit was given; clock rate 100)\n"
                     "         note: 7.000000000000001 ticks in double precision, rounded up "
                     "to 8\n"
                     "\"70ms\"   7 ticks (a unit was given; clock rate 100)\n"
                     "\"1j\"     1 tick (a unit was given; clock rate 100)\n");
    // All that follows the number is taken as the unit, the blank included, so " ms" is unknown
    // although "ms" is in the list.
    EXPECT_EQ(c.err, "kestova: jiffies: \"5 ms\" refused: unknown unit \" ms\"; the units are s, "
                     "sec, secs, ms, msec, msecs, us, usec, usecs, ns, nsec, nsecs, j, hz, "
                     "jiffies (any case)\n");
}

TEST(ToolParse, DecnetAndIpx) {
    // The address is one 16-bit number, the area in the upper 6 bits and the node in the lower 10,
    // stored with its low byte first. 1.2 is 1024 + 2 = 0x0402 and gives 02:04; 63.1023 has all
    // bits set. 64 needs a seventh bit and is refused.
    child_result d = kestova({"parse", "dnet", "1.2", "63.1023", "64.1"});
    EXPECT_EQ(d.status, 1);
    EXPECT_EQ(d.out, "\"1.2\"      prints as 1.2, area 1, node 2, bytes 02:04\n"
                     "\"63.1023\"  prints as 63.1023, area 63, node 1023, bytes ff:ff\n");
    // The network part is a 32-bit hex number, so "abcd" is filled with zeros in front, and the
    // printed form is in capitals whatever the word used.
    child_result x = kestova({"parse", "ipx", "abcd.00:1b:21:3c:4d:5e"});
    EXPECT_EQ(x.status, 0);
    EXPECT_EQ(x.out, "\"abcd.00:1b:21:3c:4d:5e\"  prints as 0000ABCD.001B213C4D5E, "
                     "net 00:00:ab:cd, node 00:1b:21:3c:4d:5e\n");
}

TEST(ToolParse, NamesAndNumbers) {
    // A number and its name need not lead back to the same word: "ipv4" reads as 2048, which
    // prints as "ip", and "802.1q" prints with a capital Q. Routing tables go past 255, so 0x100
    // is taken as 256, while a number without a name prints as digits, in hex for dsfield.
    struct {
        std::vector<std::string> args;
        const char *out;
    } rows[] = {
        {{"parse", "rtprot", "kernel", "0x10", "5"},
         "\"kernel\"  2 (0x2), prints as \"kernel\"\n"
         "\"0x10\"    16 (0x10), prints as \"dhcp\"\n"
         "\"5\"       5 (0x5), prints as \"5\" (no name)\n"},
        {{"parse", "dsfield", "0x10"}, "\"0x10\"  16 (0x10), prints as \"0x10\" (no name)\n"},
        {{"parse", "scope", "link", "host"},
         "\"link\"  253 (0xfd), prints as \"link\"\n\"host\"  254 (0xfe), prints as \"host\"\n"},
        {{"parse", "realm", "unknown"}, "\"unknown\"  0 (0x0), prints as \"unknown\"\n"},
        {{"parse", "rttable", "main", "0x100"},
         "\"main\"   254 (0xfe), prints as \"main\"\n"
         "\"0x100\"  256 (0x100), prints as \"256\" (no name)\n"},
        {{"parse", "llproto", "ipv4", "802.1q"},
         "\"ipv4\"    2048 (0x800), prints as \"ip\"\n"
         "\"802.1q\"  33024 (0x8100), prints as \"802.1Q\"\n"},
        {{"parse", "ipproto", "17", "tcp"},
         "\"17\"   17 (0x11), prints as \"udp\"\n\"tcp\"  6 (0x6), prints as \"tcp\"\n"},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.args[1]);
        // The names of IP protocols come from the system's protocol database. On a machine without
        // one the row is passed over, and the rest of the table still runs.
        if (r.args[1] == "ipproto" && !kestova_test::have_protocol_database()) continue;
        child_result c = kestova(r.args);
        EXPECT_EQ(c.status, 0) << c.err;
        EXPECT_EQ(c.out, r.out);
    }
    // Every name kind gives the same fields.
    const std::pair<const char *, const char *> named_words[] = {
        {"rttable", "main"}, {"rtprot", "kernel"}, {"scope", "link"}, {"realm", "unknown"},
        {"dsfield", "0x10"}, {"llproto", "ipv4"},  {"ipproto", "tcp"}};
    for (const auto &[kind, word] : named_words) {
        SCOPED_TRACE(kind);
        if (kind == std::string("ipproto") && !kestova_test::have_protocol_database()) continue;
        // Two words are read per kind, one from the table above and the plain number 7, so the
        // fields are compared for words with a name and without. jq's keys come sorted, which
        // makes the order of the fields in the output irrelevant.
        child_result j = kestova({"parse", "--json", kind, word, "7"});
        EXPECT_TRUE(json_holds(j.out, R"(.words | map(keys) | all(. == ["name", "named", "notes",
            "number", "ok", "word"]))"))
            << j.out;
    }
    // The reason names the file, and that it is not there: the test build's
    // command with no files at its directory.
    KESTOVA_SCENARIO(bad, {}, [] { exec_scenario_kestova({"parse", "rtprot", "Kernel", "256"}); });
    // The first argument of the macro names the result, and its child member holds the status and
    // outputs of the run.
    EXPECT_EQ(bad.child.status, 1);
    // Names are compared with their case here, so "Kernel" does not find the built-in "kernel",
    // and 256 is one past the last number of this table. Both refusals name the file that could
    // have supplied the name and say that it is absent.
    EXPECT_EQ(bad.child.err,
              "kestova: rtprot: \"Kernel\" refused: \"Kernel\" is neither a name of the table "
              "nor a number 0..255; the names are the built-in ones and those of \""
              KESTOVA_TEST_CONFDIR "/rt_protos\" (not present)\n"
              "kestova: rtprot: \"256\" refused: \"256\" is neither a name of the table nor a "
              "number 0..255; the names are the built-in ones and those of \""
              KESTOVA_TEST_CONFDIR "/rt_protos\" (not present)\n");
}

// --- standard input -------------------------------------------------------------

TEST(ToolInput, WordsFromStandardInput) {
    // One word per line, only the newline taken off: blanks stay, an empty
    // line is an empty word; "--" makes a lone "-" a word again.  Words
    // from standard input come unknown: their column is the full width.
    child_result c = kestova({"parse", "u8", "1", "-", "2"}, {}, "3\n 4\n\n5");
    // Status 1 comes from the empty third line alone. The last line has no newline and is read all
    // the same.
    EXPECT_EQ(c.status, 1);
    // A column as wide as when the words are unknown: a quoted single digit takes 3 characters,
    // and 23 blanks bring the result to offset 26. A quoted word of 4 characters, such as " 4" or
    // "11", needs one blank less, hence substr(1).
    const std::string pad(23, ' ');
    // The lines of standard input take the place of the "-", so they come between the "1" before
    // it and the "2" after it.
    EXPECT_EQ(c.out, "\"1\"" + pad + "1 (0x1)\n\"3\"" + pad + "3 (0x3)\n\" 4\"" + pad.substr(1) +
                         "4 (0x4)\n\"5\"" + pad + "5 (0x5)\n\"2\"" + pad + "2 (0x2)\n");
    // A refused word from standard input is named by its line as well, which is the only way to
    // find an empty one.
    EXPECT_EQ(c.err, "kestova: u8: line 3: \"\" refused: the word is empty\n");
    child_result n = kestova({"name", "rtprot", "-"}, {}, "11\n2\n");
    EXPECT_EQ(n.out, "\"11\"" + pad.substr(1) + "11 (0xb), prints as \"zebra\"\n\"2\"" + pad +
                         "2 (0x2), prints as \"kernel\"\n");
    // The input is given but must stay unread: after "--" the "-" is an ordinary word, and it is
    // refused as a sign without digits.
    child_result literal = kestova({"parse", "u8", "--", "-"}, {}, "7\n");
    EXPECT_EQ(literal.status, 1);
    EXPECT_EQ(literal.out, "");
    EXPECT_EQ(literal.err, "kestova: u8: \"-\" refused: no number at \"\" (digits of base 0: "
                           "decimal, 0x hex, leading 0 octal expected)\n");
}

TEST(ToolInput, LinesNameTheirNumber) {
    // Line numbers count the lines of standard input, across two "-".
    const std::string input = "7\nx\n010\n";
    // The first "-" reads the input to its end, so the second one finds no more lines and adds no
    // words. The command must neither fail on it nor start the count anew.
    child_result c = kestova({"parse", "u8", "9x", "-", "-"}, {}, input);
    EXPECT_EQ(c.status, 1);
    // "9x" stands on the command line and so has no line number; "x" from the input has one.
    EXPECT_EQ(c.err, "kestova: u8: \"9x\" refused: text after the number: \"x\"\n"
                     "kestova: u8: line 2: \"x\" refused: no number at \"x\" (digits of base 0: "
                     "decimal, 0x hex, leading 0 octal expected)\n");
    EXPECT_NE(c.out.find("note: line 3: the leading 0 makes it octal"), std::string::npos) << c.out;
    // A blank line is skipped, but counts.
    child_result m = kestova({"match", "10.0.0.0/8"}, {}, "10.0.0.1\n \t\r\nbogus\n");
    EXPECT_EQ(m.err, "kestova: match: line 3: \"bogus\" refused: not an IPv4 address (one to "
                     "four numbers 0..255 joined by \".\")\n");
    child_result j = kestova({"--json", "parse", "u8", "9", "-"}, {}, input);
    // A word of the command line has no line, which the filter sees as null; a missing key reads
    // as null in jq too. "010" is accepted as 8 and carries its note, while "x" makes the whole
    // document not ok.
    EXPECT_TRUE(json_holds(j.out, R"(.ok == false and (.words | map(.line)) == [null, 1, 2, 3]
        and .words[2].error.code == "no_number" and .words[3].notes[0].code == "octal")"))
        << j.out;
    child_result jm = kestova({"--json", "match", "10.0.0.0/8"}, {}, "10.0.0.1\nbogus\n");
    // For match a refused address does not clear .ok: one address matched, and that decides. parse
    // above is stricter and needs all its words to be good.
    EXPECT_TRUE(json_holds(jm.out, R"((.words | map(.line)) == [1, 2]
        and .words[1].error.code == "not_ipv4" and .matched == 1 and .ok)"))
        << jm.out;
}

TEST(ToolInput, LinesAreReadAlikeEverywhere) {
    // The length is given because the constructor would otherwise stop at the NUL. The four bytes
    // are 7, NUL, x and the newline, and the messages count from 1, so the NUL is at byte 2.
    const std::string nul("7\0x\n", 4);
    // These rows run the same odd lines through several commands, so a change to the way lines are
    // read shows up wherever it changes one of them. The match rows print a selected line with its
    // CR, although the CR is no part of the address; parse and name quote the word without it.
    const run_case rows[] = {
        // A final CR is no part of the word.
        {{"parse", "u8", "-"}, "7\r\n", 0, "\"7\"                       7 (0x7)\n", ""},
        {{"name", "rtprot", "-"}, "4\r\n", 0,
         "\"4\"                       4 (0x4), prints as \"static\"\n", ""},
        {{"match", "10.0.0.0/8"}, "10.1.1.1\r\n", 0, "10.1.1.1\r\n", ""},
        // Blank lines: a refused empty word for parse; skipped by match.
        {{"parse", "u8", "-"}, "\n", 1, "", "kestova: u8: line 1: \"\" refused: the word is empty\n"},
        {{"match", "-v", "10.0.0.0/8"}, "\n \t\n11.0.0.1\n", 0, "11.0.0.1\n", ""},
        // A NUL byte: the line is refused, never read up to the NUL.
        {{"parse", "u8", "-"}, nul, 1, "",
         "kestova: u8: line 1: \"7\\x00x\" refused: the line holds a NUL byte (at byte 2)\n"},
        {{"name", "rtprot", "-"}, nul, 1, "",
         "kestova: rtprot: line 1: \"7\\x00x\" refused: the line holds a NUL byte (at byte 2)\n"},
        {{"match", "0.0.0.0/0"}, std::string("10.1.1.1\0junk\n", 14), 1, "",
         "kestova: match: line 1: \"10.1.1.1\\x00junk\" refused: the line holds a NUL byte "
         "(at byte 9)\n"},
        // Options before the command are the command's.
        {{"--family", "6", "parse", "addr", "-"}, "1.2.3.4\n", 1, "",
         "kestova: addr: line 1: \"1.2.3.4\" refused: not an IPv6 address (eight groups of 1 "
         "to 4 hex digits joined by \":\", one \"::\" for a run of zero groups)\n"},
        {{"-v", "match", "10.0.0.0/8"}, "10.0.0.1\n11.0.0.1\n", 0, "11.0.0.1\n", ""},
        {{"-c", "grep", "10.0.0.0/8"}, "10.0.0.1\n11.0.0.1\n", 0, "1\n", ""},
        {{"--dir=/", "--line-buffered", "name", "rtprot", "-"}, "4\n", 0,
         "\"4\"                       4 (0x4), prints as \"static\"\n", ""},
    };
    expect_runs(rows);
    // An error line shows the first 64 bytes of a long word and its length,
    // wherever the word stands in the message.
    const std::string word = "1" + std::string(1 << 21, 'x');
    // The word is a 1 and 2^21 = 2097152 letters, 2097153 bytes in all. The cut shows 64 of them:
    // the 1 and 63 letters.
    const std::string cut = "\"1" + std::string(63, 'x') + "\"... (2097153 bytes)";
    // The reason quotes less of it, with its length too.
    const std::string rest = "\"" + std::string(24, 'x') + "\"... (2097152 bytes)";
    for (const auto &args : {std::vector<std::string>{"parse", "u8", "-"},
                             std::vector<std::string>{"match", "10.0.0.0/8"}}) {
        SCOPED_TRACE(args[0]);
        child_result c = kestova(args, {}, word + "\n");
        EXPECT_EQ(c.status, 1);
        // The bound shows that two megabytes of input do not come back as an error message. The
        // failure text is cut for the same reason.
        EXPECT_LT(c.err.size(), 400u) << c.err.substr(0, 400);
        EXPECT_NE(c.err.find("line 1: " + cut + " refused: "), std::string::npos) << c.err;
    }
    // Here the length is 2097152, one less than that of the word, because the 1 has been read as
    // the number and the rest begins after it.
    EXPECT_NE(kestova({"parse", "u8", "-"}, {}, word + "\n").err.find("text after the number: " + rest),
              std::string::npos);
}

// --- input and output failures --------------------------------------------------

// As kestova(), with the child's standard descriptors set up by plumb.
child_result kestova_plumbed(const std::vector<std::string> &args,
                             const std::function<void()> &plumb, const std::string &input = {}) {
    // plumb runs in the child as the last step before the command starts. Descriptors stay open
    // across exec, so the command begins with what plumb left, and the descriptors of the test
    // process are not touched. Output sent elsewhere by plumb does not show up in the result.
    return kestova_test::run_in_child(
        [&] {
            plumb();
            exec_kestova(args, {});
        },
        input);
}

void directory_as_stdin() {
    // A directory can be opened for reading, but read on it fails with EISDIR. That gives an error
    // while reading, which a missing file would not.
    int fd = open("/tmp", O_RDONLY | O_DIRECTORY);
    dup2(fd, 0);
    close(fd);
}

void dev_full_as_stdout() {
    // Linux lets /dev/full be opened like any file and fails each write to it with "No space left
    // on device", so no disk has to be filled.
    int fd = open("/dev/full", O_WRONLY);
    dup2(fd, 1);
    close(fd);
}

TEST(ToolIo, ReadErrorsEndWithStatusTwo) {
    // Two kinds of failure are covered: a directory, which opens but cannot be read, and
    // descriptor 0 closed before the start. In the second case the next file the command opens
    // could get the free number 0 and be read as standard input; the rows demand "Bad file
    // descriptor" instead.
    struct {
        std::vector<std::string> args;
        void (*plumb)();
        const char *err;
    } rows[] = {
        {{"parse", "u8", "-"}, directory_as_stdin,
         "kestova: parse: cannot read standard input: Is a directory\n"},
        {{"name", "rtprot", "1", "-"}, directory_as_stdin,
         "kestova: name: cannot read standard input: Is a directory\n"},
        {{"match", "10.0.0.0/8"}, directory_as_stdin,
         "kestova: match: cannot read standard input: Is a directory\n"},
        {{"batch"}, directory_as_stdin,
         "kestova: batch: cannot read standard input: Is a directory\n"},
        {{"batch", "/tmp"}, [] {}, "kestova: batch: cannot read \"/tmp\": Is a directory\n"},
        {{"match", "-f", "/tmp", "10.0.0.1"}, [] {},
         "kestova: match: cannot read \"/tmp\": Is a directory\n"},
        // A closed standard input reads as closed, whatever the command opens.
        {{"parse", "u8", "-"}, [] { close(0); },
         "kestova: parse: cannot read standard input: Bad file descriptor\n"},
        {{"match", "10.0.0.0/8"}, [] { close(0); },
         "kestova: match: cannot read standard input: Bad file descriptor\n"},
        {{"batch", "-"}, [] { close(0); },
         "kestova: batch: cannot read standard input: Bad file descriptor\n"},
    };
    // Each row runs twice with the same plumbing, first for the message and then with --json,
    // where the failure must arrive as a document on standard output with the code read_error.
    for (const auto &r : rows) {
        SCOPED_TRACE(command_line(r.args));
        child_result c = kestova_plumbed(r.args, r.plumb);
        EXPECT_EQ(c.status, 2);
        EXPECT_EQ(c.err, r.err);
        std::vector<std::string> args{"--json"};
        args.insert(args.end(), r.args.begin(), r.args.end());
        child_result j = kestova_plumbed(args, r.plumb);
        EXPECT_EQ(j.status, 2);
        EXPECT_TRUE(json_holds(j.out, R"(.ok == false
            and .error.code == "read_error" and (.error.text | startswith("cannot read")))"))
            << j.out;
    }
    // What came before the failure is still shown.
    child_result before = kestova_plumbed({"parse", "u8", "1", "-"}, directory_as_stdin);
    // The word in front of the "-" was read before standard input failed, and its result is not
    // thrown away. It stands in the wide column because the words of the input were not yet known.
    EXPECT_EQ(before.out, "\"1\"" + std::string(23, ' ') + "1 (0x1)\n");
}

TEST(ToolIo, WriteErrorsEndWithStatusTwo) {
    // The outputs are short and may stay in a buffer until the end of the run, so these commands
    // have to notice a failed write as late as their last flush. The help and version texts are
    // held to the same rule.
    const std::vector<std::string> commands[] = {
        {"parse", "u8", "1", "2", "3"}, {"--json", "parse", "u8", "1"},
        {"match", "10.0.0.0/8", "10.0.0.1"}, {"match", "-c", "10.0.0.0/8", "10.0.0.1"},
        {"--help"}, {"parse", "--help"}, {"--version"}, {"batch"}, {"hz"}, {"check"},
    };
    for (const auto &args : commands) {
        SCOPED_TRACE(command_line(args));
        // The input line is there for batch, which reads standard input when no file is named; the
        // other commands of the list have their words or need none.
        child_result c = kestova_plumbed(args, dev_full_as_stdout, "1\n");
        EXPECT_EQ(c.status, 2);
        // The message is looked for anywhere in standard error, so other lines before it do not
        // matter.
        EXPECT_NE(c.err.find("kestova: write error: No space left on device\n"),
                  std::string::npos) << c.err;
    }
    // A closed standard output fails as such, once something is written
    // (valgrind's own descriptors would take its place).
    if (!kestova_test::under_valgrind()) {
        child_result closed = kestova_plumbed({"parse", "u8", "1"}, [] { close(1); });
        EXPECT_EQ(closed.status, 2);
        // Descriptor 1 is closed here and not full, so the same message ends with another reason,
        // and the status is still 2.
        EXPECT_EQ(closed.err, "kestova: write error: Bad file descriptor\n");
    }
    // A stream that fails stops reading: a million lines are not read on.
    child_result stream = kestova_plumbed({"match", "0.0.0.0/0"}, dev_full_as_stdout,
                                          std::string(8192, '\n').replace(0, 9, "10.0.0.1\n") +
                                              std::string(200000, 'x'));
    // The input is one matching line, 8183 blank lines and 200000 letters without a newline. Just
    // the status is checked: the failed write of the one match must not be forgotten over the
    // input that follows it.
    EXPECT_EQ(stream.status, 2);
}

// Starts kestova with args on two pipes; in: its standard input, out: its
// standard output.
pid_t start_kestova(const std::vector<std::string> &args, int &in, int &out) {
    // to leads from the test to the command and from leads back; index 0 is the reading end and 1
    // the writing end. Unlike kestova(), this returns while the command is still running. The
    // caller gets both descriptors to close and the process to wait for.
    int to[2], from[2];
    if (pipe(to) != 0 || pipe(from) != 0) return -1;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(to[0], 0);
        dup2(from[1], 1);
        // The copies at 0 and 1 remain, the originals go. If the child kept to[1], it would hold
        // the writing end of its own standard input open and never see the end of it.
        for (int fd : {to[0], to[1], from[0], from[1]}) close(fd);
        exec_kestova(args, {});
    }
    // The test closes the two ends that belong to the child. With from[1] left open here, a read
    // after the command has ended would wait and not report the end.
    close(to[0]);
    close(from[1]);
    in = to[1];
    out = from[0];
    // A failed fork gives -1 here as well, so the caller's check for a positive number covers both
    // kinds of failure.
    return pid;
}

// What comes on fd within the time, up to a newline.
std::string line_within(int fd, int milliseconds) {
    std::string got;
    char c;
    // The descriptor is polled before each byte, so the time limit applies to each wait for the
    // next byte and not to the line as a whole.
    pollfd p{fd, POLLIN, 0};
    // Reading single bytes leaves whatever follows the newline in the pipe for the next call. The
    // loop also ends on a timeout, at the end of the stream or on an error, and the caller then
    // gets what has come so far, perhaps nothing.
    while (poll(&p, 1, milliseconds) == 1 && read(fd, &c, 1) == 1) {
        got += c;
        if (c == '\n') break;
    }
    return got;
}

TEST(ToolIo, EachLineIsWrittenBeforeTheNextIsRead) {
    // A filter on a stream that has not ended: each result comes at once.
    struct {
        // shown is searched within the line that comes back, so the rows for parse and name can
        // leave out the quoted word and its padding. The two lines of a row differ, so an answer
        // to the first cannot pass for one to the second.
        std::vector<std::string> args;
        const char *lines[2];
        const char *shown[2];
    } rows[] = {
        {{"match", "--line-buffered", "10.0.0.0/8"}, {"10.0.0.1\n", "10.0.0.2\n"},
         {"10.0.0.1\n", "10.0.0.2\n"}},
        {{"parse", "--line-buffered", "u8", "-"}, {"7\n", "8\n"}, {"7 (0x7)", "8 (0x8)"}},
        {{"name", "--line-buffered", "rtprot", "-"}, {"11\n", "2\n"}, {"zebra", "kernel"}},
        {{"batch", "--line-buffered"}, {"one\n", "two\n"}, {"\"one\"", "\"two\""}},
        {{"grep", "--line-buffered", "10.0.0.0/8"}, {"a 10.0.0.1 b\n", "11.0.0.1 10.0.0.2\n"},
         {"a 10.0.0.1 b\n", "11.0.0.1 10.0.0.2\n"}},
        // JSON Lines: one object a line, each as it is read.
        {{"match", "--line-buffered", "--json-lines", "10.0.0.0/8"}, {"10.0.0.1\n", "11.0.0.1\n"},
         {"\"line\":1,\"ok\":true,\"family_name\":\"inet\",\"matches\":true}\n",
          "\"line\":2,\"ok\":true,\"family_name\":\"inet\",\"matches\":false}\n"}},
        {{"grep", "--line-buffered", "--json-lines", "10.0.0.0/8"}, {"a 10.0.0.1\n", "b 10.0.0.2\n"},
         {"{\"file\":\"(standard input)\",\"line\":1,\"text\":\"a 10.0.0.1\"}\n",
          "{\"file\":\"(standard input)\",\"line\":2,\"text\":\"b 10.0.0.2\"}\n"}},
        {{"parse", "--json-lines", "--line-buffered", "u8", "-"}, {"7\n", "x\n"},
         {"{\"word\":\"7\",\"line\":1,\"ok\":true", "{\"word\":\"x\",\"line\":2,\"ok\":false"}},
        {{"--json-lines", "name", "--line-buffered", "rtprot", "-"}, {"11\n", "2\n"},
         {"\"line\":1,", "\"line\":2,"}},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.args[0]);
        int in = -1, out = -1;
        pid_t pid = start_kestova(r.args, in, out);
        ASSERT_GT(pid, 0);
        // The second line is sent only after the answer to the first has been awaited. Output to a
        // pipe is normally collected in a block, so a command that did not flush after each line
        // would stay silent until line_within gives up after 10 seconds.
        for (int i = 0; i < 2; ++i) {
            const size_t n = std::strlen(r.lines[i]);
            // A write that fails or is cut short would make the following wait pointless, so the
            // test stops here.
            ASSERT_EQ(write(in, r.lines[i], n), ssize_t(n));
            std::string got = line_within(out, 10000);
            EXPECT_NE(got.find(r.shown[i]), std::string::npos) << got;
        }
        // Closing the input lets the command see its end and finish; without that, waitpid would
        // block for good. The status is not examined: out is closed too, so a summary written at
        // the end may find no reader.
        close(in);
        close(out);
        int status;
        waitpid(pid, &status, 0);
    }
}

// jq reads the text as JSON Lines (each line one document) and the filter
// holds of their array.
bool json_lines_hold(const std::string &text, const std::string &filter) {
    // The lines are joined by commas between brackets: {"a":1} and {"b":2} become
    // [{"a":1},{"b":2}]. The size test leaves out the comma before the first. A blank line would
    // put two commas in a row, which is no JSON, so it fails the check.
    std::istringstream in(text);
    std::string array = "[";
    for (std::string line; std::getline(in, line);) array += (array.size() > 1 ? "," : "") + line;
    // Only the whole lines count: a document split over two lines fails.
    return json_holds(array + "]", filter);
}

TEST(ToolIo, JsonLinesEndWithASummary) {
    // Four lines go in and four objects come out, but not one for one: the blank third line gives
    // none, and the summary comes last. So the line numbers are 1, 2 and 4.
    child_result m = kestova({"match", "--json-lines", "10.0.0.0/8"}, {}, "10.0.0.1\nx\n\n11.0.0.1\n");
    EXPECT_EQ(m.status, 0);
    EXPECT_TRUE(json_lines_hold(m.out, R"(length == 4 and (.[0:3] | map(.line)) == [1, 2, 4]
        and .[1].error.code == "not_ipv4" and .[3].summary and .[3].command == "match"
        and .[3].matched == 1 and .[3].count == 1 and .[3].ok)"))
        << m.out;
    // 300 is too large for u8, so the status is 1 and the summary says ok false. The summary is
    // compared whole, which shows that it repeats none of the words.
    child_result p = kestova({"parse", "--json-lines", "u8", "1", "-"}, {}, "300\n");
    EXPECT_EQ(p.status, 1);
    EXPECT_TRUE(json_lines_hold(p.out, R"(length == 3 and .[0].word == "1" and .[1].line == 1
        and .[1].error.code == "above" and .[2] == {"command": "parse", "kind": "u8", "base": 0,
        "summary": true, "ok": false})"))
        << p.out;
    child_result g = kestova({"grep", "--json-lines", "-c", "10.0.0.0/8"}, {}, "10.0.0.1\n");
    // The raw string needs a delimiter of its own because "(standard input)" ends in a parenthesis
    // and a quote, which would close a plain one. With -c no object per line is written, just the
    // summary with the counts of the files.
    EXPECT_TRUE(json_lines_hold(g.out, R"jq(length == 1 and .[0].summary and .[0].count == 1
        and .[0].counts == [{"file": "(standard input)", "count": 1}])jq"))
        << g.out;
    // --json stays one document.
    child_result j = kestova({"grep", "--json", "10.0.0.0/8"}, {}, "10.0.0.1\n10.0.0.2\n");
    // One newline for two selected lines: the whole document is written as a single line.
    EXPECT_EQ(std::count(j.out.begin(), j.out.end(), '\n'), 1) << j.out;
    EXPECT_TRUE(json_holds(j.out, "(.lines | length) == 2")) << j.out;
}

TEST(ToolIo, AClosedPipeEndsQuietly) {
    // With SIGPIPE ignored the write fails with EPIPE: no message, status 2.
    for (bool ignored : {true, false}) {
        SCOPED_TRACE(ignored ? "SIGPIPE ignored" : "SIGPIPE default");
        // Standard output becomes a pipe whose two original descriptors are closed, so nobody can
        // read it and the first write fails. The status 99 tells a failed pipe() apart from the
        // results the test expects.
        child_result c = kestova_plumbed({"parse", "u8", "1"}, [ignored] {
            int p[2];
            if (pipe(p) != 0) _exit(99);
            dup2(p[1], 1);
            close(p[0]);
            close(p[1]);
            // Both dispositions survive exec, so they can be set here for the command. The default
            // is set explicitly because the test itself may have been started with SIGPIPE
            // ignored.
            signal(SIGPIPE, ignored ? SIG_IGN : SIG_DFL);
        });
        EXPECT_EQ(c.err, "");
        // With the default action the signal ends the process in the middle of the write, and no
        // exit status exists; the result then names the signal.
        if (ignored)
            EXPECT_EQ(c.status, 2);
        else
            EXPECT_EQ(c.signal, SIGPIPE);
    }
}

// --- match --------------------------------------------------------------------

TEST(ToolMatch, AddressesInsideThePrefix) {
    // The message is a remark and not a refusal: the address is well formed, but none of the given
    // prefixes is of its family. Its last words promise that it comes once.
    const std::string no_inet6 = "kestova: match: \"::a00:1\" is of family inet6, which no prefix "
                                 "is: no inet6 address can match (said once)\n";
    // Status 0 means that at least one line was selected, 1 that none was. With -v the selection
    // is turned round before this is decided, so "-v 0/0" ends with 1. Without address words the
    // lines come from standard input, and a last line without a newline is printed with one. The
    // count 0 is still printed, with status 1.
    const run_case rows[] = {
        {{"match", "10.0.0.0/8", "10.1.2.3", "11.0.0.1", "10.255.255.255"}, "", 0,
         "10.1.2.3\n10.255.255.255\n"},
        {{"match", "10.0.0.0/8", "11.0.0.1"}, "", 1, ""},
        // The bytes of ::a00:1 begin as 10.0.0.1 does: another family never
        // matches, which is said once.
        {{"match", "10.0.0.0/8", "::a00:1", "0a00::1"}, "", 1, "", no_inet6},
        {{"match", "2001:db8::/32", "2001:db8::1", "2001:db9::1"}, "", 0, "2001:db8::1\n"},
        // Lines print as they came; blanks and a final CR are no part of the address.
        {{"match", "192.168.1.0/24"}, "192.168.1.9\n192.168.2.9\n 192.168.1.10\t\n192.168.1.11\r\n",
         0, "192.168.1.9\n 192.168.1.10\t\n192.168.1.11\r\n"},
        {{"match", "192.168.1.0/24"}, "192.168.1.12", 0, "192.168.1.12\n"},
        {{"match", "192.168.1.0/24", "192.168.1.1", "-"}, "192.168.1.2\n", 0,
         "192.168.1.1\n192.168.1.2\n"},
        {{"match", "10.0.0.0/8"}, "", 1, ""},
        // A list of prefixes: any of them.
        {{"match", "10.0.0.0/8,192.168.0.0/16,2001:db8::/32", "10.1.1.1", "192.168.3.3",
          "172.16.0.1", "2001:db8::5"}, "", 0, "10.1.1.1\n192.168.3.3\n2001:db8::5\n"},
        // -v: the lines that match none, refused words too; -c: how many lines.
        {{"match", "-v", "10.0.0.0/8", "10.1.1.1", "11.1.1.1", "12.1.1.1"}, "", 0,
         "11.1.1.1\n12.1.1.1\n"},
        {{"match", "-v", "0/0", "10.1.1.1"}, "", 1, ""},
        {{"match", "-c", "10.0.0.0/8"}, "10.0.0.1\n10.0.0.2\n11.0.0.1\n", 0, "2\n"},
        {{"match", "-c", "10.0.0.0/8", "11.0.0.1"}, "", 1, "0\n"},
        {{"match", "-v", "-c", "10.0.0.0/8"}, "10.0.0.1\n11.0.0.1\n", 0, "1\n"},
        {{"match", "--count", "--invert-match", "10/8", "--", "11.0.0.1"}, "", 0, "1\n"},
        // Zero-length prefixes: every address of their family; the keywords
        // read without a family stand for every family.
        {{"match", "0.0.0.0/0", "1.2.3.4", "::1"}, "", 0, "1.2.3.4\n",
         "kestova: match: \"::1\" is of family inet6, which no prefix is: no inet6 address can "
         "match (said once)\n"},
        {{"match", "::/0", "1.2.3.4", "::1"}, "", 0, "::1\n",
         "kestova: match: \"1.2.3.4\" is of family inet, which no prefix is: no inet address can "
         "match (said once)\n"},
        {{"match", "default", "1.2.3.4", "::1", "255.255.255.255"}, "", 0,
         "1.2.3.4\n::1\n255.255.255.255\n"},
        {{"match", "any", "1.2.3.4"}, "", 0, "1.2.3.4\n"},
        {{"match", "all", "::"}, "", 0, "::\n"},
        {{"match", "--family", "inet6", "default", "::1", "::2"}, "", 0, "::1\n::2\n"},
        {{"match", "--family", "ipv6", "all", "::1", "1.2.3.4"}, "", 0, "::1\n",
         "kestova: match: \"1.2.3.4\" refused: not an IPv6 address (eight groups of 1 to 4 hex "
         "digits joined by \":\", one \"::\" for a run of zero groups)\n"},
        {{"match", "--family", "4", "any", "1.2.3.4", "::1"}, "", 0, "1.2.3.4\n",
         "kestova: match: \"::1\" refused: an address of family inet6, where another family was "
         "asked for\n"},
    };
    expect_runs(rows);
    child_result bad = kestova({"match", "10.0.0.0/8", "nothing", "10.0.0.1"});
    // The word "nothing" is refused, yet the status stays 0 because another address matched. A
    // refused prefix is treated differently and gives 2, as the lists further down show.
    EXPECT_EQ(bad.status, 0);
    EXPECT_EQ(bad.out, "10.0.0.1\n");
    EXPECT_EQ(bad.err, "kestova: match: \"nothing\" refused: not an IPv4 address (one to four "
                       "numbers 0..255 joined by \".\")\n");
    // Said once per family, however many addresses of it come.
    child_result once = kestova({"match", "10.0.0.0/8"}, {}, "::1\n::2\n10.0.0.1\n::3\n");
    EXPECT_EQ(once.err, "kestova: match: line 1: \"::1\" is of family inet6, which no prefix "
                        "is: no inet6 address can match (said once)\n");
    // A refused prefix is reported; the others are still used, and the
    // status is 2 at the end.
    for (const auto &[list, out] : {std::pair{"10.0.0.0/33", ""}, {"10.0.0.0/8,", "10.0.0.1\n"},
                                    {"10/8,,11/8", "10.0.0.1\n"}, {"11/8,x,10/8", "10.0.0.1\n"}}) {
        SCOPED_TRACE(list);
        child_result prefix = kestova({"match", list, "10.0.0.1"});
        EXPECT_EQ(prefix.status, 2);
        EXPECT_EQ(prefix.out, out);
        EXPECT_NE(prefix.err.find(" refused: "), std::string::npos) << prefix.err;
    }
    EXPECT_EQ(kestova({"match", "10.0.0.0/33", "10.0.0.1"}).err,
              "kestova: match: \"10.0.0.0/33\" refused: length 33 is above the family's "
              "maximum 32\n");
    child_result j = kestova({"match", "--json", "10.0.0.0/8", "10.0.0.1", "::1", "x"});
    EXPECT_EQ(j.status, 0);
    // matches has three values: true inside a prefix, false outside, and null for a word that is
    // no address and so cannot be judged. The refused word does not clear .ok.
    EXPECT_TRUE(json_holds(j.out, R"(.command == "match" and .ok and .matched == 1 and .count == 1
        and .prefixes[0].word == "10.0.0.0/8" and .prefixes[0].prefix.network == "10.0.0.0"
        and (.words | map(.matches)) == [true, false, null]
        and .words[2].error.code == "not_ipv4")"))
        << j.out;
    child_result jc = kestova({"match", "--json", "-v", "-c", "10/8,::/0", "10.0.0.1", "::1", "1.1.1.1"});
    EXPECT_EQ(jc.status, 0);
    EXPECT_TRUE(json_holds(jc.out, R"(.invert and .count == 1 and .matched == 2
        and (.prefixes | length) == 2 and has("words") == false)"))
        << jc.out;
    child_result jp = kestova({"match", "--json", "10.0.0.0/33"});
    EXPECT_EQ(jp.status, 2);
    // The reason for a refused prefix is given at the top of the document, where a program finds
    // it without going through the words.
    EXPECT_TRUE(json_holds(jp.out, R"(.ok == false and .error.code == "length_above")")) << jp.out;
}

TEST(ToolMatch, PrefixesFromAFile) {
    scratch s;
    // The list has what people put into such files: a comment, a blank line, blanks in front and a
    // final CR. All three prefixes must be read in spite of it, and nothing may be reported.
    const std::string list = s.write("nets", "# our networks\n10.0.0.0/8\n\n  192.168.0.0/16\r\n"
                                             "2001:db8::/32\n");
    child_result c = kestova({"match", "-f", list}, {}, "10.1.1.1\n172.16.0.1\n192.168.9.9\n"
                                                        "2001:db8::1\n");
    EXPECT_EQ(c.status, 0) << c.err;
    EXPECT_EQ(c.out, "10.1.1.1\n192.168.9.9\n2001:db8::1\n");
    EXPECT_EQ(c.err, "");
    // With -f every word is an address; two files add up.
    const std::string more = s.write("more", "172.16.0.0/12\n");
    child_result two = kestova({"match", "-f", list, "--file=" + more, "172.16.0.1", "8.8.8.8"});
    EXPECT_EQ(two.out, "172.16.0.1\n");
    // A bad prefix names its file and line.
    // Every bad prefix names its file and line; the good ones are used and
    // the status is 2.  A comment may follow a prefix.
    const std::string bad = s.write("bad", "10.0.0.0/8 # ours\n10.0.0.0/99\n11/8, 1.2.3.4.5\n");
    child_result b = kestova({"match", "-f", bad, "10.0.0.1", "11.0.0.1", "12.0.0.1"});
    EXPECT_EQ(b.status, 2);
    EXPECT_EQ(b.out, "10.0.0.1\n11.0.0.1\n");
    EXPECT_EQ(b.err, "kestova: match: \"" + bad + "\" line 2: \"10.0.0.0/99\" refused: length 99 "
                     "is above the family's maximum 32\n"
                     "kestova: match: \"" + bad + "\" line 3: \"1.2.3.4.5\" refused: more than "
                     "four parts at \".5\"\n");
    // -f - reads the prefixes from standard input; the addresses are words.
    child_result in = kestova({"match", "-f", "-", "10.0.0.1", "11.0.0.1"}, {}, "11.0.0.0/8\n");
    // Standard input is taken by the prefixes here, so the addresses have to be words; asking for
    // both from it is an error of usage.
    EXPECT_EQ(in.status, 0);
    EXPECT_EQ(in.out, "11.0.0.1\n");
    child_result missing = kestova({"match", "-f", s.dir() + "/none", "10.0.0.1"});
    // A list that cannot be opened is an error with status 2, unlike the list without entries
    // below, which is valid and just matches nothing.
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.err, "kestova: match: cannot open \"" + s.dir() + "/none\": No such file "
                           "or directory\n");
    // An empty list matches nothing; -v then prints every line.
    const std::string empty = s.write("empty", "# none yet\n");
    // The file holds a comment alone, so there are no prefixes. No match gives status 1, and -v
    // turns that into a printed line.
    EXPECT_EQ(kestova({"match", "-f", empty, "10.0.0.1"}).status, 1);
    EXPECT_EQ(kestova({"match", "-v", "-f", empty, "10.0.0.1"}).out, "10.0.0.1\n");
}

// --- grep ---------------------------------------------------------------------

// The lines of a file, from 1.
std::vector<std::string> lines_of(const std::string &path) {
    // Binary mode and getline keep a CR at the end of a line and drop just the newline. The vector
    // counts from 0, so line n of the file is element n - 1.
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(ToolGrep, SelectsTheLogLinesThatGrepcidrSelects) {
    // Web-server, mail, firewall, name-server and syslog lines, and lines
    // of text around addresses; each selection is the one grepcidr 2.0
    // makes of the file (line numbers).
    const std::string fixture = std::string(KESTOVA_TOOL_DATA) + "/log_lines.txt";
    const std::vector<std::string> lines = lines_of(fixture);
    // The tables below name lines by number up to 26. Stopping here when the file has another
    // length keeps those numbers from pointing at the wrong lines or past the end.
    ASSERT_EQ(lines.size(), 26u);
    struct {
        std::vector<std::string> options;
        const char *patterns;
        std::vector<int> selected;
    } rows[] = {
        {{}, "10.0.0.0/8", {3, 7, 12, 13, 16, 18, 19, 21, 22}},
        {{"-v"}, "10.0.0.0/8", {1, 5, 6, 9, 14, 26}},
        {{"-x"}, "10.0.0.0/8", {18}},
        {{"-x", "-v"}, "10.0.0.0/8", {1}},
        {{"-x", "-v"}, "192.0.2.0/24", {1, 18}},
        {{"-i"}, "10.0.0.0/8", {1, 2, 4, 5, 6, 8, 9, 10, 11, 14, 15, 17, 20, 23, 24, 25, 26}},
        {{}, "2001:db8::/32", {2, 4, 20}},
        {{"-v"}, "2001:db8::/32", {8, 13, 24, 26}},
        {{"-x"}, "2001:db8::/32", {20}},
        // With IPv6 searched, an IPv4-mapped address is an IPv6 one (13),
        // and a run that is no IPv6 address hides the IPv4 one inside (22).
        {{}, "10.0.0.0/8,2001:db8::/32", {2, 3, 4, 7, 12, 16, 18, 19, 20, 21}},
        {{"-v"}, "10.0.0.0/8,2001:db8::/32", {1, 5, 6, 8, 9, 13, 14, 24, 26}},
        {{}, "10.1.2.0/24 192.0.2.0/24", {3, 9, 12, 13, 16, 22}},
        {{}, "10.250.0.5-10.250.0.20", {21}},
        {{}, "fc00::/7", {24}},
        {{"-v"}, "0.0.0.0/0", {}},
        // A bare "::" is no address (25); "1.2.3.4::" holds 4:: (26).
        {{}, "::/0", {2, 4, 8, 13, 20, 24, 26}},
        {{}, "100.64.0.0/10,ff00::/8", {8, 14}},
        // The last three digits of a longer first part (26).
        {{}, "192.168.7.0/24", {5, 26}},
        {{}, "4::/16", {26}},
    };
    for (const auto &r : rows) {
        std::vector<std::string> args{"grep"};
        args.insert(args.end(), r.options.begin(), r.options.end());
        args.push_back(r.patterns);
        args.push_back(fixture);
        SCOPED_TRACE(command_line(args));
        std::string expected;
        // The expected text is taken from the file itself, so the selected lines must come back
        // unchanged and in the order of the file.
        for (int n : r.selected) expected += lines[size_t(n - 1)] + "\n";
        child_result c = kestova(args);
        EXPECT_EQ(c.status, r.selected.empty() ? 1 : 0) << c.err;
        EXPECT_EQ(c.out, expected);
        EXPECT_EQ(c.err, "");
        // The option goes in right after "grep", in front of the options of the row. The count
        // must agree with the number of lines of the run before, also when it is 0.
        args.insert(args.begin() + 1, "-c");
        EXPECT_EQ(kestova(args).out, std::to_string(r.selected.size()) + "\n");
    }
}

TEST(ToolGrep, OptionsStatusesAndPatterns) {
    scratch s;
    const std::string a = s.write("a", "x 10.0.0.1 y\nz 11.0.0.1\n");
    const std::string b = s.write("b", "nothing\n");
    const std::string nets = s.write("nets", "# ours\n10.0.0.0/8 # the office\n\n"
                                             "192.168.0.0/16, 172.16.0.0/12\n");
    const std::string bad = s.write("bad", "10.0.0.0/8\n10.0.0.0/33\n11.0.0.0/8 nonsense\n");
    const run_case rows[] = {
        {{"grep", "10.0.0.0/8"}, "a 10.0.0.1\nb 11.0.0.1\n", 0, "a 10.0.0.1\n"},
        {{"grep", "10.0.0.0/8"}, "b 11.0.0.1\n", 1, ""},
        {{"grep", "-vc", "10.0.0.0/8"}, "a 10.0.0.1\nb 11.0.0.1\nc\n", 0, "1\n"},
        {{"grep", "-q", "10.0.0.0/8"}, "a 10.0.0.1\n", 0, ""},
        {{"grep", "-q", "10.0.0.0/8"}, "b 11.0.0.1\n", 1, ""},
        // Each -e and -f adds patterns; "-" is standard input among files.
        {{"grep", "-e", "11.0.0.0/8", "-e10.0.0.0/8", a}, "", 0, "x 10.0.0.1 y\nz 11.0.0.1\n"},
        {{"grep", "-e", "11.0.0.0/8", "-f", nets, a}, "", 0, "x 10.0.0.1 y\nz 11.0.0.1\n"},
        {{"grep", "-f", nets}, "192.168.1.1\n172.31.0.1\n172.32.0.1\n", 0,
         "192.168.1.1\n172.31.0.1\n"},
        {{"grep", "-f", "-", a}, "11.0.0.0/8\n", 0, "z 11.0.0.1\n"},
        // File names: with several files, -H always, -h never.
        {{"grep", "10.0.0.0/8", a, b, "-"}, "10.2.2.2\n", 0,
         a + ":x 10.0.0.1 y\n(standard input):10.2.2.2\n"},
        {{"grep", "-H", "10.0.0.0/8", a}, "", 0, a + ":x 10.0.0.1 y\n"},
        {{"grep", "-h", "0.0.0.0/0", a, b}, "", 0, "x 10.0.0.1 y\nz 11.0.0.1\n"},
        {{"grep", "-c", "10.0.0.0/8", a, b}, "", 0, a + ":1\n" + b + ":0\n"},
        {{"grep", "--", "10.0.0.0/8", a}, "", 0, "x 10.0.0.1 y\n"},
        // Ranges, single addresses, IPv6.
        {{"grep", "10.0.0.5-10.0.0.9"}, "10.0.0.4\n10.0.0.5\n10.0.0.9\n10.0.0.10\n", 0,
         "10.0.0.5\n10.0.0.9\n"},
        {{"grep", "10.0.0.7,2001:db8::7"}, "10.0.0.7\n10.0.0.8\n2001:db8::7\n2001:db8::8\n", 0,
         "10.0.0.7\n2001:db8::7\n"},
        {{"grep", "0.0.0.0-255.255.255.255"}, "0.0.0.0\n255.255.255.255\n::1\n", 0,
         "0.0.0.0\n255.255.255.255\n"},
        // Patterns that overlap, nest or touch, up to the last address.
        {{"grep", "10.0.0.0/8,10.1.0.0/16,10.255.255.255-11.0.0.5,12.0.0.0/8,11.0.0.6/31"},
         "9.255.255.255\n10.0.0.0\n10.200.0.1\n11.0.0.5\n11.0.0.7\n11.0.0.8\n12.255.255.255\n"
         "13.0.0.0\n", 0, "10.0.0.0\n10.200.0.1\n11.0.0.5\n11.0.0.7\n12.255.255.255\n"},
        {{"grep", "255.255.255.0/24 255.255.255.255 254.0.0.0-255.255.255.254"},
         "253.255.255.255\n254.0.0.0\n255.255.255.255\n", 0, "254.0.0.0\n255.255.255.255\n"},
        {{"grep", "ffff::/16,fffe::/16,ffff:ffff::/32,::/128"},
         "fffd:ffff::1\nfffe::1\nffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff\n::1\n[::]:1 ::0\n", 0,
         "fffe::1\nffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff\n[::]:1 ::0\n"},
        {{"grep", "2001:db8::1-2001:db8::1:0"}, "2001:db8::\n2001:db8::ffff\n2001:db8::1:1\n", 0,
         "2001:db8::ffff\n"},
        // -s refuses host bits; without it the prefix is its network.
        {{"grep", "10.1.0.0/8"}, "10.200.0.1\n", 0, "10.200.0.1\n"},
        {{"grep", "-s", "10.1.0.0/8,11.0.0.0/8"}, "10.200.0.1\n11.0.0.1\n", 2, "11.0.0.1\n",
         "kestova: grep: \"10.1.0.0/8\" refused: bits are set past the length 8 (-s): the "
         "prefix is 10.0.0.0/8\n"},
        // A bad pattern names its file and line; the others are used.
        {{"grep", "-f", bad}, "10.0.0.1\n11.0.0.1\n12.0.0.1\n", 2, "10.0.0.1\n11.0.0.1\n",
         "kestova: grep: \"" + bad + "\" line 2: \"10.0.0.0/33\" refused: length 33 is above "
         "the family's maximum 32\nkestova: grep: \"" + bad + "\" line 3: \"nonsense\" "
         "refused: not an IPv4 address (one to four numbers 0..255 joined by \".\")\n"},
        {{"grep", "-q", "-f", bad}, "11.0.0.1\n", 0, "",
         "kestova: grep: \"" + bad + "\" line 2: \"10.0.0.0/33\" refused: length 33 is above "
         "the family's maximum 32\nkestova: grep: \"" + bad + "\" line 3: \"nonsense\" "
         "refused: not an IPv4 address (one to four numbers 0..255 joined by \".\")\n"},
        {{"grep", "10.0.0.9-10.0.0.5"}, "", 2, "",
         "kestova: grep: \"10.0.0.9-10.0.0.5\" refused: the range's last address comes before "
         "its first\n"},
        {{"grep", "10.0.0.1-::1"}, "", 2, "",
         "kestova: grep: \"10.0.0.1-::1\" refused: the range's ends are of two families\n"},
        // A file that cannot be read: said, the others read, status 2.
        {{"grep", "10.0.0.0/8", s.dir() + "/none", a}, "", 2,
         a + ":x 10.0.0.1 y\n",
         "kestova: grep: cannot open \"" + s.dir() + "/none\": No such file or directory\n"},
        // Lines: a final CR is printed as it came, blank lines are selected
        // by -i alone, a line with a NUL byte is refused.
        {{"grep", "10.0.0.0/8"}, "10.1.1.1\r\n", 0, "10.1.1.1\r\n"},
        {{"grep", "-i", "10.0.0.0/8"}, "\n10.1.1.1\n \n", 0, "\n \n"},
        {{"grep", "-v", "10.0.0.0/8"}, "\n11.1.1.1\n", 0, "11.1.1.1\n"},
        {{"grep", "0.0.0.0/0"}, std::string("10.1.1.1\0junk\n11.1.1.1\n", 23), 2, "11.1.1.1\n",
         "kestova: grep: (standard input) line 1: \"10.1.1.1\\x00junk\" refused: the line "
         "holds a NUL byte (at byte 9)\n"},
    };
    expect_runs(rows);
    child_result j = kestova({"grep", "--json", "10.0.0.0/8", a, b});
    EXPECT_EQ(j.status, 0);
    // $dir carries the path of the first file. The second file was read as well but has no line to
    // show, so it does not appear.
    EXPECT_TRUE(json_holds(j.out, R"(.command == "grep" and .ok and .count == 1
        and .lines == [{"file": $dir, "line": 1, "text": "x 10.0.0.1 y"}]
        and .patterns[0].word == "10.0.0.0/8")", a))
        << j.out;
    child_result jc = kestova({"grep", "--json", "-c", "-f", bad, a, b});
    EXPECT_EQ(jc.status, 2);
    // File a has one address in each of the two good patterns, hence the counts 2 and 0. All four
    // patterns are listed in their order with their own ok, and the error at the top is that of
    // the first refused one.
    EXPECT_TRUE(json_holds(jc.out, R"(.ok == false and .error.code == "length_above"
        and (.counts | map(.count)) == [2, 0] and (.patterns | map(.ok)) == [true, false, true, false])"))
        << jc.out;
}

// --- name ---------------------------------------------------------------------

TEST(ToolName, NumbersToNames) {
    // A number past the end of a table is not refused when a name is asked for: 300 and -1 print
    // as numbers, with a note and status 0. Status 1 in the last row comes from "253x", which is
    // no number. lltype shows an unnamed number in brackets, and dsfield shows it in hex.
    struct {
        std::vector<std::string> args;
        int status;
        const char *out;
    } rows[] = {
        {{"name", "rtprot", "11", "5", "300", "-1"}, 0,
         "\"11\"   11 (0xb), prints as \"zebra\"\n"
         "\"5\"    5 (0x5), prints as \"5\" (no name)\n"
         "\"300\"  300 (0x12c), prints as \"300\" (no name)\n"
         "       note: 300 is past the table's numbers 0..255: printed as a number\n"
         "\"-1\"   -1, prints as \"-1\" (no name)\n"
         "       note: -1 is past the table's numbers 0..255: printed as a number\n"},
        {{"name", "dsfield", "0", "16"}, 0,
         "\"0\"   0 (0x0), prints as \"0\"\n\"16\"  16 (0x10), prints as \"0x10\" (no name)\n"},
        {{"name", "scope", "200"}, 0, "\"200\"  200 (0xc8), prints as \"site\"\n"},
        {{"name", "rttable", "255", "4294967295"}, 0,
         "\"255\"         255 (0xff), prints as \"local\"\n"
         "\"4294967295\"  4294967295 (0xffffffff), prints as \"4294967295\" (no name)\n"},
        {{"name", "lltype", "772", "9"}, 0,
         "\"772\"  772 (0x304), prints as \"loopback\"\n"
         "\"9\"    9 (0x9), prints as \"[9]\" (no name)\n"},
        {{"name", "llproto", "0x0800"}, 0, "\"0x0800\"  2048 (0x800), prints as \"ip\"\n"},
        {{"name", "ipproto", "6", "253x"}, 1, "\"6\"     6 (0x6), prints as \"tcp\"\n"},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.args[1]);
        if (r.args[1] == "ipproto" && !kestova_test::have_protocol_database()) continue;
        child_result c = kestova(r.args);
        EXPECT_EQ(c.status, r.status) << c.err;
        EXPECT_EQ(c.out, r.out);
    }
    // This command goes from numbers to names and does not look words up, so "zero" fails as a
    // number and the message does not mention a file.
    child_result bad = kestova({"name", "realm", "zero"});
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.err, "kestova: realm: \"zero\" refused: no number at \"zero\" (digits of base "
                       "0: decimal, 0x hex, leading 0 octal expected)\n");
    child_result j = kestova({"name", "--json", "scope", "253", "7"});
    EXPECT_EQ(j.status, 0);
    // "named" tells a real name from a number printed for want of one. Without it, the name "7"
    // could not be told from an entry that is called 7.
    EXPECT_TRUE(json_holds(j.out, R"(.command == "name" and .kind == "scope" and .ok
        and .words == [{"word": "253", "ok": true, "number": 253, "name": "link", "named": true,
                        "notes": []},
                       {"word": "7", "ok": true, "number": 7, "name": "7", "named": false,
                        "notes": []}])"))
        << j.out;
    // Every number kind gives the same fields.
    for (const char *kind : {"rttable", "rtprot", "scope", "realm", "dsfield", "lltype",
                             "llproto", "ipproto"}) {
        SCOPED_TRACE(kind);
        // ipproto is not passed over here when the protocol database is missing: the fields are
        // the same with and without a name, and the names themselves are not compared.
        child_result k = kestova({"name", "--json", kind, "6", "250"});
        EXPECT_TRUE(json_holds(k.out, R"(.words | map(keys) | all(. == ["name", "named", "notes",
            "number", "ok", "word"]))"))
            << k.out;
    }
    if (kestova_test::have_protocol_database()) {
        child_result ip = kestova({"name", "--json", "ipproto", "6", "250"});
        // 6 is tcp, while 250 has no name in the database.
        EXPECT_TRUE(json_holds(ip.out, R"(.words | map(.named) == [true, false])")) << ip.out;
    }
}

// --- route --------------------------------------------------------------------

TEST(ToolRoute, TheTypicalRequest) {
    // Each word gets a role from its place: the prefix, a keyword, or the value of the keyword
    // before it. The value is read with the table that belongs to the keyword: proto leads to
    // rtprot, table to rttable, scope to scope.
    child_result c =
        kestova({"route", "10.1.0.0/16", "proto", "zebra", "table", "100", "scope", "link"});
    EXPECT_EQ(c.status, 0) << c.err;
    EXPECT_EQ(c.err, "");
    EXPECT_EQ(c.out,
              "\"10.1.0.0/16\"  prefix   prints as 10.1.0.0\n"
              "                        family 2 (inet), bit_len 16 (PREFIX_LEN_GIVEN)\n"
              "                        4 bytes: 0a:01:00:00\n"
              "                        network 10.1.0.0/16, netmask 255.255.0.0, broadcast "
              "10.1.255.255\n"
              "                        wildcard 0.0.255.255\n"
              "                        65536 addresses, 65534 hosts 10.1.0.1 to 10.1.255.254\n"
              "                        type Private-Use (10.0.0.0/8, RFC 1918)\n"
              "\"proto\"        keyword  proto\n"
              "\"zebra\"        rtprot   11 (0xb), prints as \"zebra\"\n"
              "\"table\"        keyword  table\n"
              "\"100\"          rttable  100 (0x64), prints as \"100\" (no name)\n"
              "\"scope\"        keyword  scope\n"
              "\"link\"         scope    253 (0xfd), prints as \"link\"\n");
}

TEST(ToolRoute, AbbreviationsAndTheOtherKeywords) {
    // The prefix may come last, after all keywords. "t" is enough for table although tos begins
    // with it too; "to" then means tos.
    child_result c = kestova({"route", "t", "main", "pr", "kernel", "to", "0x10", "d", "ef",
                              "r", "unknown", "s", "host", "::/0"});
    EXPECT_EQ(c.status, 1);  // "tos" and "dsfield" are one keyword
    // An abbreviated keyword is shown in full, so the user can see what the short form was taken
    // for.
    EXPECT_NE(c.out.find("\"t\"        keyword  table (abbreviated)\n"
                         "\"main\"     rttable  254 (0xfe), prints as \"main\"\n"),
              std::string::npos)
        << c.out;
    EXPECT_NE(c.out.find("\"0x10\"     dsfield  16 (0x10), prints as \"0x10\" (no name)\n"),
              std::string::npos);
    // Numbers of this table are hex even without 0x: "ef" is 14 times 16 plus 15, which is 239. It
    // is read as the value of "d", even though that keyword itself was refused as a repetition.
    EXPECT_NE(c.out.find("\"ef\"       dsfield  239 (0xef), prints as \"0xef\" (no name)\n"
                         "                    note: a number of this table is read in hex: "
                         "\"ef\" is 239\n"),
              std::string::npos);
    EXPECT_NE(c.out.find("\"::/0\"     prefix   prints as ::\n"
                         "                    family 10 (inet6), bit_len 0 (PREFIX_LEN_GIVEN)\n"),
              std::string::npos);
    // The whole of standard error is compared, so the repeated keyword is the only complaint about
    // these thirteen words.
    EXPECT_EQ(c.err, "kestova: keyword: \"d\" refused: \"dsfield\" is given twice\n");
}

// Long words stand on their own line, and the columns of the others hold.
TEST(ToolRoute, LongWordsKeepTheColumns) {
    // With its quotes this word takes 44 characters. Setting the column by it would push the
    // results of the short words far to the right.
    const std::string long_word = "2001:db8:1234:5678:9abc:def0:1234:5678/128";
    child_result c = kestova({"route", long_word, "proto", "zebra"});
    EXPECT_EQ(c.status, 0) << c.err;
    // The word gets a line for itself and its result begins on the next, indented by 9 blanks:
    // that is "proto" with its quotes, 7 characters, and two blanks more.
    EXPECT_EQ(c.out.rfind("\"" + long_word + "\"\n         prefix   prints as ", 0), 0u) << c.out;
    EXPECT_NE(c.out.find("\n\"proto\"  keyword  proto\n\"zebra\"  rtprot   11 (0xb)"),
              std::string::npos)
        << c.out;
    std::istringstream lines(c.out);
    // No line may be longer than 100 characters; the long address is what would bring it about.
    for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 100u) << line;
}

TEST(ToolRoute, RefusedWordsDoNotHideTheOthers) {
    // The refused prefix still counts as the prefix. So "over" is not tried as one, and its
    // message says that the prefix was already given. "table" is the last word and has no value.
    child_result c = kestova({"route", "10.1.0.0/33", "proto", "nosuch", "scope", "link",
                              "over", "table"});
    EXPECT_EQ(c.status, 1);
    // Refused words leave no line on standard output, and the keyword "proto" is shown although
    // its value was refused.
    EXPECT_EQ(c.out, "\"proto\"        keyword  proto\n"
                     "\"scope\"        keyword  scope\n"
                     "\"link\"         scope    253 (0xfd), prints as \"link\"\n");
    // This runs the ordinary command, which looks at the machine's own directory, so the end of
    // the expected message depends on the machine.
    std::string not_present = access(KESTOVA_CONFDIR, F_OK) == 0 ? "" : " (not present)";
    EXPECT_EQ(c.err,
              "kestova: prefix: \"10.1.0.0/33\" refused: length 33 is above the family's "
              "maximum 32\n"
              "kestova: rtprot: \"nosuch\" refused: \"nosuch\" is neither a name of the table "
              "nor a number 0..255; the names are the built-in ones and those of \"" KESTOVA_CONFDIR
              "/rt_protos\"" + not_present + "\n"
              "kestova: prefix: \"over\" refused: not a keyword (proto, table, tos, dsfield, "
              "scope, realm), and the prefix was already given: \"10.1.0.0/33\" is the prefix\n"
              "kestova: keyword: \"table\" refused: the keyword \"table\" needs a value\n");
}

TEST(ToolRoute, Json) {
    child_result c = kestova({"route", "--json", "10.1.0.0/16", "proto", "zebra", "t", "main"});
    EXPECT_EQ(c.status, 0);
    // The facts of the prefix are taken out before the first word is compared whole, and one of
    // them is checked by itself. flags has the value 1 together with length_given. Just the last
    // keyword, written "t", is marked as abbreviated.
    EXPECT_TRUE(json_holds(c.out, R"(.command == "route" and .ok == true
        and (.words[0] | del(.prefix)) == {"word": "10.1.0.0/16", "role": "prefix", "ok": true,
                          "family": 2, "family_name": "inet", "byte_len": 4,
                          "bytes": "0a:01:00:00", "bit_len": 16, "flags": 1,
                          "length_given": true, "prints_as": "10.1.0.0", "notes": []}
        and .words[0].prefix.broadcast == "10.1.255.255"
        and .words[1] == {"word": "proto", "role": "keyword", "ok": true, "keyword": "proto",
                          "abbreviated": false, "notes": []}
        and .words[2] == {"word": "zebra", "role": "rtprot", "ok": true, "number": 11,
                          "name": "zebra", "named": true, "notes": []}
        and .words[3].abbreviated == true)"))
        << c.out;
}

// --- batch --------------------------------------------------------------------

const char batch_text[] = "# a comment\n"
                          "lane open 10.0.0.0/8 \\\n"
                          "  table 10000 # which table\n"
                          "\n"
                          "last";

TEST(ToolBatch, CommentsContinuationsAndLineNumbers) {
    scratch s;
    // The text has no newline at its end, so this file also covers a last line that is cut short.
    std::string path = s.write("cmds", batch_text);
    const char expected[] =
        "line 1: \"\" (12 bytes read), 0 words\n"
        "lines 2-3: \"lane open 10.0.0.0/8   table 10000 \" (49 bytes read), 5 words: "
        "\"lane\" \"open\" \"10.0.0.0/8\" \"table\" \"10000\"\n"
        "line 4: \"\\n\" (1 byte read), 0 words\n"
        "line 5: \"last\" (4 bytes read), 1 word: \"last\"\n";
    child_result f = kestova({"batch", path});
    EXPECT_EQ(f.status, 0) << f.err;
    EXPECT_EQ(f.out, expected);
    // The same from standard input, named "-" or not named at all.
    child_result in = kestova({"batch", "-"}, {}, batch_text);
    EXPECT_EQ(in.out, expected);
    EXPECT_EQ(kestova({"batch"}, {}, batch_text).out, expected);
}

TEST(ToolBatch, UnreadableInput) {
    // The file cannot be opened at all, so no line is reported and the status is 2, as for the
    // read errors above.
    child_result c = kestova({"batch", "/nonexistent/cmds"});
    EXPECT_EQ(c.status, 2);
    EXPECT_EQ(c.out, "");
    EXPECT_EQ(c.err, "kestova: batch: cannot open \"/nonexistent/cmds\": No such file or "
                     "directory\n");
    child_result j = kestova({"batch", "--json", "/nonexistent/cmds"});
    EXPECT_EQ(j.status, 2);
    // The code is cannot_open here, not read_error, so a program can tell a missing file from one
    // that failed while it was read.
    EXPECT_TRUE(json_holds(j.out, R"(.command == "batch" and .ok == false
        and .error.code == "cannot_open" and (.error.text | endswith("No such file or directory")))"))
        << j.out;
}

TEST(ToolBatch, Json) {
    child_result c = kestova({"batch", "--json"}, {}, batch_text);
    EXPECT_EQ(c.status, 0);
    // file is "-" although no name was given. Five physical lines make four entries, since the
    // continuation joins two of them; result holds the same 49 bytes as the plain output.
    EXPECT_TRUE(json_holds(c.out, R"(.command == "batch" and .ok == true and .file == "-"
        and .physical_lines == 5 and (.lines | length) == 4
        and .lines[1] == {"first_line": 2, "last_line": 3, "result": 49,
                          "text": "lane open 10.0.0.0/8   table 10000 ",
                          "words": ["lane", "open", "10.0.0.0/8", "table", "10000"]})"))
        << c.out;
}

// --- hz -----------------------------------------------------------------------

TEST(ToolHz, SourcesOfTheKernelRate) {
    scratch s;
    // The numbers are hex. The third, f4240, is 1000000, the value that makes the fourth one count
    // as the clock rate: fa is 250. The other file has f4241, one too many, so its 250 must not be
    // used.
    std::string good = s.write("psched", "000003e8 00000040 000f4240 000000fa\n");
    std::string bad = s.write("psched-bad", "000003e8 00000040 000f4241 000000fa\n");
    std::string root = s.dir() + "/proc";
    // PROC_ROOT names a directory under which net/psched is looked up, so the good file is copied
    // to that place.
    ASSERT_EQ(std::system(("mkdir -p '" + root + "/net' && cp '" + good + "' '" + root +
                           "/net/psched'")
                              .c_str()),
              0);
    // The library cuts a path from the environment to 1022 bytes; the
    // command shows the file that was read.
    std::string long_path = "/nonexistent";
    while (long_path.size() < 1023) long_path += "/d";
    // The path is now exactly one byte longer than the limit of 1022, so the name that is shown
    // must lack the last character. It begins with a directory that does not exist, so opening it
    // fails however it is cut.
    long_path.resize(1023);
    // HZ comes first, and it decides even when it holds no usable number: with "abc" or "0" the
    // rate is the default 100, although the good file beside it says 250. Without HZ the file
    // counts, given by its own path or through PROC_ROOT. The pointers lead into strings declared
    // above, which live as long as the table.
    struct {
        std::vector<env_setting> env;
        std::string first_line;
    } rows[] = {
        {{{"HZ", "250"}}, "kernel clock rate: 250 (from \"HZ\" = \"250\")"},
        {{{"HZ", "abc"}, {"PROC_NET_PSCHED", good.c_str()}},
         "kernel clock rate: 100 (the default, since \"HZ\" is \"abc\", which gives no rate)"},
        {{{"PROC_NET_PSCHED", good.c_str()}},
         "kernel clock rate: 250 (from the psched file \"" + good + "\")"},
        {{{"PROC_ROOT", root.c_str()}},
         "kernel clock rate: 250 (from the psched file \"" + root + "/net/psched\")"},
        {{{"PROC_NET_PSCHED", bad.c_str()}},
         "kernel clock rate: 100 (the default, since the third number of the psched file \"" +
             bad + "\" is not 1000000)"},
        {{{"PROC_NET_PSCHED", "/nonexistent"}},
         "kernel clock rate: 100 (the default, since the psched file \"/nonexistent\" cannot "
         "be opened: No such file or directory)"},
        {{{"PROC_NET_PSCHED", long_path.c_str()}},
         "kernel clock rate: 100 (the default, since the psched file \"" +
             long_path.substr(0, 1022) + "\" cannot be opened: No such file or directory)"},
        {{{"HZ", "0"}, {"PROC_NET_PSCHED", good.c_str()}},
         "kernel clock rate: 100 (the default, since \"HZ\" is \"0\", which gives no rate)"},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.first_line);
        child_result c = kestova({"hz"}, r.env);
        EXPECT_EQ(c.status, 0);
        // A note would mean that something is wrong with the rate. Falling back to the default is
        // normal and just explained in the first line.
        EXPECT_EQ(c.out.find("note:"), std::string::npos);
        EXPECT_EQ(c.out.substr(0, c.out.find('\n')), r.first_line);
        // The user rate is a property of the machine, so it is asked for here and not written down
        // as a number.
        long user = sysconf(_SC_CLK_TCK);
        EXPECT_NE(c.out.find("\nuser clock rate: " + std::to_string(user) +
                             " (sysconf _SC_CLK_TCK)\n"),
                  std::string::npos)
            << c.out;
    }
    // A rate the time value reader cannot use is said, and is a fault.
    child_result negative = kestova({"hz"}, {{"HZ", "-7"}});
    // A negative number in HZ is taken over as the rate and not replaced by 100, so the run has to
    // warn about it: status 1 and a note.
    EXPECT_EQ(negative.status, 1);
    EXPECT_EQ(negative.out.rfind("kernel clock rate: -7 (from \"HZ\" = \"-7\")\n"
                                 "note: not positive: every time value with a unit is refused\n",
                                 0),
              0u)
        << negative.out;
    child_result jn = kestova({"hz", "--json"}, {{"HZ", "-5"}});
    EXPECT_TRUE(json_holds(jn.out, R"(.ok == false and .hz == -5
        and .notes == [{"code": "rate_not_positive",
                        "text": "not positive: every time value with a unit is refused"}])"))
        << jn.out;
    // The path goes straight into the jq program between double quotes, which works because a
    // scratch path has none. For the user rate just the type is checked, as its value depends on
    // the machine.
    child_result j = kestova({"hz", "--json"}, {{"PROC_NET_PSCHED", good.c_str()}});
    EXPECT_TRUE(json_holds(j.out, ".command == \"hz\" and .hz == 250 and .source == \"psched\" "
                                  "and .path == \"" + good + "\" and (.user_hz | type) == \"number\""))
        << j.out;
}

// --- check --------------------------------------------------------------------

// Files with something lost in them.
const char lossy_protos[] = "# protocols\n"
                            "20 mine\n"
                            "300 big\n"
                            "2 mykernel\n"
                            "21 mine\n"
                            "justaword\n"
                            "22 never\n"
                            "\n";
// 254 is the built-in main, -5 lies below the range, and "bar" is given to 266 first and to 10
// later. The lower number wins the name, although it comes second.
const char lossy_tables[] = "100 foo\n254 mymain\n-5 neg\n266 bar\n10 bar\n";

TEST(ToolCheck, ReportsWhatTheLibraryWouldLose) {
    scratch s;
    // Of the eight lines three become entries: 20, 2 and 21. 300 is out of range, and "justaword"
    // ends the reading, so "22 never" and the blank line after it are the two lines lost.
    s.write("rt_protos", lossy_protos);
    // The second line is "# " and 509 letters, 511 bytes, and then "5 five". The reader takes 511
    // bytes at a time, so the rest of the comment becomes an entry of its own, and the five lines
    // give five entries. 0x1e is 30, so "bar" in the last line takes the number from "foo".
    s.write("rt_realms", "1 one\n"
                         "# " + std::string(509, 'x') + "5 five\n"
                         "7 9\n"
                         "0x1e foo # comment\n"
                         "30 bar\n");
    s.write("rt_scopes", "  # only good lines\n1 mine\n");
    s.write("rt_tables", lossy_tables);
    const std::string d = s.dir();
    // The directory is given with a final slash, and the paths in the output must still have just
    // one.
    child_result c = kestova({"check", "--dir", d + "/"});
    EXPECT_EQ(c.status, 1);
    EXPECT_EQ(c.err, "");
    // The files come in a fixed order, and the findings add up to 10: 3 for realms, none for
    // scopes, 4 for protos and 3 for tables. An absent file is mentioned but is no finding. A
    // replaced "kernel" no longer reads as 2, while "main" still reads as 254: the two tables
    // differ in this, and the text has to say so.
    EXPECT_EQ(c.out,
              d + "/rt_dsfield: not present; the built-in names stand\n" +
              d + "/rt_realms:2: longer than 511 bytes: its bytes from 512 on are read as a "
                  "line of their own, which is read as an entry\n" +
              d + "/rt_realms:3: the name \"9\" reads as 7, not as the number 9 it spells\n" +
              d + "/rt_realms:5: 30 prints as \"bar\" instead of the name \"foo\" of line 4; "
                  "\"foo\" no longer reads as 30\n" +
              d + "/rt_realms: 5 lines, 5 entries, 3 findings\n" +
              d + "/rt_scopes: 2 lines, 1 entry, 0 findings\n" +
              d + "/rt_protos:3: number 300 is out of range (0..255): the entry \"big\" is "
                  "ignored\n" +
              d + "/rt_protos:4: 2 prints as \"mykernel\" instead of the built-in name "
                  "\"kernel\" once the file is read; \"kernel\" no longer reads as 2\n" +
              d + "/rt_protos:5: the name \"mine\" is given to 20 (line 2) and 21 (line 5): "
                  "it reads as 20\n" +
              d + "/rt_protos:6: malformed line \"justaword\": the library stops reading here "
                  "and never reads the 2 lines after it\n" +
              d + "/rt_protos: 8 lines, 3 entries, 4 findings\n" +
              d + "/rt_tables:2: 254 prints as \"mymain\" instead of the built-in name "
                  "\"main\"; \"main\" still reads as 254\n" +
              d + "/rt_tables:3: number -5 is out of range (0..2147483647): the entry \"neg\" "
                  "is ignored\n" +
              d + "/rt_tables:5: the name \"bar\" is given to 10 (line 5) and 266 (line 4): it "
                  "reads as 10\n" +
              d + "/rt_tables: 5 lines, 4 entries, 3 findings\n"
              "check: 10 findings: something would be lost\n");
    child_result j = kestova({"--json", "check", "--dir", d});
    EXPECT_EQ(j.status, 1);
    // The malformed line is picked by its kind and compared as a whole object, so each field of it
    // is fixed, among them the message that the library itself would print. $dir is the directory
    // here, which the filter puts into that message.
    EXPECT_TRUE(json_holds(j.out, R"(.command == "check" and .ok == false and .findings == 10
        and (.files | map(.file)) == ["rt_dsfield", "rt_realms", "rt_scopes", "rt_protos",
                                      "rt_tables"]
        and .files[0].present == false
        and (.files[3].findings[] | select(.kind == "malformed"))
            == {"line": 6, "kind": "malformed",
                "message": "malformed line \"justaword\": the library stops reading here and never reads the 2 lines after it",
                "text": "justaword", "unread_lines": 2,
                "library_message": ("Database " + $dir + "/rt_protos is corrupted at justaword\n\n")})",
                           d))
        << j.out;
}

TEST(ToolCheck, CleanAbsentAndUnreadable) {
    scratch s;
    // A line of 511 bytes and its newline: the newline alone is the
    // second piece, a blank line.
    s.write("rt_protos", "# mine\n42 mine\n\t43\tyours # comment\n# " + std::string(509, 'c') +
                             "\n");
    child_result c = kestova({"check", "--dir", s.dir()});
    // The files that are missing do not count against the directory: a good rt_protos alone gives
    // status 0.
    EXPECT_EQ(c.status, 0);
    EXPECT_NE(c.out.find("/rt_protos: 4 lines, 2 entries, 0 findings\n"), std::string::npos)
        << c.out;
    EXPECT_NE(c.out.find("\ncheck: nothing would be lost\n"), std::string::npos) << c.out;

    // A draft directory that is not there, or a file given as one, is one
    // error, not a report of five absent files.
    const std::string file = s.dir() + "/rt_protos";
    // In both cases the run ends with status 2 and no report. Treating a mistyped directory as
    // five absent files would say that nothing would be lost, which is the wrong answer for a
    // directory nobody looked at.
    struct {
        std::string dir;
        std::string code;
        std::string message;
    } wrong[] = {
        {s.dir() + "/nothing-here", "no_directory",
         "kestova: check: cannot read the directory \"" + s.dir() +
             "/nothing-here\": No such file or directory\n"},
        {file, "not_directory", "kestova: check: \"" + file + "\" is not a directory\n"},
    };
    for (const auto &w : wrong) {
        SCOPED_TRACE(w.dir);
        child_result none = kestova({"check", "--dir", w.dir});
        EXPECT_EQ(none.status, 2);
        EXPECT_EQ(none.out, "");
        EXPECT_EQ(none.err, w.message);
        child_result j = kestova({"check", "--json", "--dir", w.dir});
        EXPECT_EQ(j.status, 2);
        // The expected code goes in as $dir, since it changes from row to row.
        EXPECT_TRUE(json_holds(j.out, ".command == \"check\" and .ok == false and "
                                      ".error.code == $dir",
                               w.code))
            << j.out;
    }

    // The library reads regular files alone.
    ASSERT_EQ(std::system(("mkdir '" + s.dir() + "/rt_tables'").c_str()), 0);
    child_result dir = kestova({"check", "--dir", s.dir()});
    // Unlike a wrong --dir, this is a finding with status 1: the directory was read, and one of
    // its entries is a directory where a file should be.
    EXPECT_EQ(dir.status, 1);
    EXPECT_NE(dir.out.find("/rt_tables: is not a regular file; the library reads nothing from "
                           "it\n"),
              std::string::npos)
        << dir.out;
}

// check reads as the library does: the vendor directory's file where the
// configuration directory has none (with --dir, only when --vendor-dir is
// given too), then the drop-ins of both; each finding names its file.
TEST(ToolCheck, VendorDirectoryAndDropIns) {
    // conf stands for the configuration directory and vendor for the one with the files that come
    // with the system. Each has its own drop-in directory, so the two runs below can tell which of
    // them was read.
    scratch conf, vendor;
    ASSERT_EQ(std::system(("mkdir '" + conf.dir() + "/rt_protos.d' '" + vendor.dir() +
                           "/rt_tables.d'").c_str()),
              0);
    conf.write("rt_protos", "20 a\n");
    // The middle line ends the reading of this file, so 22 is lost. The next drop-in is still
    // read, as its finding shows: 23 is given the name "a", which 20 already has.
    conf.write("rt_protos.d/10.conf", "21 b\nbroken\n22 never\n");
    conf.write("rt_protos.d/20.conf", "23 a\n");
    vendor.write("rt_tables", "100 vend\n");
    vendor.write("rt_tables.d/x.conf", "101 x\n");
    const std::string d = conf.dir(), v = vendor.dir();
    child_result alone = kestova({"check", "--dir", d});
    EXPECT_EQ(alone.status, 1);
    // The summary counts 1 line, which is that of the main file, but 3 entries from all three
    // files: 20, 21 and 23. The drop-ins are read in the order of their names and have their own
    // line counts. A place in another file is named by its path.
    EXPECT_NE(alone.out.find(d + "/rt_protos.d/10.conf:2: malformed line \"broken\": the library "
                                 "stops reading here and never reads the 1 line after it\n" +
                             d + "/rt_protos.d/20.conf:1: the name \"a\" is given to 20 (line 1) "
                                 "and 23 (" + d + "/rt_protos.d/20.conf:1): it reads as 20\n" +
                             d + "/rt_protos.d/10.conf: 3 lines\n" + d +
                             "/rt_protos.d/20.conf: 1 line\n" + d +
                             "/rt_protos: 1 line, 3 entries, 2 findings\n"),
              std::string::npos)
        << alone.out;
    // The vendor directory was not given, so its rt_tables must not be used, and the table counts
    // as absent.
    EXPECT_NE(alone.out.find(d + "/rt_tables: not present; the built-in names stand\n"),
              std::string::npos)
        << alone.out;
    child_result both = kestova({"check", "--list", "--dir", d, "--vendor-dir", v});
    // conf has no rt_tables, so the vendor's file takes its place, together with the vendor's
    // drop-in. In the list each name is followed by the file and line it came from.
    EXPECT_NE(both.out.find(v + "/rt_tables.d/x.conf: 1 line\n" + v +
                            "/rt_tables: 1 line, 2 entries, 0 findings\n"
                            "         100  \"vend\"  (" + v + "/rt_tables:1)\n"
                            "         101  \"x\"  (" + v + "/rt_tables.d/x.conf:1)\n"),
              std::string::npos)
        << both.out;
    // The same options before the command.
    EXPECT_EQ(kestova({"--vendor-dir", v, "--dir", d, "check", "--list"}).out, both.out);
    child_result j = kestova({"check", "--json", "--dir", d});
    // rt_protos is the fourth of the five files, hence index 3. A finding in a drop-in names that
    // file, since its line number would otherwise be taken for one of the main file.
    EXPECT_TRUE(json_holds(j.out, R"(.files[3].dropins == [($dir + "/rt_protos.d/10.conf"),
                                                           ($dir + "/rt_protos.d/20.conf")]
        and (.files[3].findings[] | select(.kind == "malformed") | [.file, .line])
            == [($dir + "/rt_protos.d/10.conf"), 2])", d))
        << j.out;
}

// A draft directory: what the tables would become with its files, by the
// library's own loader, for parse, name and route, and check --list.
TEST(ToolDirectory, AnswersFromADraft) {
    scratch s;
    s.write("rt_tables", "100 isp1\n254 mymain\n");
    // "mine" stands before the malformed line and is read; the second line makes the loader
    // complain. So the run below shows an answer and a message from the same file.
    s.write("rt_protos", "42 mine\nbroken\n");
    const std::string d = s.dir();
    child_result route = kestova({"route", "--dir", d, "10.0.0.0/8", "table", "isp1", "proto",
                                  "mine"});
    // The complaint about the malformed line does not change the status: all words of the command
    // were read.
    EXPECT_EQ(route.status, 0) << route.err;
    EXPECT_NE(route.out.find("\"isp1\"        rttable  100 (0x64), prints as \"isp1\"\n"),
              std::string::npos)
        << route.out;
    EXPECT_NE(route.out.find("\"mine\"        rtprot   42 (0x2a), prints as \"mine\"\n"),
              std::string::npos)
        << route.out;
    // The loader's own message, as the library's load gives it.
    EXPECT_EQ(route.err, "Database " + d + "/rt_protos is corrupted at broken\n\n");
    child_result name = kestova({"name", "--dir", d + "/", "rttable", "100", "254"});
    // The name from the draft is printed for 254 in place of the built-in "main". The directory is
    // given with a final slash again.
    EXPECT_EQ(name.out, "\"100\"  100 (0x64), prints as \"isp1\"\n"
                        "\"254\"  254 (0xfe), prints as \"mymain\"\n");
    child_result unknown = kestova({"parse", "--dir", d, "rttable", "isp2"});
    EXPECT_EQ(unknown.status, 1);
    // The refusal names the file of the draft directory and ends right after it, without "(not
    // present)", since the file is there.
    EXPECT_NE(unknown.err.find("those of \"" + d + "/rt_tables\"\n"), std::string::npos)
        << unknown.err;
    // Without --dir, the library's own directory answers (the test build's,
    // with no files).
    KESTOVA_SCENARIO(own, {}, [] { exec_scenario_kestova({"parse", "rttable", "isp1"}); });
    // The same word that reads as 100 with the draft is refused here, which shows that the answer
    // above came from --dir.
    EXPECT_EQ(own.child.status, 1);
    // The three commands take the directory in the same way, so a missing one must stop each of
    // them with status 2 and a message in its own name, and not fall back to the built-in names.
    for (const char *command : {"parse", "name", "route"}) {
        SCOPED_TRACE(command);
        child_result bad = kestova({command, "--dir", d + "/none", "rttable", "1"});
        EXPECT_EQ(bad.status, 2);
        EXPECT_EQ(bad.err, std::string("kestova: ") + command + ": cannot read the directory \"" +
                               d + "/none\": No such file or directory\n");
    }

    child_result list = kestova({"check", "--list", "--dir", d});
    EXPECT_EQ(list.status, 1);
    // For a table without a file the list gives the built-in names. The numbers are set to the
    // right in 12 columns, and the names follow in the order of the numbers.
    EXPECT_NE(list.out.find(d + "/rt_scopes: not present; the built-in names stand\n"
                                "           0  \"global\"  (built in)\n"
                                "         200  \"site\"  (built in)\n"
                                "         253  \"link\"  (built in)\n"
                                "         254  \"host\"  (built in)\n"
                                "         255  \"nowhere\"  (built in)\n"),
              std::string::npos)
        << list.out;
    EXPECT_NE(list.out.find("          16  \"dhcp\"  (built in)\n          42  \"mine\"  (" + d +
                            "/rt_protos:1)\n"),
              std::string::npos)
        << list.out;
    // 254 appears twice: first with the name it now prints as, then with "main", which still reads
    // as 254. The built-in names without a rival in the file stay in the list.
    EXPECT_NE(list.out.find("/rt_tables: 2 lines, 2 entries, 1 finding\n"
                            "         100  \"isp1\"  (" + d + "/rt_tables:1)\n"
                            "         253  \"default\"  (built in)\n"
                            "         254  \"mymain\"  (" + d + "/rt_tables:2)\n"
                            "         254  \"main\"  (built in)\n"
                            "         255  \"local\"  (built in)\n"),
              std::string::npos)
        << list.out;
    child_result j = kestova({"check", "--json", "--list", "--dir", d});
    // The JSON list has the same order and the same two entries for 254. rt_dsfield has no file
    // here, and its one built-in name is "0" for the number 0.
    EXPECT_TRUE(json_holds(j.out, R"((.files | map(.file)) == ["rt_dsfield", "rt_realms",
        "rt_scopes", "rt_protos", "rt_tables"]
        and .files[4].names == [{"number": 100, "name": "isp1", "from": ($dir + "/rt_tables:1")},
                                {"number": 253, "name": "default", "from": "built in"},
                                {"number": 254, "name": "mymain", "from": ($dir + "/rt_tables:2")},
                                {"number": 254, "name": "main", "from": "built in"},
                                {"number": 255, "name": "local", "from": "built in"}]
        and .files[0].names == [{"number": 0, "name": "0", "from": "built in"}])", d))
        << j.out;
}

// check knows the built-in names of each table: they are the names the
// library gives the numbers 0..255 when no file is there.
// The library's names come from the test build's command with no files
// at its directory, so the machine's files cannot add to them.
TEST(ToolCheck, KnowsTheLibrarysBuiltInNames) {
    // The first of each pair is the kind as the name command knows it, the second the file of the
    // same table as check looks for it.
    const std::pair<const char *, const char *> tables[] = {
        {"dsfield", "rt_dsfield"}, {"realm", "rt_realms"}, {"scope", "rt_scopes"},
        {"rtprot", "rt_protos"},   {"rttable", "rt_tables"},
    };
    for (const auto &[kind, file] : tables) {
        SCOPED_TRACE(file);
        std::vector<std::string> args{"name", kind};
        // Gives all 256 numbers a new name, t0 to t255. Then check has to report each built-in
        // name of the table as replaced, and so shows all the names it knows. As the new names
        // differ from one another, they do not clash.
        std::string every_number;
        for (int n = 0; n < 256; ++n) {
            args.push_back(std::to_string(n));
            every_number += std::to_string(n) + " t" + std::to_string(n) + "\n";
        }
        // library collects what the library answers, tool what check believes. Both are filled
        // from text by number, so the comparison at the end tells exactly which name differs.
        std::map<int, std::string> library, tool;
        KESTOVA_SCENARIO(built_in, {}, [&args] { exec_scenario_kestova(args); });
        std::istringstream names(built_in.child.out);
        // The whole line has to match and must end with the closing quote, so lines that end in
        // "(no name)" are passed over and just the real names are kept.
        const std::regex named(R"re("(\d+)" +\d+ \(0x[0-9a-f]+\), prints as "(.*)")re");
        std::smatch m;
        for (std::string line; std::getline(names, line);)
            if (std::regex_match(line, m, named)) library[std::stoi(m[1])] = m[2];

        scratch s;
        s.write(file, every_number);
        std::istringstream found(kestova({"check", "--dir", s.dir()}).out);
        // The name ends at a quote followed by a blank or a semicolon, because the sentence goes
        // on in two ways: "once the file is read" for some tables and a semicolon for the routing
        // tables.
        const std::regex replaced(R"re(.*:\d+: (\d+) prints as "t\d+" instead of the built-in name "(.*?)"[ ;].*)re");
        for (std::string line; std::getline(found, line);)
            if (std::regex_match(line, m, replaced)) tool[std::stoi(m[1])] = m[2];
        // If the patterns no longer fitted the output, both maps would be empty and equal, and the
        // test would pass without having compared anything.
        EXPECT_FALSE(library.empty());
        EXPECT_EQ(tool, library);
    }
}

// --- the library's own directory ----------------------------------------------

// With the files at the directory the library reads (the test build's),
// check reads that directory by default, and what the library
// says while loading reaches the user unchanged.
// The library, reading the files that check reports on, does what check
// says: the lower of two numbers wins a name, replaced and ignored names
// and the lines after a malformed one do not read, a routing table keeps
// its built-in name.
TEST(ToolScenario, TheLibraryDoesWhatCheckSays) {
    // These are the same two texts that the check test reports on, so the answers of the library
    // here can be held against the findings there.
    const kestova_test::file_set files = {{"rt_protos", lossy_protos},
                                          {"rt_tables", lossy_tables}};
    KESTOVA_SCENARIO(protos, files, [] {
        exec_scenario_kestova({"parse", "rtprot", "mine", "kernel", "big", "never", "mykernel"});
    });
    // Three of the five words are refused, which alone makes the status 1.
    EXPECT_EQ(protos.child.status, 1);
    // "mine" was given to 20 and 21, and the lower number is the answer. 2 prints as "mykernel"
    // since the file replaced its name.
    EXPECT_EQ(protos.child.out, "\"mine\"      20 (0x14), prints as \"mine\"\n"
                                "\"mykernel\"  2 (0x2), prints as \"mykernel\"\n");
    const std::string no_name = " is neither a name of the table nor a number 0..255; the names "
                                "are the built-in ones and those of \"" KESTOVA_TEST_CONFDIR
                                "/rt_protos\"\n";
    // The loader's message comes once although five words are read, and it stands before the
    // refusals. "big" had a number out of range, "never" stood after the malformed line and
    // "kernel" was replaced, yet all three look the same to the user, which is why check exists to
    // tell them apart.
    EXPECT_EQ(protos.child.err,
              "Database " KESTOVA_TEST_CONFDIR "/rt_protos is corrupted at justaword\n\n"
              "kestova: rtprot: \"kernel\" refused: \"kernel\"" + no_name +
              "kestova: rtprot: \"big\" refused: \"big\"" + no_name +
              "kestova: rtprot: \"never\" refused: \"never\"" + no_name);

    KESTOVA_SCENARIO(tables, files, [] {
        exec_scenario_kestova({"parse", "rttable", "bar", "main", "mymain", "neg"});
    });
    EXPECT_EQ(tables.child.status, 1);
    // "main" still reads as 254 but prints as "mymain": in this table the old name is kept for
    // reading. "bar" is 10, the lower of its two numbers.
    EXPECT_EQ(tables.child.out, "\"bar\"     10 (0xa), prints as \"bar\"\n"
                                "\"main\"    254 (0xfe), prints as \"mymain\"\n"
                                "\"mymain\"  254 (0xfe), prints as \"mymain\"\n");
    EXPECT_EQ(tables.child.err, "kestova: rttable: \"neg\" refused: \"neg\" is neither a name of "
                                "the table nor a number 0..4294967295; the names are the built-in "
                                "ones and those of \"" KESTOVA_TEST_CONFDIR "/rt_tables\"\n");
}

TEST(ToolScenario, TheLibrarysDirectoryAndMessages) {
    // The malformed line is the last one, so nothing after it is lost, and the entry before it
    // still replaces the built-in "zebra".
    const kestova_test::file_set files = {{"rt_protos", "11 myzebra\njustaword\n"}};
    const std::string protos = std::string(KESTOVA_TEST_CONFDIR) + "/rt_protos";
    KESTOVA_SCENARIO(route, files, [] {
        exec_scenario_kestova({"route", "10.0.0.0/8", "proto", "myzebra"});
    });
    // The damaged file does not make the request fail: "myzebra" was read before the bad line.
    EXPECT_EQ(route.child.status, 0) << route.child.err;
    EXPECT_NE(route.child.out.find("\"myzebra\"     rtprot   11 (0xb), prints as \"myzebra\"\n"),
              std::string::npos)
        << route.child.out;
    EXPECT_EQ(route.child.err, "Database " + protos + " is corrupted at justaword\n\n");

    KESTOVA_SCENARIO(check, files, [] { exec_scenario_kestova({"check"}); });
    EXPECT_EQ(check.child.status, 1);
    // No --dir is given, so these paths show that check looks at the library's own directory by
    // default. The message about the malformed line is kept even when it has to say that 0 lines
    // are lost.
    EXPECT_NE(check.child.out.find(protos + ":1: 11 prints as \"myzebra\" instead of the "
                                            "built-in name \"zebra\" once the file is read; "
                                            "\"zebra\" no longer reads as 11\n" +
                                   protos + ":2: malformed line \"justaword\": the library "
                                            "stops reading here and never reads the 0 lines "
                                            "after it\n"),
              std::string::npos)
        << check.child.out;

    KESTOVA_SCENARIO(json, files, [] {
        exec_scenario_kestova({"--json", "parse", "rtprot", "myzebra", "zebra"});
    });
    EXPECT_EQ(json.child.status, 1);
    // The file is loaded when the first word needs it, so the library's message belongs to that
    // word; the second word is refused but has no diagnostic of its own. $dir is the directory of
    // the test build.
    EXPECT_TRUE(json_holds(json.child.out, R"(.words[0].number == 11
        and .words[0].diagnostic == "Database " + $dir + "/rt_protos is corrupted at justaword\n\n"
        and .words[1].ok == false and (.words[1] | has("diagnostic") | not))",
                           KESTOVA_TEST_CONFDIR))
        << json.child.out;
}

// kestova(1) gives the KESTOVA_E_* code of each JSON code of a refusal:
// for words of each kind the command refuses, the page's code for the
// command's JSON code is the one the library's checked reader gives, and
// the command's reason is the library's text.
TEST(ToolCodes, JsonCodesMapAsThePageSays) {
    // This test runs jq by itself and not through json_holds, so it has to look for it and leave
    // early when it is missing.
    if (std::string(KESTOVA_JQ).empty()) {
        kestova_test::skip_or_fail("jq is missing (Debian: jq; scripts/install-deps installs it)");
        return;
    }
    // The page's list: ".B KESTOVA_E_NAME" followed by ".BR json_code ," lines.
    std::ifstream page(KESTOVA_SOURCE_DIR "/docs/man/kestova.1.in");
    // Maps the code in the JSON output, such as "above", to the constant that the page lists it
    // under. current holds the constant whose lines are being read and is empty outside such a
    // list.
    std::map<std::string, std::string> page_code;
    std::string line, current;
    while (std::getline(page, line)) {
        if (line.rfind(".B KESTOVA_E_", 0) == 0) {
            // Drops the ".B " in front, so the constant's name remains.
            current = line.substr(3);
        } else if (!current.empty() && line.rfind(".BR ", 0) == 0) {
            // Takes the word between the ".BR " and the next blank: from ".BR empty ," it keeps
            // "empty". Several such lines may follow one constant, and all of them get it.
            page_code[line.substr(4, line.find(' ', 4) - 4)] = current;
        } else {
            // Any other line ends the list, so a ".BR" line elsewhere on the page is not taken for
            // a code of the last constant.
            current.clear();
        }
    }
    // If the page were laid out differently, the loop above would find little or nothing. This
    // tells it at once, before the cases fail one by one.
    ASSERT_GT(page_code.size(), 10u);
    // The page is text and the library gives numbers, so the constants are listed with their
    // spelling. A constant that can come up in a case has to be in this list.
    const std::map<int, std::string> names = {
        {KESTOVA_E_SYNTAX, "KESTOVA_E_SYNTAX"}, {KESTOVA_E_RANGE, "KESTOVA_E_RANGE"},
        {KESTOVA_E_FAMILY, "KESTOVA_E_FAMILY"}, {KESTOVA_E_LENGTH, "KESTOVA_E_LENGTH"},
        {KESTOVA_E_UNKNOWN_NAME, "KESTOVA_E_UNKNOWN_NAME"}, {KESTOVA_E_INVALID, "KESTOVA_E_INVALID"}};
    // Each case holds its word twice, once for the command and once in the call of the library's
    // reader. Both must be the same word, with the same family and base, or the comparison means
    // nothing.
    struct word_case {
        std::vector<std::string> args;  // after "parse --json"
        std::function<int(kestova_error *)> checked;
    };
    // Places for the results of the readers. They are never looked at, since the cases are all
    // refusals, and the lambdas refer to them, so they have to be declared before the table.
    net_prefix p;
    uint32_t u32;
    uint8_t u8;
    unsigned ticks;
    unsigned char mac[32];
    // The words are chosen to reach different reasons: text after a number, an empty word, a value
    // or length past its limit, a netmask with a gap, the wrong family, an unknown unit, a
    // negative time. A base or family of 0 leaves the choice to the word, as it does for the
    // command without options.
    const std::vector<word_case> cases = {
        {{"u32", "12x"}, [&](kestova_error *e) { return kestova_parse_u32(&u32, "12x", 0, e); }},
        {{"u32", ""}, [&](kestova_error *e) { return kestova_parse_u32(&u32, "", 0, e); }},
        {{"u8", "256"}, [&](kestova_error *e) { return kestova_parse_u8(&u8, "256", 0, e); }},
        {{"prefix", "10.0.0.0/33"}, [&](kestova_error *e) { return kestova_parse_prefix(&p, "10.0.0.0/33", 0, 0, e); }},
        {{"prefix", "300.1.2.3/8"}, [&](kestova_error *e) { return kestova_parse_prefix(&p, "300.1.2.3/8", 0, 0, e); }},
        {{"prefix", "10.0.0.0/255.0.255.0"}, [&](kestova_error *e) { return kestova_parse_prefix(&p, "10.0.0.0/255.0.255.0", 0, 0, e); }},
        {{"addr", "--family", "inet", "2001:db8::1"}, [&](kestova_error *e) { return kestova_parse_addr(&p, "2001:db8::1", AF_INET, 0, e); }},
        {{"addr", "1.2.3.4.5"}, [&](kestova_error *e) { return kestova_parse_addr(&p, "1.2.3.4.5", 0, 0, e); }},
        {{"jiffies", "3xs"}, [&](kestova_error *e) { return kestova_parse_jiffies(&ticks, "3xs", 0, nullptr, e); }},
        {{"jiffies", "-1.5s"}, [&](kestova_error *e) { return kestova_parse_jiffies(&ticks, "-1.5s", 0, nullptr, e); }},
        {{"lladdr", "00:zz"}, [&](kestova_error *e) { return kestova_parse_lladdr(mac, 32, "00:zz", 0, e); }},
        {{"lladdr", "00:100"}, [&](kestova_error *e) { return kestova_parse_lladdr(mac, 32, "00:100", 0, e); }},
    };
    for (const auto &c : cases) {
        std::vector<std::string> args = {"parse", "--json"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        SCOPED_TRACE(args[2] + " " + args.back());
        child_result r = kestova(args);
        scratch s;
        const std::string doc = s.write("doc.json", r.out);
        // With -r jq writes plain strings, the code on the first line and the text on the second,
        // so two reads are enough. The filter has no single quotes and can stand on the command
        // line.
        FILE *jq = popen((std::string(KESTOVA_JQ) + " -r '.words[0].error.code, .words[0].error.text' '" +
                          doc + "'").c_str(), "r");
        ASSERT_NE(jq, nullptr);
        char buf[512];
        // When jq gives nothing, the code stays empty, and the check against the page fails below
        // with a clear message.
        std::string code = std::fgets(buf, sizeof buf, jq) ? buf : "";
        std::string text = std::fgets(buf, sizeof buf, jq) ? buf : "";
        pclose(jq);
        // fgets keeps the newline, which is taken off before the comparison. The buffer of 512
        // bytes holds either line whole, as the reasons are short.
        if (!code.empty()) code.pop_back();
        if (!text.empty()) text.pop_back();
        kestova_error e;
        // The code starts at 0, so a value found in it after the call was put there by the reader.
        e.code = 0;
        EXPECT_EQ(c.checked(&e), -1);
        // These two checks come before the comparison: operator[] on page_code would add an empty
        // entry for an unknown code, and at() on names would throw for an unlisted constant.
        ASSERT_TRUE(page_code.count(code)) << "the page gives no code for " << code;
        ASSERT_TRUE(names.count(e.code)) << e.code;
        EXPECT_EQ(page_code[code], names.at(e.code)) << code;
        // The command adds nothing of its own to the reason: its JSON text has to be the library's
        // text, letter for letter.
        EXPECT_EQ(text, e.text);
    }
}

}  // namespace
