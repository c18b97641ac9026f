/* SPDX-License-Identifier: MIT */
/* Copyright the kestova developers */
// The command lines of "match" and "grep", read as grep reads its own:
// short options clustered ("-vc", "-epattern", "-e pattern"), long ones
// with "=" or the next argument, "--" ending them, "-" an operand, and any
// other word beginning with "-" an unknown option wherever it stands.
#pragma once

#include <string>
#include <vector>

namespace kestova_tool {

struct filter_option {
    char short_name;        // 0: none
    const char *long_name;  // without "--"; null: none
    bool takes_value;
};

struct filter_arguments {
    bool json = false, json_lines = false, help = false;
    // Each option given, in order: its entry in the table and its value.
    std::vector<std::pair<const filter_option *, std::string>> given;
    std::vector<const char *> operands;

    bool has(char short_name, const char *long_name) const;
    // Values of the option, in order.
    std::vector<std::string> values(char short_name, const char *long_name) const;
    // The last value, or null.
    const char *value(char short_name, const char *long_name) const;
};

// Reads argv[0..argc) with the table; "--json", "--json-lines" and
// "--help" are every command's, "-h" too unless the table has it.  Prints
// a usage error and returns false for an unknown option or one without its
// value.
bool read_filter_arguments(const char *command, int argc, char **argv,
                           const std::vector<filter_option> &table, filter_arguments &out);

}  // namespace kestova_tool
