/* SPDX-License-Identifier: MIT */
/* Copyright the kestova developers */
// What every subcommand shares: exit statuses, argument reading, messages,
// quoting, and catching what the library writes on standard error.
#pragma once

#include "json.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kestova_tool {

// Exit statuses of every subcommand.
enum status : int {
    status_ok = 0,       // every word read, nothing would be lost
    status_refused = 1,  // some word refused, something lost, a file unreadable
    status_usage = 2,    // the command line of kestova itself is wrong
};

// Whether "--json" stands on the command line (before any "--"): every
// output, usage errors included, is then one JSON document on stdout.
extern bool json_output;

// The arguments of one subcommand, split into options and words.
struct arguments {
    bool json = false;
    bool help = false;
    std::vector<const char *> words;
    size_t literal_from = SIZE_MAX;  // words from here on came after "--"
    std::vector<std::pair<std::string, std::string>> options;  // --name VALUE

    // The value of option name ("--base"), or null when not given.
    const char *value(std::string_view name) const;
    // Whether the option name without a value ("--list") was given.
    bool flag(std::string_view name) const { return value(name) != nullptr; }

    // words[first..], each lone "-" before "--" replaced by the lines of
    // standard input (one word per line, only the newline taken off).
    std::vector<std::string> expand(size_t first) const;
};

// The lines of standard input, each without its newline.
std::vector<std::string> input_lines();

// Reads argv[0..argc): "--json", "--help"/"-h", the options listed in
// with_value ("--name VALUE" or "--name=VALUE"), those listed in flags
// (no value), and "--", after which
// everything is a word.  Options may stand anywhere before "--"; a word
// such as "-1" is a word.  Prints a usage error and returns false for an
// unknown option or one without its value.
bool read_arguments(const char *command, int argc, char **argv,
                    std::initializer_list<const char *> with_value, arguments &out,
                    std::initializer_list<const char *> flags = {});

// "kestova: MESSAGE\n" on standard error.
void print_error(const std::string &message);
// A usage error: the message, then where help is; returns status_usage.
// With --json, also the document {"command", "ok": false, "error": {code,
// text}} on standard output.
int usage_error(const char *command, const std::string &message);
// An input that cannot be read: the message on standard error and, with
// --json, the document as for a usage error; returns status.
int input_error(const char *command, const char *code, const std::string &message, int status);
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

// Bytes as "%02x" pairs joined by ':' ("" for none).
std::string hex_bytes(const uint8_t *bytes, size_t count);

// Name of an address family number ("inet", "inet6", ...), or "" when the
// library knows no family by that number.
const char *family_name(int family);

// Runs f with the process's standard error sent to a temporary file and
// returns what was written there.  When no temporary file can be made, f
// runs with standard error as it is and the result is empty.
std::string capture_stderr(const std::function<void()> &f);

// Writes the library's diagnostic text to standard error as it stands.
void pass_on(const std::string &diagnostic);

// The directory of option --dir, trailing slashes taken off, into dir
// (unchanged when the option is not given).  Prints the error and returns
// false when it is not there or no directory.
bool directory_option(const char *command, const arguments &a, std::string &dir);

// Reads a number option's value with the library's own reader; prints a
// usage error and returns false when it is not a whole number in
// [low, high].
bool option_number(const char *command, const char *option, const char *text, int low,
                   int high, int &out);

}  // namespace kestova_tool
