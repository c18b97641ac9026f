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
    return std::string("usage: kestova check [--json] [--list] [--dir DIR] [--vendor-dir DIR]\n"
    "\n"
    "Loads the name database files rt_dsfield, rt_realms, rt_scopes, rt_protos\n"
    "and rt_tables as the library reads them, with the library's own loader: from\n"
    "its configuration directory (default \"") + kestova::names::configured_dir +
    "\", or KESTOVA_CONFDIR),\n"
    "the vendor directory's file where that has none (default \"" +
    kestova::names::configured_vendor_dir + "\"),\n"
    "then the drop-ins NAME.d/*.conf of both; and reports, with file and line:\n"
    "  - the malformed line at which the library stops reading a file, and how\n"
    "    many lines after it are never read;\n"
    "  - entries ignored because their number is out of range;\n"
    "  - lines longer than 511 bytes, whose pieces are read as lines of their own;\n"
    "  - names given to several numbers, and which number the name reads as;\n"
    "  - names that replace a built-in name or an earlier line's name;\n"
    "  - names that read as another number than the one they look like.\n"
    "A missing file is no fault: the built-in names stand.  A DIR that is not\n"
    "there, or no directory, is an error.\n"
    "\n"
    "  --dir DIR         the configuration directory to check, with no vendor\n"
    "                    directory (unless --vendor-dir is given too)\n"
    "  --vendor-dir DIR  the vendor directory\n"
    "  --list            show every table's numbers and names as the library holds\n"
    "                    them once the files are loaded, in the order names are\n"
    "                    searched, with the file and line each comes from\n"
    "\n"
    "Exit status: 0 nothing would be lost, 1 something would (or a file cannot\n"
    "be read), 2 usage error or no such directory.\n";
}

struct finding {
    int line;
    std::string kind;
    std::string message;
    json extra = json::object();
    std::string file = {};  // the file of the line, when not the table's main file
};

// Where a name came from: a file and its line.
struct place {
    std::string file;
    int line = 0;  // 0: built in
};

struct file_report {
    std::string path;
    bool present = false;
    kestova::names::load_result result{};
    std::vector<finding> findings;
    // The drop-ins read after the main file, with what became of each.
    std::vector<std::pair<std::string, kestova::names::load_result>> dropins;
    // Where each number's name came from (the latest line giving it).
    std::map<std::pair<uint32_t, std::string>, place> lines;
};

// What the listener gathers while the library loads one file.
struct load_context {
    const database *db;
    std::string path;
    std::vector<finding> findings;
    // The place of the latest entry giving a name to a number.
    std::map<std::pair<uint32_t, std::string>, place> lines;
    // Entries that replaced an earlier name: place, number, name, replaced.
    struct replacement {
        place at;
        uint32_t number;
        std::string name, replaced;
        place replaced_at;  // line 0: built in
    };
    std::vector<replacement> replacements;
    // The malformed line of each file as shown, without its newline.
    std::map<std::string, std::string> malformed;
    // Each file read, with what became of it, the main one first.
    std::vector<std::pair<std::string, kestova::names::load_result>> files;
};

