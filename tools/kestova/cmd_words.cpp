// SPDX-License-Identifier: MIT
// Copyright the kestova developers
// route, parse and name: words in, what the library made of each out.
#include "commands.h"
#include "readers.h"
#include "text.h"

#include <kestova.h>

#include <sys/socket.h>

#include <algorithm>
#include <optional>
#include <cstdio>
#include <cstring>

namespace kestova_tool {

namespace {

// One word and what became of it.
struct row {
    std::string_view word;  // NUL-terminated: an argument or the line read
    std::string role;  // route only: "prefix", "keyword" or the value's kind
    reading r;
};

// Remarks take the same code and text form as errors. No remarks give an empty array, so an
// accepted word still has its "notes".
json remarks_json(const std::vector<remark> &notes) {
    json a = json::array();
    for (const auto &n : notes) a.push(error_object(n.code, n.text));
    return a;
}

// Makes the JSON object for one word. The reader's own fields are merged in before the outcome,
// and they are kept for a refused word too: a route keyword without its value still shows
// "keyword" and "abbreviated". Exactly one of "notes" and "error" follows, depending on ok.
json row_json(const row &w, long line) {
    json o = json::object();
    o.set("word", w.word);
    if (line > 0) o.set("line", line);
    if (!w.role.empty()) o.set("role", w.role);
    o.set("ok", w.r.ok);
    o.merge(w.r.fields);
    if (w.r.ok)
        o.set("notes", remarks_json(w.r.notes));
    else
        o.set("error", error_object(w.r.reason.code, w.r.reason.text));
    if (!w.r.diagnostic.empty()) o.set("diagnostic", w.r.diagnostic);
    return o;
}

// A line of standard input that holds a NUL byte is no word: what the
// readers would see is only the text before it.
bool nul_refused(std::string_view line) { return line.find('\0') != std::string_view::npos; }
// Stands in for a reader's result, so that such a line goes through word_output::print like any
// other refused word.
reading nul_refusal(std::string_view line) {
    reading r;
    r.refuse("nul_byte", nul_reason(line));
    return r;
}

// Words longer than this stand on a line of their own, above their result.
constexpr size_t word_column = 24;


// The results of words, each written as it comes.  Text: the lines of
// each accepted word on standard output, word and role in columns, the
// remarks below the result; a refusal line on standard error for each
// refused word.  JSON: the document with the rows under "words", "ok" at
// its end.
class word_output {
public:
    // kind: what refusals name; width, role_width: of the word and role
    // columns.
    // as_json: --json; as_lines: --json-lines (one object a word, then
    // head and tail as one summary object).
    word_output(const char *command, const char *kind, const arguments &a, const json &head,
                size_t width, size_t role_width)
        : command_(command), kind_(kind), width_(width), role_width_(role_width),
          indent_(width + 2 + (role_width ? role_width + 2 : 0)), lines_(a.json_lines) {
        // A streamed document needs head at its start, while --json-lines keeps it until end()
        // writes the summary. With neither option both stay unused, and print() takes that as text
        // mode.
        if (a.json_lines)
            head_ = head;
        else if (a.json)
            stream_.emplace(head, "words");
    }

