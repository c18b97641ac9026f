/* SPDX-License-Identifier: MIT */
/* Copyright the kestova developers */
// What every subcommand shares: exit statuses, argument reading, messages,
// quoting, and catching what the library writes on standard error.
#pragma once

#include "json.h"

#include "internal/checked.h"

#include <cstdint>
#include <cstdio>
#include <sys/types.h>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kestova_tool {

// Exit statuses of every subcommand.
enum status : int {
    status_ok = 0,       // every word read, nothing would be lost
    status_refused = 1,  // some word refused, nothing matched, something would be lost
    status_usage = 2,    // the command line of kestova itself is wrong
    status_io = 2,       // reading the input or writing the output failed
};

// Whether "--json" stands on the command line (before any "--"): every
// output, usage errors included, is then one JSON document on stdout.
extern bool json_output;

// An option a subcommand takes.
struct option {
    char short_name;        // 0: none
    const char *long_name;  // without "--"; null: none
    bool takes_value;

    // Whether name ("--dir", "-f") is one of its names.
    bool named(std::string_view name) const;
};

// The arguments of one subcommand, split into options and words.
struct arguments {
    bool json = false;
    bool json_lines = false;  // --json-lines: one object a word, then a summary
    bool help = false;
    std::vector<const char *> words;
    size_t literal_from = SIZE_MAX;  // words from here on came after "--"
    // Each option given, in order, and its value ("" for one without).
    std::vector<std::pair<option, std::string>> given;

    // The last value of the option of that name ("--base", "-f": either
    // name finds the option however it was written), or null when not
    // given.
    const char *value(std::string_view name) const;
    // Its values, in order.
    std::vector<std::string> values(std::string_view name) const;
    // Whether the option was given.
    bool flag(std::string_view name) const { return value(name) != nullptr; }
    // Whether the output is JSON: a command that writes one document writes
    // it for "--json-lines" as for "--json", on its one line.
    bool as_json() const { return json || json_lines; }

    // Whether words[i] is a lone "-" before "--": the lines of standard
    // input stand in its place.
    bool from_stdin(size_t i) const;
};

// Reads an input one line at a time in a buffer of its own, which holds
// the longest line read so far and nothing more.
class line_reader {
public:
    // name: how messages call the input ("standard input", "\"FILE\"").
    line_reader(FILE *in, std::string name) : in_(in), name_(std::move(name)) {}
    line_reader(const line_reader &) = delete;
    line_reader &operator=(const line_reader &) = delete;
    ~line_reader();

    // The next line, without its newline, into line (NUL-terminated at
    // line.size(), writable up to there); false at the end of the input
    // or when reading fails (error() then tells why).
    bool next(std::string_view &line);
    // The line number of the last line read, from 1.
    long number() const { return number_; }
    // The errno of a failed read, or 0.
    int error() const { return error_; }
    // "cannot read NAME: REASON".
    std::string error_text() const;
    // The last line read as it came, with its newline if it had one.
    std::string_view raw() const { return {buffer_, size_t(length_)}; }

private:
    FILE *in_;
    std::string name_;
    char *buffer_ = nullptr;
    size_t size_ = 0;
    ssize_t length_ = 0;
    long number_ = 0;
    int error_ = 0;
};

// The reader of standard input; one for the whole run, so that line
// numbers go on where an earlier "-" left them.
line_reader &stdin_lines();

// Calls f(word, line) for each of a.words[first..], in order, a lone "-"
// standing for each line of standard input in turn (line: its number; 0
// for a word of the command line).  f returns false to stop.  Returns
// false when reading standard input failed.
template <class F>
bool each_word(const struct arguments &a, size_t first, F &&f);

// Text a line holds once blanks (space, tab) at both ends and a final CR
// are taken off.
std::string_view trimmed(std::string_view line);

// The line without a final CR; the line reader's buffer is written a NUL
// where the CR stood, so that the word stays NUL-terminated.
std::string_view without_cr(std::string_view line);

// "line N" for a word of standard input, "" for one of the command line
// (line 0).
std::string where_line(long line);

// Why a line holding a NUL byte is refused: "the line holds a NUL byte (at
// byte N)".
std::string nul_reason(std::string_view line);

// --- standard output ------------------------------------------------------

// Called first in main: a closed standard descriptor is opened on
// /dev/null the wrong way round, so that reading closed standard input or
// writing closed standard output fails as on a closed descriptor (EBADF)
// and no file the command opens takes its place.
void guard_standard_descriptors();