void on_line(void *p, const kestova::names::line_report &r) noexcept {
    auto &c = *static_cast<load_context *>(p);
    using kestova::names::line_event;
    if (r.what == line_event::file_read) {
        c.files.emplace_back(r.path, *r.file);
        return;
    }
    // A line of a drop-in names its file; those of the main file need not.
    const std::string file = c.files.empty() ? std::string() : std::string(r.path);
    if (r.piece > 0) {
        constexpr int piece_most = kestova::dbline::piece_buffer_size - 1;
        const int from_byte = piece_most * r.piece + 1;
        finding f{r.line, "long_line",
                  "longer than " + std::to_string(piece_most) + " bytes: its bytes from " +
                      std::to_string(from_byte) +
                      " on are read as a line of their own, which " +
                      (r.what == line_event::malformed ? "is malformed" : "is read as an entry")};
        f.extra.set("from_byte", from_byte);
        f.file = file;
        c.findings.push_back(std::move(f));
    }
    switch (r.what) {
    case line_event::file_read: break;
    case line_event::malformed: {
        std::string shown = r.text;
        if (!shown.empty() && shown.back() == '\n') shown.pop_back();
        c.malformed[r.path] = shown;
        finding f{r.line, "malformed", ""};
        f.extra.set("text", shown)
            .set("library_message",
                 "Database " + std::string(r.path) + " is corrupted at " + std::string(r.text) + "\n");
        f.file = file;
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
        f.file = file;
        c.findings.push_back(std::move(f));
        break;
    }
    case line_event::entry: {
        std::string name(r.name, r.name_len);
        const uint32_t number = uint32_t(r.number);
        const place here{r.path, r.line};
        if (r.previous != nullptr && name != r.previous) {
            auto it = c.lines.find({number, r.previous});
            c.replacements.push_back(
                {here, number, name, r.previous, it == c.lines.end() ? place{} : it->second});
        }
        c.lines[{number, name}] = here;
        break;
    }
    }
}

// A place as a finding of the file `main` names it: its line, or the file
// and line of another file.
std::string origin(const place &p, const std::string &main) {
    if (p.line == 0) return "built in";
    return p.file == main ? "line " + std::to_string(p.line) : p.file + ":" + std::to_string(p.line);
}