    // One word's result; line: its line of standard input, or 0.  Returns
    // false once standard output fails.
    bool print(const row &w, long line) {
        // Once false it stays false, so one refused word decides the final status however many are
        // accepted after it.
        all_ok_ = all_ok_ && w.r.ok;
        // Passed on for accepted words as well, and before any refusal line, so the diagnostic
        // stands above the error it belongs to.
        pass_on(w.r.diagnostic);
        if (!w.r.ok) {
            // A role is more exact than the command's kind. In route a refused value is reported
            // under a name such as "rtprot"; parse and name leave the role empty and fall back to
            // kind_.
            print_refusal(w.role.empty() ? kind_ : w.role.c_str(), w.word, w.r,
                          where_line(line));
        } else if (!stream_ && !lines_) {
            // The 2 is for the quote marks. With a width of 24, a word of 23 characters needs at
            // least 25, so it gets its own line and the result starts below, width_ + 2 blanks in.
            if (w.word.size() + 2 > width_) {  // too long for the column, however quoted
                print_quoted(w.word);
                std::printf("\n%*s", int(width_ + 2), "");
            } else {
                std::string q = quote(w.word);
                // Quoting can lengthen a word by more than its two marks, so one that passed the
                // first test may still be too wide and is moved to its own line here.
                if (q.size() > width_)
                    std::printf("%s\n%*s", q.c_str(), int(width_ + 2), "");
                else
                    std::printf("%-*s  ", int(width_), q.c_str());
            }
            if (role_width_) std::printf("%-*s  ", int(role_width_), w.role.c_str());
            // The first line continues the row behind the word and role columns, so it has no
            // indent; later ones are moved in by indent_ to stand under it.
            for (size_t i = 0; i < w.r.lines.size(); ++i)
                std::printf("%*s%s\n", i ? int(indent_) : 0, "", w.r.lines[i].c_str());
            // Several words of input may give the same remark, so the line number is put before
            // each one; arguments get none.
            const std::string at = line > 0 ? where_line(line) + ": " : "";
            for (const auto &n : w.r.notes)
                std::printf("%*snote: %s%s\n", int(indent_), "", at.c_str(), n.text.c_str());
        }
        // Refused words are pushed too, so the rows account for every word printed, in order,
        // besides the refusal on standard error.
        if (stream_) stream_->push(row_json(w, line));
        if (lines_) print_json(row_json(w, line));
        return !output_failed();
    }

