// SPDX-License-Identifier: MIT
// Copyright the kestova developers
// kestova: shows what libkestova makes of words, name database files,
// batch files and the clock rate.
#include "commands.h"
#include "json.h"
#include "text.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

using namespace kestova_tool;

struct command {
    const char *name;
    int (*run)(int argc, char **argv);
    const char *synopsis;
    const char *what;
};

const command commands[] = {
    {"route", route_command, "route WORD...", "read a route's words as a routing tool does"},
    {"parse", parse_command, "parse KIND WORD...", "read each word with the reader of KIND"},
    {"name", name_command, "name KIND NUMBER...", "convert each number to its name"},
    {"match", match_command, "match PREFIX [ADDR...]", "print the addresses inside a prefix"},
    {"check", check_command, "check [--dir DIR]", "check the name database files"},
    {"batch", batch_command, "batch [FILE|-]", "show a batch file's logical lines and words"},
    {"hz", hz_command, "hz", "show the clock rates and where they come from"},
};

int help() {
    std::string t = "usage: kestova [--json] COMMAND [OPTIONS] [WORDS...]\n"
                    "\n"
                    "Shows what the kestova library makes of command-line words, name\n"
                    "database files, batch files and the clock rate.\n"
                    "\n"
                    "commands:\n";
    for (const auto &c : commands) {
        char line[120];
        std::snprintf(line, sizeof line, "  %-24s %s\n", c.synopsis, c.what);
        t += line;
    }
    t += "\n"
         "options (after the command too):\n"
         "  --json       one JSON document on standard output\n"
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

int run(int argc, char **argv) {
    for (int k = 1; k < argc && std::strcmp(argv[k], "--") != 0; ++k)
        if (std::strcmp(argv[k], "--json") == 0) json_output = true;
    bool json = false;
    int i = 1;
    for (; i < argc && argv[i][0] == '-'; ++i) {
        std::string a = argv[i];
        if (a == "--json") {
            json = true;
        } else if (a == "--help" || a == "-h") {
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
        } else {
            return usage_error(nullptr, "unknown option " + quote(a) +
                                            "; accepted: --json, --help, --version");
        }
    }
    if (i == argc) return usage_error(nullptr, "no command given; accepted: " + command_names());
    for (const auto &c : commands) {
        if (std::strcmp(argv[i], c.name) != 0) continue;
        // A --json before the command counts as one after it.
        std::vector<char *> rest(argv + i + 1, argv + argc);
        static char json_flag[] = "--json";
        if (json) rest.insert(rest.begin(), json_flag);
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
