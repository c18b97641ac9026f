// SPDX-License-Identifier: MIT
// Copyright the kestova developers
// kestova: shows what libkestova makes of words, name database files,
// batch files and the clock rate.
#include "commands.h"
#include "json.h"
#include "text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace kestova_tool;

// Picks the subcommand named on the command line and runs it with its options gathered into one
// argument list. The table of these records drives the dispatch, the help text and the list of
// accepted names. run first settles json_output, then collects the options standing before the
// command, and finally calls the matching function; main passes the resulting status through
// close_output, whose result is the exit status.
struct command {
    const char *name;
    int (*run)(int argc, char **argv);
    const char *synopsis;
    const char *what;
};

// A new row is enough for dispatch and help, but an option of the command that takes a separate
// value must also be listed in takes_value.
const command commands[] = {
    {"route", route_command, "route WORD...", "read a route's words as a routing tool does"},
    {"parse", parse_command, "parse KIND WORD...", "read each word with the reader of KIND"},
    {"name", name_command, "name KIND NUMBER...", "convert each number to its name"},
    {"match", match_command, "match PREFIX [ADDR...]", "print the addresses inside a prefix"},
    {"grep", grep_command, "grep PATTERN [FILE...]", "print the lines holding an address inside"},
    {"check", check_command, "check [--dir DIR]", "check the name database files"},
    {"batch", batch_command, "batch [FILE|-]", "show a batch file's logical lines and words"},
    {"hz", hz_command, "hz", "show the clock rates and where they come from"},
};

int help() {
    std::string t = "usage: kestova [OPTIONS] COMMAND [OPTIONS] [WORDS...]\n"
                    "\n"
                    "Shows what the kestova library makes of command-line words, name\n"
                    "database files, batch files and the clock rate.\n"
                    "\n"
                    "commands:\n";
    for (const auto &c : commands) {
        char line[120];
        // A row over 119 characters would be cut and lose its newline; a synopsis over 24 only
        // pushes its description to the right.
        std::snprintf(line, sizeof line, "  %-24s %s\n", c.synopsis, c.what);
        t += line;
    }
    t += "\n"
         "options (those of the command too, before it or after it):\n"
         "  --json       one JSON document on standard output\n"
         "  --json-lines one JSON object a word or line as each is read, then a summary\n"
         "  --help, -h   help, of a command when given after it\n"
         "  --version    the version\n"
         "\n"
         "Exit status: 0 all good, 1 some word refused (for match: nothing matched;\n"
         "for check: something would be lost), 2 usage error or trouble reading the\n"
         "input or writing the output.  See kestova(1).\n";
    return print_help(nullptr, t);
}

std::string command_names() {
    std::vector<std::string> names;
    for (const auto &c : commands) names.emplace_back(c.name);
    return join(names);
}

}  // namespace

namespace {

// The options of the subcommands that take a value: before the command,
// "--dir DIR" stands for the two words that follow it after the command.
bool takes_value(std::string_view option) {
    // Only whole words match, so "--dir=DIR" stays one word and does not claim the next. An option
    // missing here would have its value taken for the command name.
    for (const char *o : {"--base", "--family", "--len", "--dir", "--vendor-dir", "--file", "-f",
                          "-e", "--regexp"})
        if (option == o) return true;
    return false;
}

int run(int argc, char **argv) {
    // Done before any option is acted on, so that "--version --json" prints JSON although
    // --version comes first. Words after "--" do not count.
    for (int k = 1; k < argc && std::strcmp(argv[k], "--") != 0; ++k)
        if (std::strcmp(argv[k], "--json") == 0 || std::strcmp(argv[k], "--json-lines") == 0)
            json_output = true;
    // Options before the command are handed to it as if they came first
    // after it.
    std::vector<char *> before;
    int i = 1;
    // Stops at the first word that is not an option, which is the command; "-" alone counts as
    // such a word.
    for (; i < argc && argv[i][0] == '-' && argv[i][1] != '\0'; ++i) {
        std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            return help();
        } else if (a == "--version") {
            if (json_output) {
                kestova_tool::json doc = kestova_tool::json::object();
                doc.set("command", "version").set("version", KESTOVA_TOOL_VERSION).set("ok", true);
                print_json(doc);
            } else {
                std::printf("kestova %s\n", KESTOVA_TOOL_VERSION);
            }
            return status_ok;
        } else if (a == "--") {
            return usage_error(nullptr, "\"--\" before the command; it ends the options of "
                                        "the command, after its name");
        }
        before.push_back(argv[i]);
        if (takes_value(a)) {
            if (i + 1 == argc) return usage_error(nullptr, "option " + a + " needs a value");
            // The value is kept next to its option, so "--dir /x check" calls check_command with
            // "--dir" and "/x".
            before.push_back(argv[++i]);
        }
    }
    auto not_json = [](const char *o) {
        return std::strcmp(o, "--json") != 0 && std::strcmp(o, "--json-lines") != 0;
    };
    // With no command, before may hold nothing but the JSON switches, which leads to "no command
    // given"; any other word is reported by name, the first one found.
    auto stray = std::find_if(before.begin(), before.end(), not_json);
    if (i == argc && stray != before.end())
        return usage_error(nullptr, "unknown option " + quote(*stray) +
                                        " with no command after it; accepted: --json, "
                                        "--json-lines, --help, --version, or the options "
                                        "of a command");
    if (i == argc) return usage_error(nullptr, "no command given; accepted: " + command_names());
    for (const auto &c : commands) {
        if (std::strcmp(argv[i], c.name) != 0) continue;
        std::vector<char *> rest(before);
        rest.insert(rest.end(), argv + i + 1, argv + argc);
        return c.run(int(rest.size()), rest.data());
    }
    return usage_error(nullptr,
                       "unknown command " + quote(argv[i]) + "; accepted: " + command_names());
}

}  // namespace

int main(int argc, char **argv) {
    guard_standard_descriptors();
    return close_output(run(argc, argv));
}