    // Ends the output; read_ok: whether standard input was read to its end.
    // Returns the status.
    int end(bool read_ok) {
        // Only standard input can fail to be read, which is why the shared stdin_lines() is asked
        // for the error. route reads no input and passes true.
        if (!read_ok) read_error(command_, stdin_lines());
        if (stream_ || lines_) {
            json tail = json::object();
            tail.set("ok", read_ok && all_ok_);
            if (!read_ok)
                tail.set("error", error_object("read_error", stdin_lines().error_text()));
            if (stream_)
                stream_->end(tail);
            else
                print_json(head_.set("summary", true).merge(tail));
        }
        // A read failure outranks refused words: some input was never seen, so status_refused
        // would say too little.
        return !read_ok ? status_io : all_ok_ ? status_ok : status_refused;
    }

private:
    // Only the pointers are kept, so both strings must outlive the object; callers pass literals
    // or the name of a kind.
    const char *command_, *kind_;
    size_t width_, role_width_, indent_;
    // Holds a value only under --json; print() and end() use that as their test for the mode.
    std::optional<json_stream> stream_;
    bool lines_;
    json head_;
    bool all_ok_ = true;
};

// The width of the word column for words[first..]: that of the widest
// word up to word_column; words from standard input come unknown, so
// with a "-" the column is word_column wide.
size_t word_width(const arguments &a, size_t first) {
    size_t width = 0;
    for (size_t i = first; i < a.words.size(); ++i) {
        size_t q = a.from_stdin(i) ? word_column : quote(a.words[i]).size();
        // Wider words are left out, not cut to 24, since print() gives them a line of their own.
        // Quoted widths of 6, 13 and 40 give a column of 13.
        if (q <= word_column) width = std::max(width, q);
    }
    return width;
}

// The names --family accepts and the family each stands for.
const struct {
    const char *name;
    int family;
} families[] = {{"unspec", AF_UNSPEC}, {"inet", AF_INET},   {"ipv4", AF_INET},
                {"4", AF_INET},        {"inet6", AF_INET6}, {"ipv6", AF_INET6},
                {"6", AF_INET6},       {"dnet", AF_DECnet}, {"decnet", AF_DECnet}};

bool family_option(const char *command, const arguments &a, int &family) {
    return read_family(command, a.value("--family"), family);
}

// numbers picks the kinds of the name command; otherwise the kinds of parse are listed. Used for
// the "accepted" part of usage errors.
std::vector<std::string> kind_names(bool numbers) {
    std::vector<std::string> names;
    if (numbers)
        for (const auto &k : number_kinds()) names.emplace_back(k.name);
    else
        for (const auto &k : word_kinds()) names.emplace_back(k.name);
    return names;
}

}  // namespace

// Turns the value of --family into an address family. Names must be exact, so "ip" is refused. On
// false the usage error has already been printed and family is unchanged, so a caller only has to
// return status_usage.
bool read_family(const char *command, const char *f, int &family) {
    // Option not given: family keeps the value the caller put there.
    if (f == nullptr) return true;
    std::vector<std::string> accepted;
    for (const auto &n : families) {
        if (std::strcmp(f, n.name) == 0) {
            family = n.family;
            return true;
        }
        // Gathered while searching, so the list is complete by the time the loop ends without a
        // match.
        accepted.emplace_back(n.name);
    }
    usage_error(command, "unknown family " + quote(f) + "; accepted: " + join(accepted));
    return false;
}

namespace {

// --- route ------------------------------------------------------------------

// The keywords of a route, in the order a tool tests them: a word that
// abbreviates two of them selects the first ("t" is "table").
struct route_keyword {
    const char *keyword;
    // Must be a name that find_word_kind knows, because route_command uses the result without a
    // test. It is also the role shown for the value.
    const char *kind;
};
const route_keyword route_keywords[] = {
    {"proto", "rtprot"}, {"table", "rttable"}, {"tos", "dsfield"},
    {"dsfield", "dsfield"}, {"scope", "scope"}, {"realm", "realm"},
};

const char route_help[] =
    "usage: kestova route [--json] [--family F] [--dir DIR] WORD...\n"
    "\n"
    "Reads the words of a route the way a routing tool does and shows what the\n"
    "library made of each.  A word that abbreviates a keyword (tested with\n"
    "matches, in this order) takes the next word as its value:\n"
    "  proto    route protocol   (rtnl_rtprot_a2n)\n"
    "  table    routing table    (rtnl_rttable_a2n)\n"
    "  tos, dsfield  DS field    (rtnl_dsfield_a2n)\n"
    "  scope    route scope      (rtnl_rtscope_a2n)\n"
    "  realm    realm            (rtnl_rtrealm_a2n)\n"
    "Any other word is the prefix (get_prefix_1, family unspec unless --family\n"
    "says otherwise: unspec, inet or ipv4 or 4, inet6 or ipv6 or 6, dnet).\n"
    "Values show their number and the name it prints back as;\n"
    "the prefix shows its family, bytes, length and flag, and the facts of the\n"
    "prefix (network, netmask, broadcast, hosts, number of addresses).  With\n"
    "--dir, the names come from the name database files in DIR, loaded by the\n"
    "library's own loader.\n"
    "\n"
    "example: kestova route 10.1.0.0/16 proto zebra table 100 scope link\n"
    "\n"
    "Exit status: 0 every word read, 1 some word refused (also a keyword without\n"
    "its value, a keyword or prefix given twice), 2 usage error.\n";

}  // namespace

// Sorts the words into keywords, values and one prefix, and reads each value and the prefix at
// once. Rows are collected first and printed at the end because the column widths depend on all of
// them. A refused word does not stop the rest from being read.
int route_command(int argc, char **argv) {
    arguments a;
    if (!read_arguments("route", argc, argv, {{0, "family", true}, {0, "dir", true}}, a))
        return status_usage;
    if (a.help) return print_help("route", route_help);
    read_options o;
    if (!family_option("route", a, o.family)) return status_usage;
    std::string dir;
    if (!directory_option("route", a, dir)) return status_usage;
    // Has to come before any word is read, since the readers look names up in the tables.
    if (!dir.empty()) answer_from(dir);
    if (a.words.empty()) return usage_error("route", "no words to read");

    std::vector<row> rows;
    std::vector<const char *> seen;  // keywords given so far
    const char *prefix_word = nullptr;  // the word taken as the prefix
    for (size_t i = 0; i < a.words.size(); ++i) {
        const char *word = a.words[i];
        const route_keyword *k = nullptr;
        // The first hit wins, so the order of the table matters: "t" and "ta" give table, while
        // "to" gives tos.
        for (const auto &rk : route_keywords)
            if (matches(word, rk.keyword) == 0) {
                k = &rk;
                break;
            }
        row w{word, k ? "keyword" : "prefix", {}};
        const word_kind *kind = find_word_kind(k ? k->kind : "prefix");
        if (k) {
            // "tos" and "dsfield" are one keyword under two names.
            const char *canonical = std::strcmp(k->kind, "dsfield") == 0 ? "tos" : k->keyword;
            bool again = false;
            for (const char *s : seen) again = again || std::strcmp(s, canonical) == 0;
            // Recorded even when the keyword is refused, so a third use is also reported as given
            // twice.
            seen.push_back(canonical);
            const bool abbreviated = std::strcmp(word, k->keyword) != 0;
            w.r.fields.set("keyword", k->keyword).set("abbreviated", abbreviated);
            w.r.lines.push_back(std::string(k->keyword) + (abbreviated ? " (abbreviated)" : ""));
            // A missing value is tested before a repeated keyword, so a trailing second "table" is
            // refused for having no value.
            if (i + 1 == a.words.size())
                w.r.refuse("no_value", std::string("the keyword \"") + k->keyword + "\" needs a value");
            else if (again)
                w.r.refuse("given_twice", std::string("\"") + k->keyword + "\" is given twice");
            else
                w.r.ok = true;
            rows.push_back(std::move(w));
            if (i + 1 == a.words.size()) break;
            // The next word is taken as the value without a keyword test: in "proto table 100",
            // "table" is the protocol and 100 becomes the prefix. The value of a repeated keyword
            // is consumed as well, otherwise it would be mistaken for a prefix.
            word = a.words[++i];
            w = row{word, k->kind, {}};
        } else if (prefix_word != nullptr) {
            // A misspelt keyword after the prefix also ends up here, which is why the message
            // lists the keywords.
            w.r.refuse("second_prefix",
                       "not a keyword (proto, table, tos, dsfield, scope, realm), and the "
                       "prefix was already given: " + quote(prefix_word) + " is the prefix");
            rows.push_back(std::move(w));
            continue;
        } else {
            prefix_word = word;
        }
        w.r = read_word(*kind, word, o);
        rows.push_back(std::move(w));
    }
    json doc = json::object();
    doc.set("command", "route").set("family", family_name(o.family));
    size_t width = 0, role_width = 0;
    for (const auto &w : rows) {
        size_t q = quote(w.word).size();
        if (q <= word_column) width = std::max(width, q);
        role_width = std::max(role_width, w.role.size());
    }
    word_output out("route", "route", a, doc, width, role_width);
    for (const auto &w : rows)
        if (!out.print(w, 0)) break;
    return out.end(true);
}

// --- parse ------------------------------------------------------------------

std::string parse_help() {
    std::string t =
        "usage: kestova parse [--json] [--base N] [--family F] [--len N] [--dir DIR]\n"
        "                     [--line-buffered] KIND WORD...|-\n"
        "\n"
        "Reads each WORD with the library's reader of KIND and shows what it made of\n"
        "it, with a note wherever that may differ from what the word seems to say\n"
        "(a saturated or wrapped number, an octal part, ignored text, ...).  A refused\n"
        "word gives one error line with the reason; the others are still read.  A \"-\"\n"
        "reads the words from standard input, one per line (after \"--\" it is a word),\n"
        "each shown as it is read, its errors and notes with its line number.\n"
        "\n"
        "kinds:\n";
    // The list is built from the table parse_command searches, so a kind added there shows up in
    // the help with the options it takes.
    for (const auto &k : word_kinds()) {
        std::string opts;
        if (k.options & takes_base) opts += " [--base N]";
        if (k.options & takes_family) opts += " [--family F]";
        if (k.options & takes_len) opts += " [--len N]";
        // snprintf cuts what does not fit, and the newline comes last, so an entry must stay below
        // 160 bytes including it.
        char line[160];
        std::snprintf(line, sizeof line, "  %-9s %s%s\n", k.name, k.what, opts.c_str());
        t += line;
    }
    t += "\n"
         "  --base N    number base handed to the reader: 0 (the default: 0x hex,\n"
         "              leading 0 octal, else decimal) or 2..36\n"
         "  --family F  unspec (the default), inet (ipv4, 4), inet6 (ipv6, 6) or\n"
         "              dnet (decnet)\n"
         "  --len N     bytes of output buffer (hex: the number of components;\n"
         "              lladdr: 32)\n"
         "  --dir DIR   the name tables answer from the files in DIR\n"
         "  --line-buffered  flush each line (always so on a terminal)\n"
         "\n"
         "Exit status: 0 every word read, 1 some word refused, 2 usage error or\n"
         "trouble reading the input or writing the output.\n";
    return t;
}

// Looks up the kind, checks that the options fit it, and then hands each word to that kind's
// reader, printing every result before the next word is read. Every usage error is found before
// the first word, so none can appear in the middle of output.
int parse_command(int argc, char **argv) {
    arguments a;
    if (!read_arguments("parse", argc, argv,
                        {{0, "base", true},
                         {0, "family", true},
                         {0, "len", true},
                         {0, "dir", true},
                         {0, "line-buffered", false}},
                        a))
        return status_usage;
    if (a.help) return print_help("parse", parse_help());
    if (a.words.empty())
        return usage_error("parse", "no kind given; accepted: " + join(kind_names(false)));
    const word_kind *kind = find_word_kind(a.words[0]);
    if (kind == nullptr)
        return usage_error("parse", "unknown kind " + quote(a.words[0]) +
                                        "; accepted: " + join(kind_names(false)));
    read_options o;
    const struct {
        const char *option;
        unsigned bit;
    } applies[] = {{"--base", takes_base}, {"--family", takes_family}, {"--len", takes_len}};
    // An option the kind does not use is refused, not ignored, so that nobody believes it had an
    // effect.
    for (const auto &ap : applies)
        if (a.value(ap.option) && !(kind->options & ap.bit))
            return usage_error("parse", std::string("option ") + ap.option +
                                            " does not apply to kind " + kind->name);
    if (const char *b = a.value("--base")) {
        if (!option_number("parse", "--base", b, INT32_MIN, INT32_MAX, o.base)) return status_usage;
        // Checked apart from the number itself: 1 parses but is no base, and 0 lets the prefix of
        // the word decide, so 0x10 is 16 and 010 is 8.
        if (o.base < 0 || o.base == 1 || o.base > 36)
            return usage_error("parse", "option --base takes 0 or a number 2..36, not " + quote(b));
    }
    if (!family_option("parse", a, o.family)) return status_usage;
    if (const char *l = a.value("--len"))
        if (!option_number("parse", "--len", l, 0, 65536, o.len)) return status_usage;
    if (a.words.size() < 2) return usage_error("parse", "no words to read");
    std::string dir;
    if (!directory_option("parse", a, dir)) return status_usage;
    if (!dir.empty()) answer_from(dir);

    set_line_buffering(a.flag("--line-buffered"));
    json doc = json::object();
    doc.set("command", "parse").set("kind", kind->name);
    if (kind->options & takes_base) doc.set("base", o.base);
    if (kind->options & takes_family) doc.set("family", family_name(o.family));
    // A negative len means that the option was not given. 0 is a valid length and is shown.
    if ((kind->options & takes_len) && o.len >= 0) doc.set("len", o.len);
    // Words start at index 1 because words[0] is the kind. The role width of 0 leaves out the role
    // column.
    word_output out("parse", kind->name, a, doc, word_width(a, 1), 0);
    const bool read_ok = each_word(a, 1, [&](std::string_view text, long line) {
        // Only a line of input loses its CR, so files with CRLF ends can be read; an argument
        // ending in CR is passed as it was given.
        if (line > 0) text = without_cr(text);
        // The NUL test comes first because the reader gets only text.data() and cannot know the
        // real length. The result of print is handed back, and it is false once output fails.
        return out.print({text, "", nul_refused(text) ? nul_refusal(text)
                                                      : read_word(*kind, text.data(), o)},
                         line);
    });
    return out.end(read_ok);
}

// --- name -------------------------------------------------------------------

int name_command(int argc, char **argv) {
    arguments a;
    if (!read_arguments("name", argc, argv, {{0, "dir", true}, {0, "line-buffered", false}}, a))
        return status_usage;
    // Tested before the words, so asking for help needs no kind.
    if (a.help) {
        std::string t =
            "usage: kestova name [--json] [--dir DIR] [--line-buffered] KIND NUMBER...|-\n"
            "\n"
            "Converts each NUMBER (decimal, 0x hex or 0 octal) to its name with the\n"
            "library's number-to-name conversion of KIND, and tells whether the name\n"
            "comes from a table or is the number written out.  A \"-\" reads the numbers\n"
            "from standard input, one per line, each shown as it is read.  With --dir,\n"
            "the tables answer from the name database files in DIR.\n"
            "\n"
            "kinds:\n";
        for (const auto &k : number_kinds()) {
            // As in parse_help, a longer entry would lose its end and the newline with it; here
            // the limit is 120 bytes.
            char line[120];
            std::snprintf(line, sizeof line, "  %-9s %s\n", k.name, k.what);
            t += line;
        }
        t += "\nExit status: 0 every number converted, 1 some word is no number, 2 usage error\n"
             "or trouble reading the input or writing the output.\n";
        return print_help("name", t);
    }
    if (a.words.empty())
        return usage_error("name", "no kind given; accepted: " + join(kind_names(true)));
    const number_kind *kind = find_number_kind(a.words[0]);
    if (kind == nullptr)
        return usage_error("name", "unknown kind " + quote(a.words[0]) +
                                       "; accepted: " + join(kind_names(true)));
    if (a.words.size() < 2) return usage_error("name", "no numbers to convert");
    std::string dir;
    if (!directory_option("name", a, dir)) return status_usage;
    if (!dir.empty()) answer_from(dir);
    set_line_buffering(a.flag("--line-buffered"));
    json doc = json::object();
    doc.set("command", "name").set("kind", kind->name);
    // A number from standard input is not known yet, so a "-" makes the column 24 wide, while
    // arguments alone make it only as wide as they need.
    word_output out("name", kind->name, a, doc, word_width(a, 1), 0);
    // Takes the same path as in parse, with name_number in place of the word reader: a word that
    // is no number becomes a refused row and the rest are still converted.
    const bool read_ok = each_word(a, 1, [&](std::string_view text, long line) {
        if (line > 0) text = without_cr(text);
        return out.print(
            {text, "", nul_refused(text) ? nul_refusal(text) : name_number(*kind, text.data())},
            line);
    });
    return out.end(read_ok);
}

// The closing newline starts each document on a new line, which --json-lines depends on.
// putc_unlocked takes no lock, so no other thread may write to stdout meanwhile.
void print_json(const json &document) {
    document.print(stdout);
    putc_unlocked('\n', stdout);
}

}  // namespace kestova_tool
