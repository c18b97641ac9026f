// SPDX-License-Identifier: MIT
// Copyright the kestova developers
// grep: the lines of files or of standard input that hold an address
// inside a pattern, the address found anywhere in the line.
#include "commands.h"
#include "prefix_set.h"
#include "readers.h"
#include "text.h"

#include <kestova.h>

#include <arpa/inet.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

namespace kestova_tool {

namespace {

const char grep_help[] =
    "usage: kestova grep [OPTIONS] PATTERN [FILE...]\n"
    "       kestova grep [OPTIONS] -e PATTERN|-f FILE ... [FILE...]\n"
    "\n"
    "Prints the lines of the FILEs (standard input when none is given, or for\n"
    "\"-\") that hold an IPv4 or IPv6 address inside a pattern, the address found\n"
    "anywhere in the line.  Only the families that the patterns hold are\n"
    "searched.  Patterns: a.b.c.d/LEN, a.b.c.d-e.f.g.h (a range), a single\n"
    "address, IPv6 a:b::/LEN or a single IPv6 address; several separated by\n"
    "blanks or commas; in a pattern file \"#\" begins a comment.\n"
    "\n"
    "  -e PATTERN  patterns (every -e and -f adds to the others)\n"
    "  -f FILE     patterns from FILE (\"-\": standard input)\n"
    "  -v          the lines that hold an address of the searched families and\n"
    "              none inside a pattern\n"
    "  -i          the lines that hold no address inside a pattern (-v, and the\n"
    "              lines without an address)\n"
    "  -x          only an address at the start of the line counts\n"
    "  -s          refuse a pattern with bits set past its length\n"
    "  -c          print only the number of selected lines (of each FILE)\n"
    "  -q          print nothing; status 0 at the first selected line\n"
    "  -H, -h      the file name before each line, or never (default: with\n"
    "              several FILEs)\n"
    "  -V          the version\n"
    "  --line-buffered  flush each line (always so on a terminal)\n"
    "  --json, --json-lines  one JSON document, or one object a selected line\n"
    "              and a summary\n"
    "\n"
    "Exit status: 0 some line selected, 1 none, 2 an error (a bad pattern, the\n"
    "others still used; a file that cannot be read; a line holding a NUL byte).\n";

const std::vector<option> grep_options = {
    {'e', "regexp", true},           {'f', "file", true},
    {'v', "invert-match", false},    {'i', nullptr, false},
    {'x', nullptr, false},           {'s', nullptr, false},
    {'c', "count", false},           {'q', "quiet", false},
    {0, "silent", false},            {'H', "with-filename", false},
    {'h', "no-filename", false},     {'V', "version", false},
    {0, "line-buffered", false},
};

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_hex(char c) { return is_digit(c) || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f'); }
bool is_letter(char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }
bool in_v6_run(char c) { return is_hex(c) || c == ':' || c == '.'; }

// s[0..n) as a dotted quad: four decimal parts 0..255, no part written
// with a leading zero.
bool dotted_quad(const char *s, size_t n, uint32_t &out) {
    uint32_t v = 0;
    int parts = 0;
    for (size_t i = 0; i < n;) {
        size_t j = i;
        unsigned part = 0;
        while (j < n && is_digit(s[j]) && j - i < 4) part = part * 10 + unsigned(s[j++] - '0');
        const size_t digits = j - i;
        if (digits == 0 || digits > 3 || part > 255 || (digits > 1 && s[i] == '0')) return false;
        v = v << 8 | part;
        if (++parts == 4) {
            if (j != n) return false;
            out = v;
            return true;
        }
        if (j == n || s[j] != '.') return false;
        i = j + 1;
    }
    return false;
}

// Whether the word of letters, digits and dots that ends at s[at] holds a
// digit followed by a dot ("v1.x" in "v1.x10.1.2.3"): the address is then
// taken for the end of a longer dotted name or number.
bool after_dotted_word(std::string_view s, size_t at) {
    bool dot = false;
    while (at > 0) {
        const char c = s[--at];
        if (c == '.')
            dot = true;
        else if (is_digit(c) && dot)
            return true;
        else if (!is_digit(c) && !is_letter(c))
            return false;
    }
    return false;
}

// The length of the longest beginning of run that reads as an IPv6
// address, or 0.
size_t ipv6_read_length(std::string_view run) {
    char text[INET6_ADDRSTRLEN];
    for (size_t n = std::min(run.size(), sizeof text - 1); n >= 2; --n) {
        std::memcpy(text, run.data(), n);
        text[n] = '\0';
        uint8_t bytes[16];
        if (inet_pton(AF_INET6, text, bytes) == 1) return n;
    }
    return 0;
}

// What a line holds: some address of the searched families, some address
// inside a pattern.
struct finding {
    bool any = false, inside = false;
};

// Looks through a line for addresses as grepcidr does on log lines (the
// rules are set out in kestova(1)).  An IPv4 address is a run of digits and
// dots that begins with a digit and reads as a dotted quad (the last three
// digits of a longer first part), with no letter right after it and no
// dotted word such as "v2.x" right before it.  With IPv6 searched, an IPv6
// address begins at most four hex digits before a colon, after any dot,
// runs over hex digits, colons and dots, reads as an address, holds a digit
// and has no letter right after it; a lone colon before it is left out.  A
// run that does not read as one hides the IPv4 address inside it, unless
// what begins it reads as an address and a dot follows.  at_start: only an
// address at the start of the line counts.
finding look_through(std::string_view s, bool v4, bool v6, bool at_start,
                     const prefix_set &set) {
    finding f;
    const size_t n = s.size();
    size_t v6_seen = 0;  // the runs before here were looked at as IPv6
    for (size_t i = 0; i < n;) {
        if (at_start && i > 0) break;
        const char c = s[i];
        if (v6 && i >= v6_seen && (is_hex(c) || c == ':')) {
            size_t j = i;
            while (j < n && in_v6_run(s[j])) ++j;
            const std::string_view run = s.substr(i, j - i);
            const size_t colon = run.find(':');
            v6_seen = j;
            if (colon != std::string_view::npos) {
                // The address begins at most four hex digits before its first
                // colon, after any dot: "1.2.3.4::" holds "4::".
                const size_t dot = run.rfind('.', colon);
                size_t start = std::max(dot == std::string_view::npos ? 0 : dot + 1,
                                        colon > 4 ? colon - 4 : 0);
                if (start > 0) {
                    if (at_start) {
                        if (v4 && is_digit(c)) goto ipv4;
                        break;
                    }
                    // What comes before is looked at as IPv4 text (when IPv4
                    // is searched), the address from its beginning on.
                    v6_seen = i + start;
                    if (!v4 || !is_digit(c)) {
                        i = v4 ? i + 1 : i + start;
                        continue;
                    }
                    goto ipv4;
                }
                const size_t len = run.size() - start;
                net_prefix a;
                char text[48];
                bool ok = false;
                // "::" alone, with no digit, is not taken for an address.
                const bool digit =
                    at_start || run.find_first_not_of(":.", start) != std::string_view::npos;
                if (digit && len < sizeof text && (j == n || !is_letter(s[j]))) {
                    std::memcpy(text, run.data() + start, len);
                    text[len] = '\0';
                    ok = get_addr_1(&a, text, AF_INET6) == 0;
                }
                if (ok) {
                    f.any = true;
                    if (set.contains_ipv6(reinterpret_cast<const uint8_t *>(a.data))) {
                        f.inside = true;
                        return f;
                    }
                    i = j;
                    continue;
                }
                // ":10.1.2.3" and ":::1": the first colon is not the address's.
                size_t colons = 0;
                while (colons < run.size() && run[colons] == ':') ++colons;
                if (colons == 1 || colons > 2) {
                    if (at_start) break;
                    i += colons == 1 ? 1 : colons - 2;
                    v6_seen = i;
                    continue;
                }
                // Of a run that does not read whole, what reads as an
                // address at its beginning is passed over: when it holds a
                // digit, the rest holds no IPv6 address but may hold an IPv4
                // one ("1::.10.1.2.3"); a bare "::" is no part of what follows
                // ("::.10.1.2.3", "::..2001:db8::1").
                const size_t read = ipv6_read_length(run.substr(start));
                if (read == 0 || run[start + read] == ':') {
                    i = j;
                } else {
                    const bool held = run.substr(start, read).find_first_not_of(':') !=
                                      std::string_view::npos;
                    i += start + read;
                    v6_seen = held ? j : i;
                }
                continue;
            }
            if (!v4) {
                i = j;
                continue;
            }
        }
    ipv4:
        if (v4 && is_digit(c)) {
            size_t j = i;
            while (j < n && (is_digit(s[j]) || s[j] == '.')) ++j;
            // Of a first part longer than three digits, the last three.
            size_t start = i;
            while (start < j && is_digit(s[start])) ++start;
            start = start - i > 3 ? start - 3 : i;
            uint32_t a;
            if ((!at_start || start == 0) && dotted_quad(s.data() + start, j - start, a) &&
                (j == n || !is_letter(s[j])) && !after_dotted_word(s, start)) {
                f.any = true;
                if (set.contains_ipv4(a)) {
                    f.inside = true;
                    return f;
                }
            }
            // Digits read as IPv4 text before an IPv6 address go on there
            // ("12001:db8::" holds 2001:db8::); dotted text goes on after
            // itself ("192.168.0.1:10.1.2.3" holds 10.1.2.3).
            if (v6 && v6_seen > i && v6_seen < j &&
                std::memchr(s.data() + i, '.', j - i) == nullptr) {
                i = v6_seen;
            } else {
                i = j;
                v6_seen = std::min(v6_seen, j);
            }
            continue;
        }
        ++i;
    }
    return f;
}

struct grep_run {
    bool v4, v6, at_start, invert, with_lines_without, count_only, quiet, json, json_lines;
    bool names;
    const prefix_set *set;
    std::optional<json_stream> *stream;
    size_t total = 0;
    bool errors = false;
    bool stopped = false;  // -q: selected
};

// Reads one input; name: as messages and output call it.  Returns false
// when output failed or -q ended the run.
bool grep_input(grep_run &g, line_reader &in, const std::string &name, json &counts) {
    std::string_view line;
    size_t selected = 0;
    while (in.next(line)) {
        if (line.find('\0') != std::string_view::npos) {
            reading r;
            r.refuse("nul_byte", nul_reason(line));
            print_refusal("grep", line, r, name + " line " + std::to_string(in.number()));
            g.errors = true;
            continue;
        }
        const finding f = look_through(line, g.v4, g.v6, g.at_start, *g.set);
        const bool take =
            g.with_lines_without ? !f.inside : g.invert ? f.any && !f.inside : f.inside;
        if (!take) continue;
        ++selected;
        if (g.quiet) {
            g.stopped = true;
            break;
        }
        if (g.count_only) continue;
        if (g.json || g.json_lines) {
            json o = json::object();
            o.set("file", name).set("line", in.number()).set("text", line);
            if (g.json_lines)
                print_json(o);
            else
                (*g.stream)->push(o);
        } else {
            if (g.names) {
                fwrite_unlocked(name.data(), 1, name.size(), stdout);
                putc_unlocked(':', stdout);
            }
            fwrite_unlocked(line.data(), 1, line.size(), stdout);
            putc_unlocked('\n', stdout);
        }
        if (output_failed()) return false;
    }
    if (in.error()) {
        read_error("grep", in);
        g.errors = true;
    }
    g.total += selected;
    if (g.count_only) {
        if (g.json || g.json_lines) {
            json o = json::object();
            o.set("file", name).set("count", selected);
            counts.push(std::move(o));
        } else if (!g.quiet) {
            if (g.names) std::printf("%s:", name.c_str());
            std::printf("%zu\n", selected);
        }
    }
    return !g.stopped && !output_failed();
}

}  // namespace

int grep_command(int argc, char **argv) {
    arguments a;
    if (!read_arguments("grep", argc, argv, grep_options, a,
                        short_options::clustered))
        return status_usage;
    if (a.help) return print_help("grep", grep_help);
    if (a.flag("-V")) {
        std::printf("kestova grep %s\n", KESTOVA_TOOL_VERSION);
        return status_ok;
    }
    const std::vector<std::string> given = a.values("-e"), files = a.values("-f");
    std::vector<const char *> &operands = a.words;
    size_t first = 0;
    if (given.empty() && files.empty()) {
        if (operands.empty()) return usage_error("grep", "no pattern given");
        first = 1;
    }
    std::vector<const char *> inputs(operands.begin() + long(first), operands.end());
    static char dash[] = "-";
    if (inputs.empty()) inputs.push_back(dash);
    bool patterns_from_stdin = false;
    for (const auto &f : files) patterns_from_stdin = patterns_from_stdin || f == "-";
    for (const char *in : inputs)
        if (patterns_from_stdin && std::strcmp(in, "-") == 0)
            return usage_error("grep", "standard input cannot give both the patterns (-f -) "
                                       "and the lines: name the files");

    prefix_set set;
    const bool as_json = a.json || a.json_lines;
    json listed = json::array();
    pattern_reader patterns("grep", 0, true, a.flag("-s"), set,
                            as_json ? &listed : nullptr);
    // The patterns in the order given: -e and -f in turn, else the first operand.
    for (const auto &[option, value] : a.given) {
        if (option.short_name == 'e') patterns.list(value, "");
        if (option.short_name == 'f' && !patterns.file(value.c_str())) return status_usage;
    }
    if (first == 1) patterns.list(operands[0], "");
    set.finish();

    set_line_buffering(a.flag("--line-buffered"));
    grep_run g{};
    g.v4 = set.holds_family(AF_INET);
    g.v6 = set.holds_family(AF_INET6);
    g.at_start = a.flag("-x");
    g.invert = a.flag("-v");
    g.with_lines_without = a.flag("-i");
    g.count_only = a.flag("-c");
    g.quiet = a.flag("-q") || a.flag("--silent");
    g.json = a.json;
    g.json_lines = a.json_lines;
    g.names = a.flag("-h") ? false : a.flag("-H") || inputs.size() > 1;
    if (a.flag("-h") && a.flag("-H")) {
        // The last of the two counts, as for grep.
        for (const auto &[option, value] : a.given)
            if (option.short_name == 'h' || option.short_name == 'H')
                g.names = option.short_name == 'H';
    }
    g.set = &set;
    std::optional<json_stream> stream;
    g.stream = &stream;
    json head = json::object();
    if (as_json) {
        head.set("command", "grep").set("patterns", std::move(listed));
        if (a.json && !g.count_only) stream.emplace(head, "lines");
    }
    json counts = json::array();
    for (const char *path : inputs) {
        const bool from_stdin = std::strcmp(path, "-") == 0;
        const std::string name = from_stdin ? "(standard input)" : path;
        if (from_stdin) {
            if (!grep_input(g, stdin_lines(), name, counts)) break;
            continue;
        }
        FILE *f = std::fopen(path, "re");
        if (f == nullptr) {
            print_error("grep: cannot open " + quote(path) + ": " + std::strerror(errno));
            g.errors = true;
            continue;
        }
        line_reader in(f, quote(path));
        const bool go_on = grep_input(g, in, name, counts);
        std::fclose(f);
        if (!go_on) break;
    }
    if (g.stopped) return status_ok;  // as grep -q: a line selected, whatever else went wrong
    const bool failed = g.errors || patterns.failed();
    if (as_json) {
        json tail = json::object();
        if (g.count_only) tail.set("counts", std::move(counts));
        tail.set("count", g.total).set("ok", g.total > 0 && !failed);
        if (patterns.failed()) tail.set("error", patterns.first_error());
        if (stream) {
            stream->end(tail);
        } else {
            if (a.json_lines) head.set("summary", true);
            print_json(head.merge(tail));
        }
    }
    if (failed) return status_io;
    return g.total > 0 ? status_ok : status_refused;
}

}  // namespace kestova_tool
