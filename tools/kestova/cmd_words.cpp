// SPDX-License-Identifier: MIT
// Copyright the kestova developers
// route, parse and name: words in, what the library made of each out.
#include "commands.h"
#include "readers.h"
#include "text.h"

#include <kestova.h>

#include <sys/socket.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace kestova_tool {

namespace {

// One word and what became of it.
struct row {
    std::string word;
    std::string role;  // route only: "prefix", "keyword" or the value's kind
    reading r;
};

json remarks_json(const std::vector<remark> &notes) {
    json a = json::array();
    for (const auto &n : notes) a.push(error_object(n.code, n.text));
    return a;
}

json row_json(const row &w) {
    json o = json::object();
    o.set("word", w.word);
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

// Words longer than this stand on a line of their own, above their result.
constexpr size_t word_column = 24;

// Text: the lines of each accepted word on standard output, word and role
// in columns, the remarks below the result; a refusal line on standard
// error for each refused word.  JSON: the document with the rows under
// "words".  Returns the status.
int finish(const char *command, bool as_json, json document, const std::vector<row> &rows) {
    bool all_ok = true;
    size_t width = 0, role_width = 0;
    for (const auto &w : rows) {
        size_t q = quote(w.word).size();
        if (q <= word_column) width = std::max(width, q);
        role_width = std::max(role_width, w.role.size());
    }
    const size_t indent = width + 2 + (role_width ? role_width + 2 : 0);
    json words = json::array();
    for (const auto &w : rows) {
        all_ok = all_ok && w.r.ok;
        pass_on(w.r.diagnostic);
        if (!w.r.ok) {
            print_refusal(w.role.empty() ? command : w.role.c_str(), w.word.c_str(), w.r);
        } else if (!as_json) {
            std::string q = quote(w.word);
            if (q.size() > width) {
                std::printf("%s\n%*s", q.c_str(), int(width + 2), "");
            } else {
                std::printf("%-*s  ", int(width), q.c_str());
            }
            if (role_width) std::printf("%-*s  ", int(role_width), w.role.c_str());
            for (size_t i = 0; i < w.r.lines.size(); ++i)
                std::printf("%*s%s\n", i ? int(indent) : 0, "", w.r.lines[i].c_str());
            for (const auto &n : w.r.notes)
                std::printf("%*snote: %s\n", int(indent), "", n.text.c_str());
        }
        if (as_json) words.push(row_json(w));
    }
    if (as_json) {
        document.set("words", std::move(words)).set("ok", all_ok);
        print_json(document);
    }
    return all_ok ? status_ok : status_refused;
}

// The families --family accepts, by the names family_name gives them.
const int families[] = {AF_UNSPEC, AF_INET, AF_INET6, AF_DECnet};

bool family_option(const char *command, const arguments &a, int &family) {
    const char *f = a.value("--family");
    if (f == nullptr) return true;
    std::vector<std::string> accepted;
    for (int n : families) {
        if (std::strcmp(f, family_name(n)) == 0) {
            family = n;
            return true;
        }
        accepted.emplace_back(family_name(n));
    }
    usage_error(command, "unknown family " + quote(f) + "; accepted: " + join(accepted));
    return false;
}

std::vector<std::string> kind_names(bool numbers) {
    std::vector<std::string> names;
    if (numbers)
        for (const auto &k : number_kinds()) names.emplace_back(k.name);
    else
        for (const auto &k : word_kinds()) names.emplace_back(k.name);
    return names;
}

// --- route ------------------------------------------------------------------

// The keywords of a route, in the order a tool tests them: a word that
// abbreviates two of them selects the first ("t" is "table").
struct route_keyword {
    const char *keyword;
    const char *kind;
};
const route_keyword route_keywords[] = {
    {"proto", "rtprot"}, {"table", "rttable"}, {"tos", "dsfield"},
    {"dsfield", "dsfield"}, {"scope", "scope"}, {"realm", "realm"},
};

const char route_help[] =
    "usage: kestova route [--json] [--family unspec|inet|inet6|dnet] [--dir DIR] WORD...\n"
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
    "says otherwise).  Values show their number and the name it prints back as;\n"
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

int route_command(int argc, char **argv) {
    arguments a;
    if (!read_arguments("route", argc, argv, {"--family", "--dir"}, a)) return status_usage;
    if (a.help) return print_help("route", route_help);
    read_options o;
    if (!family_option("route", a, o.family)) return status_usage;
    std::string dir;
    if (!directory_option("route", a, dir)) return status_usage;
    if (!dir.empty()) answer_from(dir);
    if (a.words.empty()) return usage_error("route", "no words to read");

    std::vector<row> rows;
    std::vector<const char *> seen;  // keywords given so far
    const char *prefix_word = nullptr;  // the word taken as the prefix
    for (size_t i = 0; i < a.words.size(); ++i) {
        const char *word = a.words[i];
        const route_keyword *k = nullptr;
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
            seen.push_back(canonical);
            const bool abbreviated = std::strcmp(word, k->keyword) != 0;
            w.r.fields.set("keyword", k->keyword).set("abbreviated", abbreviated);
            w.r.lines.push_back(std::string(k->keyword) + (abbreviated ? " (abbreviated)" : ""));
            if (i + 1 == a.words.size())
                w.r.refuse("no_value", std::string("the keyword \"") + k->keyword + "\" needs a value");
            else if (again)
                w.r.refuse("given_twice", std::string("\"") + k->keyword + "\" is given twice");
            else
                w.r.ok = true;
            rows.push_back(std::move(w));
            if (i + 1 == a.words.size()) break;
            word = a.words[++i];
            w = row{word, k->kind, {}};
        } else if (prefix_word != nullptr) {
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
    return finish("route", a.json, std::move(doc), rows);
}

// --- parse ------------------------------------------------------------------

std::string parse_help() {
    std::string t =
        "usage: kestova parse [--json] [--base N] [--family F] [--len N] [--dir DIR]\n"
        "                     KIND WORD...|-\n"
        "\n"
        "Reads each WORD with the library's reader of KIND and shows what it made of\n"
        "it, with a note wherever that may differ from what the word seems to say\n"
        "(a saturated or wrapped number, an octal part, ignored text, ...).  A refused\n"
        "word gives one error line with the reason; the others are still read.  A \"-\"\n"
        "reads the words from standard input, one per line (after \"--\" it is a word).\n"
        "\n"
        "kinds:\n";
    for (const auto &k : word_kinds()) {
        std::string opts;
        if (k.options & takes_base) opts += " [--base N]";
        if (k.options & takes_family) opts += " [--family F]";
        if (k.options & takes_len) opts += " [--len N]";
        char line[160];
        std::snprintf(line, sizeof line, "  %-9s %s%s\n", k.name, k.what, opts.c_str());
        t += line;
    }
    t += "\n"
         "  --base N    number base handed to the reader: 0 (the default: 0x hex,\n"
         "              leading 0 octal, else decimal) or 2..36\n"
         "  --family F  unspec (the default), inet, inet6 or dnet\n"
         "  --len N     bytes of output buffer (hex: the number of components;\n"
         "              lladdr: 32)\n"
         "  --dir DIR   the name tables answer from the files in DIR\n"
         "\n"
         "Exit status: 0 every word read, 1 some word refused, 2 usage error.\n";
    return t;
}

int parse_command(int argc, char **argv) {
    arguments a;
    if (!read_arguments("parse", argc, argv, {"--base", "--family", "--len", "--dir"}, a))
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
    for (const auto &ap : applies)
        if (a.value(ap.option) && !(kind->options & ap.bit))
            return usage_error("parse", std::string("option ") + ap.option +
                                            " does not apply to kind " + kind->name);
    // Any base goes to the reader, which says why it refuses one.
    if (const char *b = a.value("--base"))
        if (!option_number("parse", "--base", b, INT32_MIN, INT32_MAX, o.base)) return status_usage;
    if (!family_option("parse", a, o.family)) return status_usage;
    if (const char *l = a.value("--len"))
        if (!option_number("parse", "--len", l, 0, 65536, o.len)) return status_usage;
    if (a.words.size() < 2) return usage_error("parse", "no words to read");
    std::string dir;
    if (!directory_option("parse", a, dir)) return status_usage;
    if (!dir.empty()) answer_from(dir);

    std::vector<row> rows;
    for (const std::string &word : a.expand(1))
        rows.push_back({word, "", read_word(*kind, word.c_str(), o)});
    json doc = json::object();
    doc.set("command", "parse").set("kind", kind->name);
    if (kind->options & takes_base) doc.set("base", o.base);
    if (kind->options & takes_family) doc.set("family", family_name(o.family));
    if ((kind->options & takes_len) && o.len >= 0) doc.set("len", o.len);
    return finish(kind->name, a.json, std::move(doc), rows);
}

// --- name -------------------------------------------------------------------

int name_command(int argc, char **argv) {
    arguments a;
    if (!read_arguments("name", argc, argv, {"--dir"}, a)) return status_usage;
    if (a.help) {
        std::string t =
            "usage: kestova name [--json] [--dir DIR] KIND NUMBER...|-\n"
            "\n"
            "Converts each NUMBER (decimal, 0x hex or 0 octal) to its name with the\n"
            "library's number-to-name conversion of KIND, and tells whether the name\n"
            "comes from a table or is the number written out.  A \"-\" reads the numbers\n"
            "from standard input, one per line.  With --dir, the tables answer from\n"
            "the name database files in DIR.\n"
            "\n"
            "kinds:\n";
        for (const auto &k : number_kinds()) {
            char line[120];
            std::snprintf(line, sizeof line, "  %-9s %s\n", k.name, k.what);
            t += line;
        }
        t += "\nExit status: 0 every number converted, 1 some word is no number, 2 usage error.\n";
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
    std::vector<row> rows;
    for (const std::string &word : a.expand(1))
        rows.push_back({word, "", name_number(*kind, word.c_str())});
    json doc = json::object();
    doc.set("command", "name").set("kind", kind->name);
    return finish(kind->name, a.json, std::move(doc), rows);
}

// --- match --------------------------------------------------------------------

const char match_help[] =
    "usage: kestova match [--json] [--family F] PREFIX [ADDRESS...|-]\n"
    "\n"
    "Prints each ADDRESS that lies inside PREFIX, as inet_addr_match finds it.\n"
    "With no ADDRESS, or with \"-\", the addresses are read from standard input,\n"
    "one per line (only the newline taken off), so that the command filters a\n"
    "list.  An address of another family than the prefix never matches; a word\n"
    "that is no address gives an error line and does not match.\n"
    "\n"
    "Exit status: 0 some address matched, 1 none did, 2 usage error or a prefix\n"
    "that cannot be read.\n";

int match_command(int argc, char **argv) {
    arguments a;
    if (!read_arguments("match", argc, argv, {"--family"}, a)) return status_usage;
    if (a.help) return print_help("match", match_help);
    int family = 0;
    if (!family_option("match", a, family)) return status_usage;
    if (a.words.empty()) return usage_error("match", "no prefix given");
    const word_kind *prefix_kind = find_word_kind("prefix");
    read_options o;
    o.family = family;
    reading p = read_word(*prefix_kind, a.words[0], o);
    pass_on(p.diagnostic);
    if (!p.ok) {
        print_refusal("match", a.words[0], p);
        if (a.json) {
            json doc = json::object();
            doc.set("command", "match").set("prefix", a.words[0]).set("ok", false);
            doc.set("error", error_object(p.reason.code, p.reason.text));
            print_json(doc);
        }
        return status_usage;
    }
    std::string prefix_text(a.words[0]);
    net_prefix prefix;
    get_prefix_1(&prefix, prefix_text.data(), family);

    const std::vector<std::string> words = a.words.size() == 1 ? input_lines() : a.expand(1);
    size_t matched = 0;
    json rows = json::array();
    for (const std::string &word : words) {
        net_prefix addr;
        json o2 = json::object();
        o2.set("word", word);
        reading r = read_word(*find_word_kind("addr"), word.c_str(), o);
        pass_on(r.diagnostic);
        bool inside = false;
        if (!r.ok) {
            print_refusal("match", word.c_str(), r);
            o2.set("ok", false).set("error", error_object(r.reason.code, r.reason.text));
        } else {
            get_addr_1(&addr, word.c_str(), family);
            // The library compares bytes alone: the family is the caller's.
            inside = addr.family == prefix.family &&
                     inet_addr_match(&addr, &prefix, prefix.bit_len) == 0;
            o2.set("ok", true).set("family_name", family_name(addr.family)).set("matches", inside);
        }
        if (inside) {
            ++matched;
            if (!a.json) std::printf("%s\n", word.c_str());
        }
        rows.push(std::move(o2));
    }
    if (a.json) {
        json doc = json::object();
        json pj = json::object();
        pj.set("word", a.words[0]).merge(p.fields);
        doc.set("command", "match").set("prefix", std::move(pj)).set("words", std::move(rows));
        doc.set("matched", matched).set("ok", matched > 0);
        print_json(doc);
    }
    return matched > 0 ? status_ok : status_refused;
}

void print_json(const json &document) {
    std::string text = document.dump();
    std::printf("%s\n", text.c_str());
}

}  // namespace kestova_tool