file_report check_file(table_kind kind, const std::string &dir) {
    const database &db = kestova::names::database_of(kind);
    load_context c{&db, dir + "/" + db.file, {}, {}, {}, {}, {}};
    file_report rep;
    // The library's own reading: the main file (or the vendor's in its
    // place), then the drop-ins.
    rep.result = kestova::names::load_table(kind, nullptr, on_line, &c);
    rep.path = c.path;
    if (!c.files.empty()) {
        if (c.files[0].second.outcome != kestova::names::file_outcome::missing)
            rep.path = c.files[0].first;
        rep.result.lines = c.files[0].second.lines;
        rep.result.unread_lines = c.files[0].second.unread_lines;
        rep.dropins.assign(c.files.begin() + 1, c.files.end());
    }
    for (auto &f : c.findings)
        if (f.file == rep.path) f.file.clear();
    using kestova::names::file_outcome;
    const auto &res = rep.result;
    rep.present = res.outcome != file_outcome::missing;
    switch (res.outcome) {
    case file_outcome::missing: break;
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
    // The drop-ins that could not be read.
    for (const auto &[path, r] : rep.dropins) {
        if (r.outcome == file_outcome::not_regular)
            c.findings.push_back(
                {0, "unreadable", "is not a regular file; the library reads nothing from it", {},
                 path});
        else if (r.outcome == file_outcome::unopenable || r.outcome == file_outcome::read_error)
            c.findings.push_back({0, "unreadable",
                                  "cannot be read (" + std::string(std::strerror(r.error)) + ")",
                                  {}, path});
    }
    for (auto &f : c.findings) {
        if (f.kind != "malformed") continue;
        const std::string path = f.file.empty() ? rep.path : f.file;
        int after = res.unread_lines;
        for (const auto &[p, r] : c.files)
            if (p == path) after = r.unread_lines;
        f.message = "malformed line " + quote(c.malformed[path]) +
                    ": the library stops reading here and never reads the " +
                    std::to_string(after) + (after == 1 ? " line" : " lines") + " after it";
        f.extra.set("unread_lines", after);
    }
    // What became of a replaced name, as the loaded table answers.
    for (const auto &r : c.replacements) {
        const std::string number = std::to_string(r.number);
        std::string message = number + " prints as " + quote(r.name) + " instead of the ";
        message += r.replaced_at.line ? "name " + quote(r.replaced) + " of " +
                                            origin(r.replaced_at, rep.path)
                                      : "built-in name " + quote(r.replaced);
        if (!db.routing_tables && !r.replaced_at.line) message += " once the file is read";
        uint32_t id;
        const bool still = db.name_to_number(&id, r.replaced.c_str()) == 0 && id == r.number;
        message += "; " + quote(r.replaced) + (still ? " still reads as " : " no longer reads as ") +
                   number;
        finding f{r.at.line, r.replaced_at.line ? "renamed" : "replaces_builtin", message};
        f.extra.set("number", r.number).set("name", r.name).set("replaced", r.replaced);
        if (r.replaced_at.line) f.extra.set("replaced_line", r.replaced_at.line);
        if (r.at.file != rep.path) f.file = r.at.file;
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
    auto place_of = [&](uint32_t number, const std::string &name) {
        auto it = c.lines.find({number, name});
        return it == c.lines.end() ? place{} : it->second;
    };
    // A finding at a place: its line, and its file when not the main one.
    auto at = [&](finding f, const place &p) {
        f.line = p.line;
        if (p.line != 0 && p.file != rep.path) f.file = p.file;
        return f;
    };
    for (const auto &name : all.names) {
        const auto &numbers = all.numbers[name];
        uint32_t reads_as;
        if (kestova::names::database_of(kind).name_to_number(&reads_as, name.c_str()) != 0) continue;
        if (numbers.size() > 1) {
            std::vector<std::string> given;
            place last;  // the place read last: the main file's before any drop-in's
            size_t last_file = 0;
            json list = json::array();
            for (uint32_t n : numbers) {
                const place p = place_of(n, name);
                given.push_back(std::to_string(n) + " (" + origin(p, rep.path) + ")");
                size_t file = 0;
                while (file < c.files.size() && c.files[file].first != p.file) ++file;
                if (p.line != 0 && (last.line == 0 || file > last_file ||
                                    (file == last_file && p.line > last.line))) {
                    last = p;
                    last_file = file;
                }
                list.push(n);
            }
            finding f{0, "duplicate_name",
                      "the name " + quote(name) + " is given to " + join(given, " and ") +
                          ": it reads as " + std::to_string(reads_as)};
            f.extra.set("name", name).set("numbers", std::move(list)).set("reads_as", reads_as);
            rep.findings.push_back(at(std::move(f), last));
        }
        // A name is looked up before it is read as a number.
        uint32_t value;
        if (get_u32(&value, name.c_str(), db.base) == 0 && (db.routing_tables || value <= 255) &&
            value != reads_as) {
            finding f{0, "hides_number",
                      "the name " + quote(name) + " reads as " + std::to_string(reads_as) +
                          ", not as the number " + std::to_string(value) + " it spells"};
            f.extra.set("name", name).set("reads_as", reads_as).set("spells", value);
            rep.findings.push_back(at(std::move(f), place_of(reads_as, name)));
        }
    }
    for (auto &f : c.findings) rep.findings.push_back(std::move(f));
    // In the order the files are read, each by line.
    auto file_rank = [&](const finding &f) {
        if (f.file.empty()) return size_t(0);
        for (size_t i = 1; i < c.files.size(); ++i)
            if (c.files[i].first == f.file) return i;
        return c.files.size();
    };
    std::stable_sort(rep.findings.begin(), rep.findings.end(),
                     [&](const finding &a, const finding &b) {
                         const size_t fa = file_rank(a), fb = file_rank(b);
                         return fa != fb ? fa < fb : a.line < b.line;
                     });
    rep.lines = std::move(c.lines);
    return rep;
}

// The table of kind as loaded: its numbers and names in search order,
// with where each came from.
json table_listing(table_kind kind, const file_report &rep, std::string &text) {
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
        const auto it = rep.lines.find({number, name});
        const place p = it == rep.lines.end() ? place{} : it->second;
        const std::string from = p.line ? p.file + ":" + std::to_string(p.line) : "built in";
        json o = json::object();
        o.set("number", number).set("name", name).set("from", from);
        names.push(std::move(o));
        char line[32];
        std::snprintf(line, sizeof line, "  %10u  ", number);
        text += line + quote(name) + "  (" + from + ")\n";
    }
    return names;
}

}  // namespace

