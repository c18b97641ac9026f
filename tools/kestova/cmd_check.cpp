// check: reads the five name database files as the library reads them and
// reports every line, entry or name that the library would lose.
#include "commands.h"
#include "json.h"
#include "text.h"

#include <kestova.h>

#include "names/builtin.h"
#include "internal/dbline.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>

namespace kestova_tool {

namespace {

const char check_help[] =
    "usage: kestova check [--json] [--dir DIR]\n"
    "\n"
    "Reads the name database files rt_dsfield, rt_realms, rt_scopes, rt_protos\n"
    "and rt_tables in DIR (default \"" KESTOVA_TOOL_CONFDIR "\", where the library\n"
    "reads them) line by line as the library does, and reports, with file and\n"
    "line number:\n"
    "  - the malformed line at which the library stops reading, and how many\n"
    "    lines after it are never read;\n"
    "  - entries ignored because their number is out of range;\n"
    "  - lines longer than 511 bytes, whose pieces are read as lines of their own;\n"
    "  - names given to several numbers, and which number the name reads as;\n"
    "  - names that replace a built-in name or an earlier line's name;\n"
    "  - names that read as another number than the one they look like.\n"
    "A missing file is no fault: the built-in names stand.\n"
    "\n"
    "Exit status: 0 nothing would be lost, 1 something would (or a file cannot\n"
    "be read), 2 usage error.\n";

using line_kind = kestova::dbline::kind;
// The pieces the library reads a line in: fgets into a 512-byte buffer.
constexpr int piece_size = kestova::dbline::piece_buffer_size;

using kestova::names::database;

struct piece {
    std::string text;  // as fgets delivered it, up to its first NUL
    int line;          // physical line number, from 1
    int index;         // 0 for the start of a line, 1.. for the rest of a long line
};

// The library's reading of one piece.
struct classified {
    line_kind what;
    int number = 0;
    std::string name;
    std::string text;  // from the first byte that is neither space nor tab
};

classified classify(const std::string &piece) {
    kestova::dbline::line l = kestova::dbline::classify(piece.c_str());
    classified c{l.what, l.number, {}, l.text};
    if (l.what == line_kind::entry) c.name.assign(l.name, l.name_len);
    return c;
}

struct finding {
    int line;
    std::string kind;
    std::string message;
    json extra = json::object();
};

// A name as the table holds it: from a line, or built in (line 0).
struct named {
    uint32_t number;
    std::string name;
    int line;
};

std::string origin(const named &n) {
    return n.line ? "line " + std::to_string(n.line) : "built in";
}

struct file_report {
    std::string path;
    bool present = false;
    int lines = 0;
    int entries = 0;
    std::vector<finding> findings;
};

// Reads path into pieces.  False when there is nothing to read: no file
// (no finding), or one that cannot be opened (a finding).
bool read_pieces(const std::string &path, file_report &rep, std::vector<piece> &pieces) {
    FILE *f = std::fopen(path.c_str(), "r");
    if (f == nullptr) {
        if (errno == ENOENT) return false;
        rep.present = true;
        rep.findings.push_back({0, "unreadable", "cannot be opened (" +
                                                     std::string(std::strerror(errno)) +
                                                     "); the library reads nothing from it"});
        return false;
    }
    rep.present = true;
    char buf[piece_size];
    int line = 1, index = 0;
    bool open_line = false;  // the last piece did not end its line
    for (;;) {
        // A buffer without newlines shows whether fgets stored one, also
        // when the piece holds a NUL byte.
        std::memset(buf, 'x', sizeof buf);
        errno = 0;
        if (std::fgets(buf, sizeof buf, f) == nullptr) break;
        bool ends = std::memchr(buf, '\n', sizeof buf - 1) != nullptr;
        pieces.push_back({buf, line, index});
        open_line = !ends;
        if (ends) {
            ++line;
            index = 0;
        } else {
            ++index;
        }
    }
    bool failed = std::ferror(f);
    int error = errno;
    std::fclose(f);
    rep.lines = line - 1 + (open_line ? 1 : 0);
    if (failed) {
        rep.findings.push_back({rep.lines + 1, "unreadable",
                                "reading fails (" + std::string(std::strerror(error)) +
                                    "); the library reads nothing from here on"});
    }
    return true;
}

file_report check_file(const database &db, const std::string &dir) {
    file_report rep;
    rep.path = dir + "/" + db.file;
    std::vector<piece> pieces;
    if (!read_pieces(rep.path, rep, pieces)) return rep;

    // The table as the library builds it.  Routing tables keep every entry,
    // the latest first within a bucket; indexed tables keep one per number.
    std::vector<named> held;  // routing tables: in the order they were made
    std::optional<named> slots[256];
    // For scopes, the names the load step puts in place count as built in:
    // they stand before the file is read.
    for (auto names : {db.builtins, db.load_names}) {
        for (const auto &b : names) {
            named n{b.id, b.name, 0};
            if (db.routing_tables)
                held.push_back(n);
            else
                slots[b.id] = n;
        }
    }

    for (const auto &p : pieces) {
        classified c = classify(p.text);
        // The rest of a long line is a line of its own; when that line is
        // blank or a comment, nothing is lost.
        if (p.index > 0 && c.what != line_kind::ignored) {
            const char *became = c.what == line_kind::entry ? "is read as an entry" : "is malformed";
            finding f{p.line, "long_line",
                      "longer than 511 bytes: its bytes from " +
                          std::to_string((piece_size - 1) * p.index + 1) +
                          " on are read as a line of their own, which " + became};
            f.extra.set("from_byte", (piece_size - 1) * p.index + 1);
            rep.findings.push_back(std::move(f));
        }
        if (c.what == line_kind::ignored) continue;
        if (c.what == line_kind::malformed) {
            std::string shown = c.text;
            if (!shown.empty() && shown.back() == '\n') shown.pop_back();
            int after = rep.lines - p.line;
            finding f{p.line, "malformed",
                      "malformed line " + quote(shown) +
                          ": the library stops reading here and never reads the " +
                          std::to_string(after) + (after == 1 ? " line" : " lines") +
                          " after it"};
            f.extra.set("text", shown).set("unread_lines", after);
            f.extra.set("library_message",
                        "Database " + rep.path + " is corrupted at " + c.text + "\n");
            rep.findings.push_back(std::move(f));
            break;
        }
        named n{uint32_t(c.number), c.name, p.line};
        if (db.routing_tables ? c.number < 0 : (c.number < 0 || c.number > 255)) {
            finding f{p.line, "out_of_range",
                      "number " + std::to_string(c.number) + " is out of range (" +
                          (db.routing_tables ? "0..2147483647" : "0..255") + "): the entry " +
                          quote(c.name) + " is ignored"};
            f.extra.set("number", c.number).set("name", c.name);
            rep.findings.push_back(std::move(f));
            continue;
        }
        ++rep.entries;
        // The name the number printed as until now.
        const named *before = nullptr;
        if (db.routing_tables) {
            for (auto it = held.rbegin(); it != held.rend() && !before; ++it)
                if (it->number == n.number) before = &*it;
        } else if (slots[c.number]) {
            before = &*slots[c.number];
        }
        if (before && before->name != n.name) {
            std::string number = std::to_string(n.number);
            std::string message = number + " prints as " + quote(n.name) + " instead of the ";
            message += before->line ? "name " + quote(before->name) + " of " + origin(*before)
                                    : "built-in name " + quote(before->name);
            // A routing table keeps every entry; an indexed table keeps one
            // name per number, and gives a built-in name until it reads the
            // file.
            if (db.routing_tables)
                message += "; " + quote(before->name) + " still reads as " + number;
            else
                message += std::string(before->line ? "" : " once the file is read") + "; " +
                           quote(before->name) + " no longer reads as " + number;
            finding f{p.line, before->line ? "renamed" : "replaces_builtin", message};
            f.extra.set("number", n.number).set("name", n.name).set("replaced", before->name);
            if (before->line) f.extra.set("replaced_line", before->line);
            rep.findings.push_back(std::move(f));
        }
        if (db.routing_tables)
            held.push_back(n);
        else
            slots[c.number] = n;
    }

    // Every name in the order the library searches them; the first wins.
    std::vector<named> order;
    if (db.routing_tables) {
        for (int bucket = 0; bucket < 256; ++bucket)
            for (auto it = held.rbegin(); it != held.rend(); ++it)
                if (int(it->number % 256) == bucket) order.push_back(*it);
    } else {
        for (const auto &s : slots)
            if (s) order.push_back(*s);
    }
    std::map<std::string, std::vector<const named *>> by_name;
    for (const auto &n : order) {
        auto &same = by_name[n.name];
        bool repeat = false;  // the same number under the same name again
        for (const named *m : same) repeat = repeat || m->number == n.number;
        if (!repeat) same.push_back(&n);
    }
    for (const auto &[name, all] : by_name) {
        const named &winner = *all.front();
        if (all.size() > 1) {
            std::vector<std::string> given;
            int line = 0;
            json numbers = json::array();
            for (const named *m : all) {
                given.push_back(std::to_string(m->number) + " (" + origin(*m) + ")");
                line = std::max(line, m->line);
                numbers.push(m->number);
            }
            finding f{line, "duplicate_name",
                      "the name " + quote(name) + " is given to " + join(given, " and ") +
                          ": it reads as " + std::to_string(winner.number)};
            f.extra.set("name", name).set("numbers", std::move(numbers)).set("reads_as",
                                                                             winner.number);
            rep.findings.push_back(std::move(f));
        }
        // A name is looked up before it is read as a number.
        uint32_t value;
        if (get_u32(&value, name.c_str(), db.base) == 0 &&
            (db.routing_tables || value <= 255) && value != winner.number) {
            finding f{winner.line, "hides_number",
                      "the name " + quote(name) + " reads as " + std::to_string(winner.number) +
                          ", not as the number " + std::to_string(value) + " it spells"};
            f.extra.set("name", name).set("reads_as", winner.number).set("spells", value);
            rep.findings.push_back(std::move(f));
        }
    }
    std::stable_sort(rep.findings.begin(), rep.findings.end(),
                     [](const finding &a, const finding &b) { return a.line < b.line; });
    return rep;
}

}  // namespace

int check_command(int argc, char **argv) {
    arguments a;
    if (!read_arguments("check", argc, argv, {"--dir"}, a)) return status_usage;
    if (a.help) return print_help("check", check_help);
    if (!a.words.empty())
        return usage_error("check", "takes no words, not " + quote(a.words[0]) +
                                        "; the directory is given with --dir");
    std::string dir = a.value("--dir") ? a.value("--dir") : KESTOVA_TOOL_CONFDIR;
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    // A directory that is not there is no draft to check; the library's own
    // directory may be missing, which leaves every table built in.
    struct stat st;
    if (stat(dir.c_str(), &st) != 0) {
        if (errno != ENOENT || a.value("--dir") != nullptr)
            return input_error("check", errno == ENOENT ? "no_directory" : "unreadable",
                               "cannot read the directory " + quote(dir) + ": " +
                                   std::strerror(errno),
                               status_usage);
    } else if (!S_ISDIR(st.st_mode)) {
        return input_error("check", "not_directory", quote(dir) + " is not a directory",
                           status_usage);
    }
    size_t total = 0;
    json files = json::array();
    for (const database *dbp : kestova::names::all_databases) {
        const database &db = *dbp;
        file_report rep = check_file(db, dir);
        total += rep.findings.size();
        if (a.json) {
            json list = json::array();
            for (auto &f : rep.findings) {
                json o = json::object();
                if (f.line) o.set("line", f.line);
                o.set("kind", f.kind).set("message", f.message).merge(f.extra);
                list.push(std::move(o));
            }
            json o = json::object();
            o.set("file", db.file).set("path", rep.path).set("present", rep.present);
            if (rep.present) o.set("lines", rep.lines).set("entries", rep.entries);
            o.set("findings", std::move(list));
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
                        rep.lines, rep.lines == 1 ? "" : "s", rep.entries,
                        rep.entries == 1 ? "y" : "ies", rep.findings.size(),
                        rep.findings.size() == 1 ? "" : "s");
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
