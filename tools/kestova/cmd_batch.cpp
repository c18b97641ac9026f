// SPDX-License-Identifier: MIT
// Copyright the kestova developers
// batch: logical lines as getcmdline returns them, and their words.
#include "commands.h"
#include "json.h"
#include "text.h"

#include <kestova.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

namespace kestova_tool {

namespace {

// Shows how an input breaks down into logical lines and their words, as text or as one JSON
// document. A single loop calls getcmdline with one reused buffer, sizes the word slots, splits
// the buffer and writes the result before it reads the next line. The global cmdlineno links the
// steps: it gives each record its line numbers and the JSON tail its total. Failures end the loop
// and set the exit status, while the buffer, the input and the JSON tail are still dealt with
// after it.
const char batch_help[] =
    "usage: kestova batch [--json] [FILE|-]\n"
    "\n"
    "Reads FILE (standard input when it is \"-\" or not given) as a tool reads a\n"
    "batch file: getcmdline gives each logical line (comment cut, lines ending in\n"
    "a backslash joined), cmdlineno its physical lines, kestova_split_words its\n"
    "words (at the separators of makeargs).\n"
    "Each logical line shows its physical line numbers, getcmdline's result (bytes\n"
    "read, less 2 per join), its text and its words.\n"
    "\n"
    "Each line is written as soon as it is read (--line-buffered: flushed too).\n"
    "\n"
    "Exit status: 0 the input was read to its end, 1 getcmdline ran out of\n"
    "memory, 2 usage error, or the input cannot be opened or read, or the output\n"
    "cannot be written.\n";

}  // namespace

int batch_command(int argc, char **argv) {
    arguments a;
    if (!read_arguments("batch", argc, argv, {{0, "line-buffered", false}}, a)) return status_usage;
    if (a.help) return print_help("batch", batch_help);
    if (a.words.size() > 1)
        return usage_error("batch", "one input at most, not " + std::to_string(a.words.size()));
    const char *path = a.words.empty() ? "-" : a.words[0];
    bool from_stdin = std::strcmp(path, "-") == 0;
    FILE *in = from_stdin ? stdin : std::fopen(path, "re");
    if (in == nullptr)
        return input_error("batch", "cannot_open",
                           "cannot open " + quote(path) + ": " + std::strerror(errno),
                           status_io);

    set_line_buffering(a.flag("--line-buffered"));
    // Holds a value in JSON mode only; the code after the loop tests this, not the option, to
    // decide whether a tail is due.
    std::optional<json_stream> lines;
    if (a.as_json()) {
        json head = json::object();
        head.set("command", "batch").set("file", path);
        lines.emplace(head, "lines");
    }
    char *line = nullptr;
    size_t size = 0;
    int status = status_ok;
    // The counter is a global that getcmdline advances, so it must start at 0 for the first line
    // to be numbered 1.
    cmdlineno = 0;
    int read_errno = 0;
    while (!output_failed()) {
        int first = cmdlineno + 1;
        // Cleared so that a nonzero errno after a failed read belongs to this call; if none was
        // set, EIO stands in, because read_errno of 0 means no read error.
        errno = 0;
        ssize_t n = getcmdline(&line, &size, in);
        if (n < 0) {
            // -1 with the buffer gone is the one out-of-memory outcome; at
            // the end of the input the buffer stays.
            if (n == -1 && line == nullptr && size == 0 && cmdlineno >= first) {
                print_error("batch: getcmdline ran out of memory at line " +
                            std::to_string(cmdlineno));
                status = status_refused;
            } else if (std::ferror(in)) {
                read_errno = errno ? errno : EIO;
            }
            break;
        }
        int last = cmdlineno;
        // The words splitter will find: runs of bytes other than its
        // separators; a slot for each and the null after them.
        size_t expected = 0;
        // Counts word starts: a byte that is no separator, at the start of the line or right after
        // a separator. "ip  route" gives 2, at "i" and "r", so 3 slots. The separators must stay
        // the same as the splitter's, as the text output prints this count and walks that many
        // slots.
        for (const char *c = line; *c; ++c)
            expected += std::strchr(" \t\r\n", *c) == nullptr &&
                        (c == line || std::strchr(" \t\r\n", c[-1]) != nullptr);
        std::vector<char *> slots(expected + 1);
        if (a.as_json()) {
            // Copied before the split, which is handed the writable buffer itself.
            std::string text(line);
            int count = kestova_split_words(line, slots.data(), int(slots.size()), 0, nullptr);
            json words = json::array();
            for (int i = 0; i < count; ++i) words.push(slots[size_t(i)]);
            json o = json::object();
            o.set("first_line", first)
                .set("last_line", last)
                .set("result", static_cast<long long>(n))
                .set("text", std::move(text))
                .set("words", std::move(words));
            lines->push(o);
        } else {
            // Written as it is read, so that a long line is not held twice.
            std::string where = first == last ? "line " + std::to_string(first)
                                              : "lines " + std::to_string(first) + "-" +
                                                    std::to_string(last);
            std::printf("%s: ", where.c_str());
            // The whole line has to be printed before kestova_split_words gets the buffer, so the
            // word count shown after it comes from expected.
            print_quoted(line);
            const int count = int(expected);
            std::printf(" (%zd byte%s read), %d word%s%s", n, n == 1 ? "" : "s", count,
                        count == 1 ? "" : "s", count ? ":" : "");
            kestova_split_words(line, slots.data(), int(slots.size()), 0, nullptr);
            for (int i = 0; i < count; ++i) {
                putc_unlocked(' ', stdout);
                print_quoted(slots[size_t(i)]);
            }
            putc_unlocked('\n', stdout);
        }
    }
    std::free(line);
    if (!from_stdin) std::fclose(in);
    // Uses the saved read_errno, as free and fclose may have changed errno by now. The text is
    // built on every run but used only when read_errno is set.
    const std::string failure = "cannot read " + (from_stdin ? std::string("standard input")
                                                             : quote(path)) +
                                ": " + std::strerror(read_errno);
    if (read_errno) {
        print_error("batch: " + failure);
        status = status_io;
    }
    if (lines) {
        json tail = json::object();
        tail.set("physical_lines", cmdlineno).set("ok", status == status_ok);
        if (read_errno) tail.set("error", error_object("read_error", failure));
        lines->end(tail);
    }
    return status;
}

}  // namespace kestova_tool
