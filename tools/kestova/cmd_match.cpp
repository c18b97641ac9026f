// SPDX-License-Identifier: MIT
// Copyright the kestova developers
// match: each line one address word, printed when it lies inside a prefix.
#include "commands.h"
#include "prefix_set.h"
#include "readers.h"
#include "text.h"

#include <kestova.h>

#include <sys/socket.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>

namespace kestova_tool {

namespace {

// Tests addresses against a set of prefixes and prints, counts or reports those inside it. The
// prefixes are read first, from the -f files or the first word, into a prefix_set that is finished
// before the first lookup. Then the addresses come, as arguments or as lines of standard input,
// and both go through the lambda one. It parses a word, asks the set, updates the two counters and
// writes the line or its JSON object; its return value ends the loop over standard input. The JSON
// tail and the exit status are worked out from the counters afterwards.
const char match_help[] =
    "usage: kestova match [--json|--json-lines] [--family F] [-vcq] [--line-buffered]\n"
    "                     PREFIX[,PREFIX...] [ADDRESS...|-]\n"
    "       kestova match [OPTIONS] -f FILE [ADDRESS...|-]\n"
    "\n"
    "Prints each ADDRESS that lies inside one of the prefixes.  Each line is one\n"
    "address word, read by get_addr_1; a word that is no address gives an error\n"
    "line (with its line number) and matches nothing.  For addresses inside log\n"
    "lines, use \"kestova grep\".  With no ADDRESS, or with \"-\", the addresses are\n"
    "read from standard input, one per line, and each line that matches is\n"
    "printed as it came, at once.  Blanks at either end of a line and a final CR\n"
    "are not part of its address; blank lines are skipped.  An address of another\n"
    "family than a prefix never matches it.  A prefix of length 0 (\"default\",\n"
    "\"any\", \"all\", 0.0.0.0/0, ::/0) matches every address (of its family, or of\n"
    "any family for the keywords without --family).\n"
    "\n"
    "  -f FILE, --file FILE  the prefixes, separated by commas or blanks, \"#\"\n"
    "              beginning a comment; PREFIX is then not given; \"-\": standard\n"
    "              input (the addresses then come from the command line)\n"
    "  -v, --invert-match    print the lines that match no prefix instead\n"
    "  -c, --count           print only the number of lines that would be printed\n"
    "  -q, --quiet           print nothing; end with status 0 at the first match\n"
    "  --family F  read prefixes and addresses in family F: unspec (the default),\n"
    "              inet (ipv4, 4), inet6 (ipv6, 6) or dnet (decnet)\n"
    "  --line-buffered       flush each line (always so on a terminal)\n"
    "  --json-lines          one JSON object a line as it is read, then a summary\n"
    "\n"
    "Exit status: 0 some line printed (or counted), 1 none, 2 usage error, a\n"
    "prefix that cannot be read (the others are still used), or trouble reading\n"
    "the input or writing the output.\n";

const std::vector<option> match_options = {
    {'f', "file", true},          {0, "family", true},      {'v', "invert-match", false},
    {'c', "count", false},        {'q', "quiet", false},    {0, "silent", false},
    {0, "line-buffered", false},
};

}  // namespace

int match_command(int argc, char **argv) {
    arguments a;
    if (!read_arguments("match", argc, argv, match_options, a,
                        short_options::clustered))
        return status_usage;
    if (a.help) return print_help("match", match_help);
    read_options o;
    if (!read_family("match", a.value("--family"), o.family)) return status_usage;
    const bool invert = a.flag("-v");
    const bool count_only = a.flag("-c");
    const bool quiet = a.flag("-q") || a.flag("--silent");
    const bool as_json = a.json || a.json_lines;

    const std::vector<std::string> files = a.values("-f");
    std::vector<const char *> &words = a.words;
    // Is 1 when words[0] is the prefix list and 0 when -f gave the prefixes, so every word is then
    // an address.
    size_t first = 0;  // the first address word
    if (files.empty()) {
        if (words.empty()) return usage_error("match", "no prefix given");
        first = 1;
    }
    const bool patterns_from_stdin = std::find(files.begin(), files.end(), "-") != files.end();
    // No address word at all means standard input as well; this must agree with the dash appended
    // before the loop.
    const bool addresses_from_stdin =
        words.size() == first || std::any_of(words.begin() + long(first), words.end(),
                                             [](const char *w) { return std::strcmp(w, "-") == 0; });
    if (patterns_from_stdin && addresses_from_stdin)
        return usage_error("match", "standard input cannot give both the prefixes (-f -) and "
                                    "the addresses: give the addresses as words");

    prefix_set set;
    json listed = json::array();
    pattern_reader patterns("match", o.family, false, false, set, as_json ? &listed : nullptr);
    // A false return ends the command before any address is read. A prefix that cannot be read is
    // instead remembered in patterns.failed(), and matching goes on with the others.
    for (const auto &f : files)
        if (!patterns.file(f.c_str())) return status_usage;
    if (files.empty()) patterns.list(words[0], "");
    set.finish();

    set_line_buffering(a.flag("--line-buffered"));
    json head = json::object();
    std::optional<json_stream> stream;  // --json without --count: the words as they come
    if (as_json) {
        head.set("command", "match").set("family", family_name(o.family));
        head.set("invert", invert).set("prefixes", std::move(listed));
        // With --count there are no rows to stream, so head is kept and printed once, merged with
        // the totals.
        if (a.json && !count_only) stream.emplace(head, "words");
    }
    std::vector<int> noted_families;  // each family said once
    size_t matched = 0, printed = 0;
    bool stopped = false;  // -q: the first match ends the reading
    auto one = [&](std::string_view line, long number) {
        std::string_view word = trimmed(line);
        // Only lines of input are skipped when blank, and they count for nothing even under -v. An
        // empty argument has number 0 and goes on to be parsed.
        if (number > 0 && word.empty()) return true;  // a blank line
        net_prefix addr;
        bool ok = false, in = false;
        reading r;
        // get_addr_1 takes a C string and would see only the part before the NUL, so text after it
        // would go unnoticed.
        if (word.find('\0') != std::string_view::npos) {
            r.refuse("nul_byte", nul_reason(word));
            print_refusal("match", word, r, where_line(number));
        } else {
            // The word is read in place, NUL-terminated for the moment.
            char *end = const_cast<char *>(word.data() + word.size());
            const char kept = *end;
            *end = '\0';
            ok = get_addr_1(&addr, word.data(), o.family) == 0;
            if (!ok) {
                // get_addr_1 only tells success from failure, so a refused word is read again for
                // its reason and diagnostic. This has to happen while the word is still
                // terminated.
                r = read_word(*find_word_kind("addr"), word.data(), o);
                pass_on(r.diagnostic);
                print_refusal("match", word, r, where_line(number));
            }
            *end = kept;
        }
        if (ok) {
            in = set.contains(addr);
            // Nothing is said when a prefix failed to read, since that one might have been of this
            // family.
            if (!in && !set.holds_family(addr.family) && !patterns.failed() &&
                std::find(noted_families.begin(), noted_families.end(), addr.family) ==
                    noted_families.end()) {
                noted_families.push_back(addr.family);
                const std::string f = family_name(addr.family);
                const std::string at = where_line(number);
                print_error("match: " + (at.empty() ? at : at + ": ") + quote_cut(word) +
                            " is of family " + f + ", which no prefix is: no " + f +
                            " address can match (said once)");
            }
        }
        matched += in;
        // A refused word has in == false, so with -v it is printed and counted like an address
        // outside every prefix.
        const bool print = in != invert;
        printed += print;
        if (as_json && !count_only) {
            json w = json::object();
            w.set("word", line);
            if (number > 0) w.set("line", number);
            w.set("ok", ok);
            if (ok)
                w.set("family_name", family_name(addr.family)).set("matches", in);
            else
                w.set("error", error_object(r.reason.code, r.reason.text));
            if (stream)
                stream->push(w);
            else
                print_json(w);
        } else if (print && quiet) {
            // Both are needed: false leaves the loop over lines, while stopped ends the loop over
            // arguments, which ignores the return value.
            stopped = true;
            return false;
        } else if (print && !count_only && !as_json) {
            fwrite_unlocked(line.data(), 1, line.size(), stdout);
            putc_unlocked('\n', stdout);
        }
        // Asked after each word, so reading ends once output fails, for instance when a pipe's
        // reader has gone.
        return !output_failed();
    };
    bool read_ok = true;
    static char dash[] = "-";
    if (words.size() == first) words.push_back(dash);
    for (size_t i = first; i < words.size() && read_ok && !stopped && !output_failed(); ++i) {
        if (std::strcmp(words[i], "-") != 0) {
            one(words[i], 0);
            continue;
        }
        line_reader &in = stdin_lines();
        std::string_view line;
        while (in.next(line))
            if (!one(line, in.number())) break;
        read_ok = in.error() == 0;
    }
    if (stopped) return status_ok;  // as grep -q: a match, whatever else went wrong
    if (!read_ok) read_error("match", stdin_lines());
    if (count_only && !as_json) std::printf("%zu\n", printed);
    if (as_json) {
        json tail = json::object();
        tail.set("matched", matched).set("count", printed);
        // True just when the status below is 0. With -v and three lines that all match, matched is
        // 3 and count is 0, so "ok" is false.
        tail.set("ok", read_ok && printed > 0 && !patterns.failed());
        if (!read_ok)
            tail.set("error", error_object("read_error", stdin_lines().error_text()));
        else if (patterns.failed())
            tail.set("error", patterns.first_error());
        if (stream) {
            stream->end(tail);
        } else {
            if (a.json_lines) head.set("summary", true);
            print_json(head.merge(tail));
        }
    }
    // Tested before the count: even with five lines printed, one unreadable prefix makes the
    // status status_io.
    if (!read_ok || patterns.failed()) return status_io;
    return printed > 0 ? status_ok : status_refused;
}

}  // namespace kestova_tool
