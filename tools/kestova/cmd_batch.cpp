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

namespace kestova_tool {

namespace {

const char batch_help[] =
    "usage: kestova batch [--json] [FILE|-]\n"
    "\n"
    "Reads FILE (standard input when it is \"-\" or not given) as a tool reads a\n"
    "batch file: getcmdline gives each logical line (comment cut, lines ending in\n"
    "a backslash joined), cmdlineno its physical lines, makeargs its words.\n"
    "Each logical line shows its physical line numbers, getcmdline's result (bytes\n"
    "read, less 2 per join), its text and its words.\n"
    "\n"
    "Exit status: 0 the input was read to its end, 1 it cannot be opened or\n"
    "getcmdline ran out of memory, 2 usage error.\n";

}  // namespace

int batch_command(int argc, char **argv) {
    arguments a;
    if (!read_arguments("batch", argc, argv, {}, a)) return status_usage;
    if (a.help) return print_help("batch", batch_help);
    if (a.words.size() > 1)
        return usage_error("batch", "one input at most, not " + std::to_string(a.words.size()));
    const char *path = a.words.empty() ? "-" : a.words[0];
    bool from_stdin = std::strcmp(path, "-") == 0;
    FILE *in = from_stdin ? stdin : std::fopen(path, "r");
    if (in == nullptr)
        return input_error("batch", "cannot_open",
                           "cannot open " + quote(path) + ": " + std::strerror(errno),
                           status_refused);

    json lines = json::array();
    char *line = nullptr;
    size_t size = 0;
    int status = status_ok;
    cmdlineno = 0;
    for (;;) {
        int first = cmdlineno + 1;
        ssize_t n = getcmdline(&line, &size, in);
        if (n < 0) {
            // -1 with the buffer gone is the one out-of-memory outcome; at
            // the end of the input the buffer stays.
            if (n == -1 && line == nullptr && size == 0 && cmdlineno >= first) {
                print_error("batch: getcmdline ran out of memory at line " +
                            std::to_string(cmdlineno));
                status = status_refused;
            }
            break;
        }
        int last = cmdlineno;
        std::string text(line);
        // Every word takes at least one byte and one separator after it.
        std::vector<char *> slots(text.size() / 2 + 2);
        int count = makeargs(line, slots.data(), int(slots.size()));
        json words = json::array();
        std::string shown;
        for (int i = 0; i < count; ++i) {
            words.push(slots[size_t(i)]);
            shown += ' ';
            shown += quote(slots[size_t(i)]);
        }
        if (a.json) {
            json o = json::object();
            o.set("first_line", first)
                .set("last_line", last)
                .set("result", static_cast<long long>(n))
                .set("text", text)
                .set("words", std::move(words));
            lines.push(std::move(o));
        } else {
            std::string where = first == last ? "line " + std::to_string(first)
                                              : "lines " + std::to_string(first) + "-" +
                                                    std::to_string(last);
            std::printf("%s: %s (%zd byte%s read), %d word%s%s%s\n", where.c_str(),
                        quote(text).c_str(), n, n == 1 ? "" : "s", count, count == 1 ? "" : "s",
                        count ? ":" : "", shown.c_str());
        }
    }
    std::free(line);
    if (!from_stdin) std::fclose(in);
    if (a.json) {
        json doc = json::object();
        doc.set("command", "batch")
            .set("file", path)
            .set("lines", std::move(lines))
            .set("physical_lines", cmdlineno)
            .set("ok", status == status_ok);
        print_json(doc);
    }
    return status;
}

}  // namespace kestova_tool