// Standard output flushed at each newline: on a terminal always, else
// when asked (--line-buffered).
void set_line_buffering(bool asked);

// Whether writing standard output has failed (the first failure's errno
// kept for the message at the end); a streaming loop stops then.
bool output_failed();

// At the end of the run: flushes and closes standard output.  A failed
// write gives "kestova: write error: REASON" on standard error and status
// 2; a closed pipe (EPIPE) gives status 2 without a word.  Otherwise
// returns status.
int close_output(int status);

// How a word of one "-" and more is read: as grep reads its own (short
// options clustered, "-vc", "-epattern", "-e pattern"; any other such word
// an unknown option), or as a word ("-1", "-hz") unless it is "-h" or a
// listed short option alone.
enum class short_options { clustered, alone };

// Reads argv[0..argc) with the table: long options with "=" or the next
// argument for a value, "--" ending the options, "-" a word.  Options may
// stand anywhere before "--".  "--json", "--json-lines" and "--help" are
// every command's, "-h" too unless the table has it.  Prints a usage error
// and returns false for an unknown option or one without its value.
bool read_arguments(const char *command, int argc, char **argv, const std::vector<option> &table,
                    arguments &out, short_options shorts = short_options::alone);

// "kestova: MESSAGE\n" on standard error.
void print_error(const std::string &message);
// A usage error: the message, then where help is; returns status_usage.
// With --json, also the document {"command", "ok": false, "error": {code,
// text}} on standard output.
int usage_error(const char *command, const std::string &message);
// An input that cannot be read: the message on standard error and, with
// --json, the document as for a usage error; returns status.
int input_error(const char *command, const char *code, const std::string &message, int status);
// A read error met while a document streams: the message on standard
// error; returns status_io.
int read_error(const char *command, const line_reader &in);
// Help text: as it stands, or with --json as {"command", "ok": true, "help"}.
int print_help(const char *command, const std::string &text);
// The error object of a JSON document.
json error_object(const std::string &code, const std::string &text);
// "a, b, c" of the given words.
std::string join(const std::vector<std::string> &words, const char *separator = ", ");

// Appends c to out, with a backslash escape for '"', '\\', newline, tab
// and carriage return, and other control bytes (and DEL) written with
// control_format ("\\x%02x", "\\u%04x").
void append_escaped(std::string &out, unsigned char c, const char *control_format);

// s in double quotes, with backslash escapes for quotes, backslashes and
// control bytes, so that every byte of a word is visible on one line.
std::string quote(std::string_view s);

// quote(s) written on standard output a piece at a time.
void print_quoted(std::string_view s);

// As quote, for a word in a message: a word longer than 64 bytes shows its
// first 64 and its length ("\"...\"... (2097152 bytes)").
std::string quote_cut(std::string_view s);

// Bytes as "%02x" pairs joined by ':' ("" for none).
std::string hex_bytes(const uint8_t *bytes, size_t count);

// Name of an address family number ("inet", "inet6", ...), or "" when the
// library knows no family by that number: the library's own.
using kestova::family_name;

// Runs f with the process's standard error sent to a temporary file and
// returns what was written there.  When no temporary file can be made, f
// runs with standard error as it is and the result is empty.
std::string capture_stderr(const std::function<void()> &f);

// Writes the library's diagnostic text to standard error as it stands.
void pass_on(const std::string &diagnostic);

// The directory of option --dir, trailing slashes taken off, into dir
// (unchanged when the option is not given).  Prints the error and returns
// false when it is not there or no directory.
bool directory_option(const char *command, const arguments &a, std::string &dir,
                      const char *option = "--dir");

// Reads a number option's value with the library's own reader; prints a
// usage error and returns false when it is not a whole number in
// [low, high].
bool option_number(const char *command, const char *option, const char *text, int low,
                   int high, int &out);

template <class F>
bool each_word(const arguments &a, size_t first, F &&f) {
    for (size_t i = first; i < a.words.size(); ++i) {
        if (!a.from_stdin(i)) {
            if (!f(std::string_view(a.words[i]), 0L)) return true;
            continue;
        }
        line_reader &in = stdin_lines();
        std::string_view line;
        while (in.next(line))
            if (!f(line, in.number())) return true;
        if (in.error()) return false;
    }
    return true;
}

}  // namespace kestova_tool
