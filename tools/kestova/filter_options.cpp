// SPDX-License-Identifier: MIT
// Copyright the kestova developers
#include "filter_options.h"

#include "text.h"

#include <cstring>
#include <string_view>

namespace kestova_tool {

namespace {

// Turns an argument vector into options, operands and flags, then answers questions about what was
// given. read_filter_arguments appends each table option to given, with its value, and the query
// methods scan that list through the matcher below, which accepts either the letter or the long
// name; a zero letter or null name matches nothing. The entries in given point into the caller's
// table, so the table must outlive the result.
bool same(const filter_option *o, char short_name, const char *long_name) {
    return (short_name && o->short_name == short_name) ||
           (long_name && o->long_name && std::strcmp(o->long_name, long_name) == 0);
}

std::string accepted(const std::vector<filter_option> &table) {
    std::vector<std::string> names{"--json", "--json-lines", "--help"};
    for (const auto &o : table) {
        if (o.short_name) names.push_back(std::string("-") + o.short_name);
        if (o.long_name) names.push_back(std::string("--") + o.long_name);
    }
    return join(names) + " (\"--\" ends the options)";
}

}  // namespace

bool filter_arguments::has(char short_name, const char *long_name) const {
    for (const auto &[o, v] : given)
        if (same(o, short_name, long_name)) return true;
    return false;
}

std::vector<std::string> filter_arguments::values(char short_name, const char *long_name) const {
    std::vector<std::string> out;
    for (const auto &[o, v] : given)
        if (same(o, short_name, long_name)) out.push_back(v);
    return out;
}

const char *filter_arguments::value(char short_name, const char *long_name) const {
    // Later matches overwrite earlier ones, so "-e a -e b" yields "b". The pointer refers to the
    // string held in given and dies with it; a flag without a value yields "" rather than null.
    const char *found = nullptr;
    for (const auto &[o, v] : given)
        if (same(o, short_name, long_name)) found = v.c_str();
    return found;
}

bool read_filter_arguments(const char *command, int argc, char **argv,
                           const std::vector<filter_option> &table, filter_arguments &out) {
    auto unknown = [&](const std::string &arg) {
        return usage_error(command, "unknown option " + quote(arg) + "; accepted: " +
                                        accepted(table)) == 0;
    };
    auto needs_value = [&](const std::string &name) {
        return usage_error(command, "option " + name + " needs a value") == 0;
    };
    bool ended = false;
    for (int i = 0; i < argc; ++i) {
        const char *a = argv[i];
        // The empty word and "-" alone are operands, as is everything after "--".
        if (ended || a[0] != '-' || a[1] == '\0') {
            out.operands.push_back(a);
            continue;
        }
        if (a[1] == '-') {
            std::string_view arg(a + 2);
            if (arg.empty()) {
                ended = true;
                continue;
            }
            // Cut at the first "=" only: "--regexp=a=b" has the name "regexp" and the value "a=b".
            // Without "=", name is the whole word and has_value is false.
            const std::string name(arg.substr(0, arg.find('=')));
            const bool has_value = name.size() < arg.size();
            if (!has_value && name == "json") {
                out.json = true;
                continue;
            }
            if (!has_value && name == "json-lines") {
                out.json_lines = true;
                continue;
            }
            if (!has_value && name == "help") {
                out.help = true;
                continue;
            }
            const filter_option *o = nullptr;
            for (const auto &t : table)
                if (t.long_name && name == t.long_name) o = &t;
            // A value attached to a flag is refused in the same way as an unknown name.
            if (o == nullptr || (has_value && !o->takes_value)) return unknown(a);
            if (!o->takes_value) {
                out.given.emplace_back(o, "");
            } else if (has_value) {
                out.given.emplace_back(o, std::string(arg.substr(name.size() + 1)));
            } else if (i + 1 < argc) {
                // The next word is taken whatever it looks like, even "--"; advancing i keeps it
                // from being read again.
                out.given.emplace_back(o, argv[++i]);
            } else {
                return needs_value("--" + name);
            }
            continue;
        }
        // A cluster of short options; one that takes a value takes the rest
        // of the cluster, or the next argument.
        for (const char *c = a + 1; *c; ++c) {
            const filter_option *o = nullptr;
            for (const auto &t : table)
                if (t.short_name == *c) o = &t;
            // The table is searched first, so an entry for 'h' wins over help.
            if (o == nullptr && *c == 'h') {
                out.help = true;
                continue;
            }
            if (o == nullptr) return unknown(std::string("-") + *c);
            if (!o->takes_value) {
                out.given.emplace_back(o, "");
                continue;
            }
            // In "-vepat", with v a flag and e taking a value, e gets "pat". An "=" is not special
            // here: "-e=x" gives "=x".
            if (c[1]) {
                out.given.emplace_back(o, std::string(c + 1));
            } else if (i + 1 < argc) {
                out.given.emplace_back(o, argv[++i]);
            } else {
                return needs_value(std::string("-") + *c);
            }
            // The rest of the cluster was the value, so its letters must not be read as options.
            break;
        }
    }
    return true;
}

}  // namespace kestova_tool
