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

json row_json(const row &w) {
    json o = json::object();
    o.set("word", w.word);
    if (!w.role.empty()) o.set("role", w.role);
    o.set("ok", w.r.ok);
    o.merge(w.r.fields);
    if (!w.r.ok) o.set("error", w.r.reason);
    if (!w.r.diagnostic.empty()) o.set("diagnostic", w.r.diagnostic);
    return o;
}

// Text: one line per accepted word on standard output, words and roles in
// columns; a refusal line on standard error for each refused word.
// JSON: the document with the rows under "words".  Returns the status.
int finish(const char *command, bool as_json, json document, const std::vector<row> &rows) {
    bool all_ok = true;
    size_t width = 0, role_width = 0;
    for (const auto &w : rows) {
        width = std::max(width, std::min<size_t>(quote(w.word).size(), 24));
        role_width = std::max(role_width, w.role.size());
    }
    json words = json::array();
    for (const auto &w : rows) {
        all_ok = all_ok && w.r.ok;
        pass_on(w.r.diagnostic);
        if (!w.r.ok) {
            print_refusal(w.role.empty() ? command : w.role.c_str(), w.word.c_str(), w.r);
        } else if (!as_json) {
            std::string q = quote(w.word);
            std::printf("%-*s  ", int(width), q.c_str());
            if (!w.role.empty()) std::printf("%-*s  ", int(role_width), w.role.c_str());
            std::printf("%s\n", w.r.summary.c_str());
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
    "usage: kestova route [--json] [--family unspec|inet|inet6|dnet] WORD...\n"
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
    "the prefix shows its family, bytes, length and flag.\n"
    "\n"
    "example: kestova route 10.1.0.0/16 proto zebra table 100 scope link\n"
    "\n"
    "Exit status: 0 every word read, 1 some word refused (also a keyword without\n"
    "its value, a keyword or prefix given twice), 2 usage error.\n";

}  // namespace

int route_command(int argc, char **argv) {
    arguments a;
    if (!read_arguments("route", argc, argv, {"--family"}, a)) return status_usage;
    if (a.help) return std::fputs(route_help, stdout), status_ok;
    read_options o;
    if (!family_option("route", a, o.family)) return status_usage;
    if (a.words.empty()) return usage_error("route", "no words to read");

    std::vector<row> rows;
    std::vector<const char *> seen;  // keywords given so far
    bool have_prefix = false;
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
            w.r.fields.set("keyword", k->keyword);
            w.r.summary = k->keyword;
            if (std::strcmp(word, k->keyword) != 0) w.r.summary += " (abbreviated)";
            if (i + 1 == a.words.size())
                w.r.reason = std::string("the keyword \"") + k->keyword + "\" needs a value";
            else if (again)
                w.r.reason = std::string("\"") + k->keyword + "\" is given twice";
            else
                w.r.ok = true;
            rows.push_back(std::move(w));
            if (i + 1 == a.words.size()) break;
            word = a.words[++i];
            w = row{word, k->kind, {}};
        } else if (have_prefix) {
            w.r.reason = "not a keyword (proto, table, tos, dsfield, scope, realm), "
                         "and the prefix is given before";
            rows.push_back(std::move(w));
            continue;
        } else {
            have_prefix = true;
        }
        w.r = read_word(*kind, word, o);
        rows.push_back(std::move(w));
    }
    json doc = json::object();
    doc.set("command", "route").set("family", family_name(o.family));
    return finish("route", a.json, std::move(doc), rows);
}

// --- parse ------------------------------------------------------------------

int parse_command(int argc, char **argv) {
    arguments a;
    if (!read_arguments("parse", argc, argv, {"--base", "--family", "--len"}, a))
        return status_usage;
    if (a.help) {
        std::printf(
            "usage: kestova parse [--json] [--base N] [--family F] [--len N] KIND WORD...\n"
            "\n"
            "Reads each WORD with the library's quiet reader of KIND and shows what it\n"
            "made of it.  A refused word gives one error line; the others are still read.\n"
            "\n"
            "kinds:\n");
        for (const auto &k : word_kinds()) {
            std::string opts;
            if (k.options & takes_base) opts += " [--base N]";
            if (k.options & takes_family) opts += " [--family F]";
            if (k.options & takes_len) opts += " [--len N]";
            std::printf("  %-9s %s%s\n", k.name, k.what, opts.c_str());
        }
        std::printf(
            "\n"
            "  --base N    number base handed to the reader: 0 (the default: 0x hex,\n"
            "              leading 0 octal, else decimal) or 2..36\n"
            "  --family F  unspec (the default), inet, inet6 or dnet\n"
            "  --len N     bytes of output buffer (hex: the number of components;\n"
            "              lladdr: 32)\n"
            "\n"
            "Exit status: 0 every word read, 1 some word refused, 2 usage error.\n");
        return status_ok;
    }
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
    if (const char *b = a.value("--base")) {
        if (!option_number("parse", "--base", b, 0, 36, o.base)) return status_usage;
        if (o.base == 1) return usage_error("parse", "option --base takes 0 or 2..36, not 1");
    }
    if (!family_option("parse", a, o.family)) return status_usage;
    if (const char *l = a.value("--len"))
        if (!option_number("parse", "--len", l, 0, 65536, o.len)) return status_usage;
    if (a.words.size() < 2) return usage_error("parse", "no words to read");

    std::vector<row> rows;
    for (size_t i = 1; i < a.words.size(); ++i)
        rows.push_back({a.words[i], "", read_word(*kind, a.words[i], o)});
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
    if (!read_arguments("name", argc, argv, {}, a)) return status_usage;
    if (a.help) {
        std::printf(
            "usage: kestova name [--json] KIND NUMBER...\n"
            "\n"
            "Converts each NUMBER (decimal, 0x hex or 0 octal) to its name with the\n"
            "library's number-to-name conversion of KIND, and tells whether the name\n"
            "comes from a table or is the number written out.\n"
            "\n"
            "kinds:\n");
        for (const auto &k : number_kinds()) std::printf("  %-9s %s\n", k.name, k.what);
        std::printf("\nExit status: 0 every number converted, 1 some word is no number,"
                    " 2 usage error.\n");
        return status_ok;
    }
    if (a.words.empty())
        return usage_error("name", "no kind given; accepted: " + join(kind_names(true)));
    const number_kind *kind = find_number_kind(a.words[0]);
    if (kind == nullptr)
        return usage_error("name", "unknown kind " + quote(a.words[0]) +
                                       "; accepted: " + join(kind_names(true)));
    if (a.words.size() < 2) return usage_error("name", "no numbers to convert");
    std::vector<row> rows;
    for (size_t i = 1; i < a.words.size(); ++i)
        rows.push_back({a.words[i], "", name_number(*kind, a.words[i])});
    json doc = json::object();
    doc.set("command", "name").set("kind", kind->name);
    return finish(kind->name, a.json, std::move(doc), rows);
}

void print_json(const json &document) {
    std::string text = document.dump();
    std::printf("%s\n", text.c_str());
}

}  // namespace kestova_tool
