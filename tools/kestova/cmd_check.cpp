// SPDX-License-Identifier: MIT
// Copyright the kestova developers
// check: loads the five name database files with the library's own loader
// and reports, from what the loader met and what the tables then hold,
// every line, entry or name that would be lost.  check --list shows the
// tables as loaded.
#include "commands.h"
#include "json.h"
#include "readers.h"
#include "text.h"

#include <kestova.h>

#include "internal/dbline.h"
#include "names/internal.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>

namespace kestova_tool {

namespace {

using kestova::names::database;
using kestova::names::table_kind;

std::string check_help() {
    return std::string("usage: kestova check [--json] [--list] [--dir DIR]\n"
    "\n"
    "Loads the name database files rt_dsfield, rt_realms, rt_scopes, rt_protos\n"
    "and rt_tables in DIR (default \"") + kestova::names::configured_dir + "\", where the library\n"
    "reads them) with the library's own loader, and reports, with file and line\n"
    "number:\n"
    "  - the malformed line at which the library stops reading, and how many\n"
    "    lines after it are never read;\n"
    "  - entries ignored because their number is out of range;\n"
    "  - lines longer than 511 bytes, whose pieces are read as lines of their own;\n"
    "  - names given to several numbers, and which number the name reads as;\n"
    "  - names that replace a built-in name or an earlier line's name;\n"
    "  - names that read as another number than the one they look like.\n"
    "A missing file is no fault: the built-in names stand.  A DIR that is not\n"
    "there, or no directory, is an error.\n"
    "\n"
    "  --list   show every table's numbers and names as the library holds them\n"
    "           once the files are loaded, in the order names are searched\n"
    "\n"
    "Exit status: 0 nothing would be lost, 1 something would (or a file cannot\n"
    "be read), 2 usage error or no such directory.\n";
}

struct finding {
    int line;
    std::string kind;
    std::string message;
    json extra = json::object();
};

struct file_report {
    std::string path;
    bool present = false;
    kestova::names::load_result result{};
    std::vector<finding> findings;
};

// What the listener gathers while the library loads one file.
struct load_context {
    const database *db;
    std::string path;
    std::vector<finding> findings;
    // The line of the latest entry giving a name to a number.
    std::map<std::pair<uint32_t, std::string>, int> lines;
    // Entries that replaced an earlier name: line, number, name, replaced.
    struct replacement {
        int line;
        uint32_t number;
        std::string name, replaced;
        int replaced_line;  // 0: built in
    };
    std::vector<replacement> replacements;
    std::string malformed;  // the malformed line as shown, without its newline
};

void on_line(void *p, const kestova::names::line_report &r) noexcept {
    auto &c = *static_cast<load_context *>(p);
    using kestova::names::line_event;
    if (r.piece > 0) {
        constexpr int piece_most = kestova::dbline::piece_buffer_size - 1;
        const int from_byte = piece_most * r.piece + 1;
        finding f{r.line, "long_line",
                  "longer than " + std::to_string(piece_most) + " bytes: its bytes from " +
                      std::to_string(from_byte) +
                      " on are read as a line of their own, which " +
                      (r.what == line_event::malformed ? "is malformed" : "is read as an entry")};
        f.extra.set("from_byte", from_byte);
        c.findings.push_back(std::move(f));
    }
    switch (r.what) {
    case line_event::file_read: break;
    case line_event::malformed: {
        std::string shown = r.text;
        if (!shown.empty() && shown.back() == '\n') shown.pop_back();
        c.malformed = shown;
        finding f{r.line, "malformed", ""};
        f.extra.set("text", shown)
            .set("library_message",
                 "Database " + c.path + " is corrupted at " + std::string(r.text) + "\n");
        c.findings.push_back(std::move(f));  // the count of unread lines comes with the result
        break;
    }
    case line_event::out_of_range: {
        std::string name(r.name, r.name_len);
        finding f{r.line, "out_of_range",
                  "number " + std::to_string(r.number) + " is out of range (" +
                      (c.db->routing_tables ? "0..2147483647" : "0..255") + "): the entry " +
                      quote(name) + " is ignored"};
        f.extra.set("number", r.number).set("name", name);
        c.findings.push_back(std::move(f));
        break;
    }
    case line_event::entry: {
        std::string name(r.name, r.name_len);
        const uint32_t number = uint32_t(r.number);
        if (r.previous != nullptr && name != r.previous) {
            auto it = c.lines.find({number, r.previous});
            c.replacements.push_back(
                {r.line, number, name, r.previous, it == c.lines.end() ? 0 : it->second});
        }
        c.lines[{number, name}] = r.line;
        break;
    }
    }
}

std::string origin(int line) { return line ? "line " + std::to_string(line) : "built in"; }

file_report check_file(table_kind kind, const std::string &dir) {
    const database &db = kestova::names::database_of(kind);
    load_context c{&db, dir + "/" + db.file, {}, {}, {}, {}};
    file_report rep;
    rep.path = c.path;
    rep.result = kestova::names::load_table(kind, c.path.c_str(), on_line, &c);
    using kestova::names::file_outcome;
    const auto &res = rep.result;
    rep.present = res.outcome != file_outcome::missing;
    switch (res.outcome) {
    case file_outcome::missing: return rep;
    case file_outcome::unopenable:
        rep.findings.push_back({0, "unreadable", "cannot be opened (" +
                                                     std::string(std::strerror(res.error)) +
                                                     "); the library reads nothing from it"});
        return rep;
    case file_outcome::not_regular:
        rep.findings.push_back(
            {0, "unreadable", "is not a regular file; the library reads nothing from it"});
        return rep;
    case file_outcome::read_error:
        c.findings.push_back({res.lines + 1, "unreadable",
                              "reading fails (" + std::string(std::strerror(res.error)) +
                                  "); the library reads nothing from here on"});
        break;
    case file_outcome::read: break;
    }
    for (auto &f : c.findings) {
        if (f.kind != "malformed") continue;
        const int after = res.unread_lines;
        f.message = "malformed line " + quote(c.malformed) +
                    ": the library stops reading here and never reads the " +
                    std::to_string(after) + (after == 1 ? " line" : " lines") + " after it";
        f.extra.set("unread_lines", after);
    }
    // What became of a replaced name, as the loaded table answers.
    for (const auto &r : c.replacements) {
        const std::string number = std::to_string(r.number);
        std::string message = number + " prints as " + quote(r.name) + " instead of the ";
        message += r.replaced_line ? "name " + quote(r.replaced) + " of line " +
                                         std::to_string(r.replaced_line)
                                   : "built-in name " + quote(r.replaced);
        if (!db.routing_tables && !r.replaced_line) message += " once the file is read";
        uint32_t id;
        const bool still = db.name_to_number(&id, r.replaced.c_str()) == 0 && id == r.number;
        message += "; " + quote(r.replaced) + (still ? " still reads as " : " no longer reads as ") +
                   number;
        finding f{r.line, r.replaced_line ? "renamed" : "replaces_builtin", message};
        f.extra.set("number", r.number).set("name", r.name).set("replaced", r.replaced);
        if (r.replaced_line) f.extra.set("replaced_line", r.replaced_line);
        rep.findings.push_back(std::move(f));
    }
    // Every name in the order the library searches them.
    struct listed {
        std::vector<std::string> names;  // in order of first appearance
        std::map<std::string, std::vector<uint32_t>> numbers;
    } all;
    kestova::names::for_each_name(
        kind,
        [](void *p, uint32_t number, const char *name) noexcept {
            auto &l = *static_cast<listed *>(p);
            auto &numbers = l.numbers[name];
            if (numbers.empty()) l.names.emplace_back(name);
            if (std::find(numbers.begin(), numbers.end(), number) == numbers.end())
                numbers.push_back(number);
        },
        &all);
    auto line_of = [&](uint32_t number, const std::string &name) {
        auto it = c.lines.find({number, name});
        return it == c.lines.end() ? 0 : it->second;
    };
    for (const auto &name : all.names) {
        const auto &numbers = all.numbers[name];
        uint32_t reads_as;
        if (kestova::names::database_of(kind).name_to_number(&reads_as, name.c_str()) != 0) continue;
        if (numbers.size() > 1) {
            std::vector<std::string> given;
            int line = 0;
            json list = json::array();
            for (uint32_t n : numbers) {
                given.push_back(std::to_string(n) + " (" + origin(line_of(n, name)) + ")");
                line = std::max(line, line_of(n, name));
                list.push(n);
            }
            finding f{line, "duplicate_name",
                      "the name " + quote(name) + " is given to " + join(given, " and ") +
                          ": it reads as " + std::to_string(reads_as)};
            f.extra.set("name", name).set("numbers", std::move(list)).set("reads_as", reads_as);
            rep.findings.push_back(std::move(f));
        }
        // A name is looked up before it is read as a number.
        uint32_t value;
        if (get_u32(&value, name.c_str(), db.base) == 0 && (db.routing_tables || value <= 255) &&
            value != reads_as) {
            finding f{line_of(reads_as, name), "hides_number",
                      "the name " + quote(name) + " reads as " + std::to_string(reads_as) +
                          ", not as the number " + std::to_string(value) + " it spells"};
            f.extra.set("name", name).set("reads_as", reads_as).set("spells", value);
            rep.findings.push_back(std::move(f));
        }
    }
    for (auto &f : c.findings) rep.findings.push_back(std::move(f));
    std::stable_sort(rep.findings.begin(), rep.findings.end(),
                     [](const finding &a, const finding &b) { return a.line < b.line; });
    return rep;
}

// The table of kind as loaded: its numbers and names in search order.
json table_listing(table_kind kind, std::string &text) {
    json names = json::array();
    std::vector<std::pair<uint32_t, std::string>> pairs;
    kestova::names::for_each_name(
        kind,
        [](void *p, uint32_t number, const char *name) noexcept {
            static_cast<std::vector<std::pair<uint32_t, std::string>> *>(p)->emplace_back(number,
                                                                                         name);
        },
        &pairs);
    for (const auto &[number, name] : pairs) {
        json o = json::object();
        o.set("number", number).set("name", name);
        names.push(std::move(o));
        char line[32];
        std::snprintf(line, sizeof line, "  %10u  ", number);
        text += line + quote(name) + "\n";
    }
    return names;
}

}  // namespace

int check_command(int argc, char **argv) {
    arguments a;
    if (!read_arguments("check", argc, argv, {"--dir"}, a, {"--list"})) return status_usage;
    if (a.help) return print_help("check", check_help());
    if (!a.words.empty())
        return usage_error("check", "takes no words, not " + quote(a.words[0]) +
                                        "; the directory is given with --dir");
    // A directory that is not there is no draft to check; the library's own
    // directory may be missing, which leaves every table built in.
    std::string dir = kestova::names::configured_dir;
    if (!directory_option("check", a, dir)) return status_usage;
    const bool list = a.flag("--list");
    size_t total = 0;
    json files = json::array();
    for (table_kind kind : kestova::names::all_table_kinds) {
        const database &db = kestova::names::database_of(kind);
        file_report rep = check_file(kind, dir);
        total += rep.findings.size();
        std::string listing;
        json names = list ? table_listing(kind, listing) : json();
        const auto &res = rep.result;
        const int lines = res.lines + res.unread_lines;  // the file's, read or not
        if (a.json) {
            json findings = json::array();
            for (auto &f : rep.findings) {
                json o = json::object();
                if (f.line) o.set("line", f.line);
                o.set("kind", f.kind).set("message", f.message).merge(f.extra);
                findings.push(std::move(o));
            }
            json o = json::object();
            o.set("file", db.file).set("path", rep.path).set("present", rep.present);
            if (rep.present) o.set("lines", lines).set("entries", res.entries);
            o.set("findings", std::move(findings));
            if (list) o.set("names", std::move(names));
            files.push(std::move(o));
            continue;
        }
        for (const auto &f : rep.findings) {
            if (f.line)
                std::printf("%s:%d: %s\n", rep.path.c_str(), f.line, f.message.c_str());
            else
                std::printf("%s: %s\n", rep.path.c_str(), f.message.c_str());
        }
        if (!rep.present)
            std::printf("%s: not present; the built-in names stand\n", rep.path.c_str());
        else
            std::printf("%s: %d line%s, %d entr%s, %zu finding%s\n", rep.path.c_str(),
                        lines, lines == 1 ? "" : "s", res.entries,
                        res.entries == 1 ? "y" : "ies", rep.findings.size(),
                        rep.findings.size() == 1 ? "" : "s");
        if (list) std::fputs(listing.c_str(), stdout);
    }
    if (a.json) {
        json doc = json::object();
        doc.set("command", "check").set("dir", dir).set("files", std::move(files));
        doc.set("findings", total).set("ok", total == 0);
        print_json(doc);
    } else if (total == 0) {
        std::printf("check: nothing would be lost\n");
    } else {
        std::printf("check: %zu finding%s: something would be lost\n", total,
                    total == 1 ? "" : "s");
    }
    return total == 0 ? status_ok : status_refused;
}

}  // namespace kestova_tool