int check_command(int argc, char **argv) {
    arguments a;
    if (!read_arguments("check", argc, argv,
                        {{0, "dir", true}, {0, "vendor-dir", true}, {0, "list", false}}, a))
        return status_usage;
    if (a.help) return print_help("check", check_help());
    if (!a.words.empty())
        return usage_error("check", "takes no words, not " + quote(a.words[0]) +
                                        "; the directory is given with --dir");
    // A directory that is not there is no draft to check; the library's own
    // directory may be missing, which leaves every table built in.
    std::string dir, vendor;
    if (!directory_option("check", a, dir) ||
        !directory_option("check", a, vendor, "--vendor-dir"))
        return status_usage;
    // --dir: that directory alone, with a vendor directory only when one
    // is given, so that another system's tree mixes in nothing of this one.
    if ((!dir.empty() && kestova_set_confdir(dir.c_str()) != 0) ||
        (!dir.empty() && kestova_set_vendordir(vendor.c_str()) != 0) ||
        (dir.empty() && !vendor.empty() && kestova_set_vendordir(vendor.c_str()) != 0))
        return input_error("check", "unreadable", quote(dir) + ": " + std::strerror(errno),
                           status_usage);
    dir = kestova::names::fixed_dirs().conf;
    const bool list = a.flag("--list");
    size_t total = 0;
    json files = json::array();
    for (table_kind kind : kestova::names::all_table_kinds) {
        const database &db = kestova::names::database_of(kind);
        file_report rep = check_file(kind, dir);
        total += rep.findings.size();
        std::string listing;
        json names = list ? table_listing(kind, rep, listing) : json();
        const auto &res = rep.result;
        const int lines = res.lines + res.unread_lines;  // the file's, read or not
        if (a.as_json()) {
            json findings = json::array();
            for (auto &f : rep.findings) {
                json o = json::object();
                if (!f.file.empty()) o.set("file", f.file);
                if (f.line) o.set("line", f.line);
                o.set("kind", f.kind).set("message", f.message).merge(f.extra);
                findings.push(std::move(o));
            }
            json o = json::object();
            o.set("file", db.file).set("path", rep.path).set("present", rep.present);
            if (rep.present) o.set("lines", lines).set("entries", res.entries);
            json dropins = json::array();
            for (const auto &[path, r] : rep.dropins) dropins.push(json(path));
            o.set("dropins", std::move(dropins));
            o.set("findings", std::move(findings));
            if (list) o.set("names", std::move(names));
            files.push(std::move(o));
            continue;
        }
        for (const auto &f : rep.findings) {
            const std::string &path = f.file.empty() ? rep.path : f.file;
            if (f.line)
                std::printf("%s:%d: %s\n", path.c_str(), f.line, f.message.c_str());
            else
                std::printf("%s: %s\n", path.c_str(), f.message.c_str());
        }
        for (const auto &[path, r] : rep.dropins)
            if (r.outcome == kestova::names::file_outcome::read)
                std::printf("%s: %d line%s\n", path.c_str(), r.lines + r.unread_lines,
                            r.lines + r.unread_lines == 1 ? "" : "s");
        if (!rep.present)
            std::printf("%s: not present; the built-in names stand\n", rep.path.c_str());
        else
            std::printf("%s: %d line%s, %d entr%s, %zu finding%s\n", rep.path.c_str(),
                        lines, lines == 1 ? "" : "s", res.entries,
                        res.entries == 1 ? "y" : "ies", rep.findings.size(),
                        rep.findings.size() == 1 ? "" : "s");
        if (list) std::fputs(listing.c_str(), stdout);
    }
    if (a.as_json()) {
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
