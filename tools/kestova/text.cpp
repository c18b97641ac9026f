// SPDX-License-Identifier: MIT
// Copyright the kestova developers
#include "text.h"

#include <kestova.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kestova_tool {

// When set, input_error and usage_error add a JSON error document on standard output to their text
// on standard error, and print_help wraps its text in JSON. read_arguments only records --json in
// its result and leaves this flag alone, so its own usage errors follow whatever the flag held
// before the call.
bool json_output = false;

// The leading dashes choose the field to compare: "-b" is matched against short_name, "--base"
// against long_name. A bare "--" matches neither.
bool option::named(std::string_view name) const {
    if (name.size() == 2 && name[0] == '-' && name[1] != '-') return short_name == name[1];
    return long_name && name.size() > 2 && name.substr(0, 2) == "--" && name.substr(2) == long_name;
}

// The pointer leads into the string stored in given, so it lasts only while given is unchanged.
// Null means the option was absent, while an option without a value yields an empty string.
const char *arguments::value(std::string_view name) const {
    const char *found = nullptr;
    for (const auto &[o, v] : given)
        if (o.named(name)) found = v.c_str();  // the last one given counts
    return found;
}

std::vector<std::string> arguments::values(std::string_view name) const {
    std::vector<std::string> out;
    for (const auto &[o, v] : given)
        if (o.named(name)) out.push_back(v);
    return out;
}

// Words from index literal_from on came after "--", so a "-" among them is an ordinary word and
// not a request to read standard input.
bool arguments::from_stdin(size_t i) const {
    return i < literal_from && std::strcmp(words[i], "-") == 0;
}

line_reader::~line_reader() { std::free(buffer_); }

// The view points into the buffer that getline reuses, so it is good only until the next call.
// False means either the end of input or a failure; error_ is set only for the failure.
bool line_reader::next(std::string_view &line) {
    errno = 0;
    length_ = getline(&buffer_, &size_, in_);
    if (length_ < 0) {
        length_ = 0;
        // getline says nothing else of a failed allocation.
        if (std::ferror(in_) || errno == ENOMEM) error_ = errno ? errno : EIO;
        return false;
    }
    ++number_;
    size_t n = size_t(length_);
    // Putting a NUL over the newline keeps the line usable as a C string: "ab\n" has length 3 and
    // becomes "ab" with n = 2. A last line without a newline is kept whole, already terminated by
    // getline.
    if (n > 0 && buffer_[n - 1] == '\n') buffer_[--n] = '\0';
    line = std::string_view(buffer_, n);
    return true;
}

std::string line_reader::error_text() const {
    return "cannot read " + name_ + ": " + std::strerror(error_);
}

// All callers share this one reader, and with it the buffer and the line count.
line_reader &stdin_lines() {
    static line_reader in(stdin, "standard input");
    return in;
}

// A single '\r' goes first, so the blanks before it are trimmed too: "a \r" becomes "a". The
// result may not be NUL-terminated at its new end, because nothing is written to the buffer.
std::string_view trimmed(std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
    return line;
}

// Unlike trimmed, this overwrites the '\r' with a NUL so that the shortened line still ends as a C
// string. The view must therefore refer to writable memory, such as the buffer of line_reader.
std::string_view without_cr(std::string_view line) {
    if (line.empty() || line.back() != '\r') return line;
    const_cast<char &>(line.back()) = '\0';
    return line.substr(0, line.size() - 1);
}

std::string where_line(long line) { return line > 0 ? "line " + std::to_string(line) : ""; }

// Positions count from 1, so a NUL in front is "at byte 1". The line must contain a NUL.
std::string nul_reason(std::string_view line) {
    return "the line holds a NUL byte (at byte " + std::to_string(line.find('\0') + 1) + ")";
}

// Fills closed standard descriptors so that a file opened later cannot land on 0, 1 or 2 and
// receive output meant for a stream. Going upwards matters, since open returns the lowest free
// number. The access modes are reversed on purpose of use: reading 0 or writing 1 and 2 still
// fails instead of seeming to succeed.
void guard_standard_descriptors() {
    for (int fd = 0; fd <= 2; ++fd)
        if (fcntl(fd, F_GETFD) < 0 && errno == EBADF) {
            // The lowest free descriptor: fd itself.
            int opened = open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);
            if (opened >= 0 && opened != fd) close(opened);
        }
}

// setvbuf has to come before any output on stdout, so this must be called before the first print.
void set_line_buffering(bool asked) {
    if (asked || isatty(STDOUT_FILENO)) std::setvbuf(stdout, nullptr, _IOLBF, 0);
}

namespace {
int write_errno = 0;  // the first failed write's
}

// The stream's error flag stays set but errno does not, so call this soon after writing to catch
// the real cause. Only the first cause is kept; EIO stands in when errno is 0.
bool output_failed() {
    if (!std::ferror(stdout)) return false;
    if (write_errno == 0) write_errno = errno ? errno : EIO;
    return true;
}

// Buffered output may fail only at the flush or the close, so both are checked before status is
// let through. Nothing can be printed on stdout afterwards.
int close_output(int status) {
    const bool failed_before = output_failed();
    errno = 0;
    if (std::fflush(stdout) != 0 && write_errno == 0) write_errno = errno;
    if (!failed_before && std::ferror(stdout) && write_errno == 0) write_errno = errno ? errno : EIO;
    errno = 0;
    if (std::fclose(stdout) != 0 && write_errno == 0) write_errno = errno ? errno : EIO;
    if (write_errno == 0) return status;
    // A reader that closed the pipe early, as head does, gets no message, but the status still
    // reports the failure.
    if (write_errno != EPIPE)
        std::fprintf(stderr, "kestova: write error: %s\n", std::strerror(write_errno));
    return status_io;
}

// Words, options and flags go into out as they are met, so after a false return out holds whatever
// preceded the error. The error has then already been printed. Words are kept as pointers into
// argv.
bool read_arguments(const char *command, int argc, char **argv, const std::vector<option> &table,
                    arguments &out, short_options shorts) {
    // usage_error returns status_usage, so the comparison with status_ok yields the false that
    // read_arguments hands back.
    auto unknown = [&](const std::string &arg) {
        std::vector<std::string> names{"--json", "--json-lines", "--help"};
        for (const auto &o : table) {
            if (o.short_name) names.push_back(std::string("-") + o.short_name);
            if (o.long_name) names.push_back(std::string("--") + o.long_name);
        }
        return usage_error(command, "unknown option " + quote(arg) + "; accepted: " +
                                        join(names) + " (\"--\" ends the options)") == status_ok;
    };
    auto needs_value = [&](const std::string &name) {
        return usage_error(command, "option " + name + " needs a value") == status_ok;
    };
    auto short_option = [&](char c) -> const option * {
        const option *found = nullptr;
        for (const auto &o : table)
            if (o.short_name == c) found = &o;
        return found;
    };
    bool ended = false;
    for (int i = 0; i < argc; ++i) {
        const char *a = argv[i];
        // Decides what is a plain word: anything after "--", a lone "-", and, with
        // short_options::alone, any single-dash argument that is not exactly one known letter or
        // "-h". In that mode "-12" is a word, and so is "-1" unless the table has an option '1'.
        if (ended || a[0] != '-' || a[1] == '\0' ||
            (a[1] != '-' && shorts == short_options::alone &&
             (a[2] != '\0' || (a[1] != 'h' && short_option(a[1]) == nullptr)))) {
            out.words.push_back(a);
            continue;
        }
        if (a[1] == '-') {
            std::string_view arg(a + 2);
            if (arg.empty()) {
                ended = true;
                // For "a -- -" this stores 1, so the "-" at index 1 is taken literally.
                out.literal_from = out.words.size();
                continue;
            }
            const std::string name(arg.substr(0, arg.find('=')));
            // "--base=10" gives the name "base", 4 characters of 7, so a value follows. "--base="
            // counts as having an empty value and does not take the next argument.
            const bool has_value = name.size() < arg.size();
            if (!has_value && name == "json") {
                out.json = true;
                continue;
            }
            if (!has_value && name == "json-lines") {
                out.json_lines = true;
                continue;
            }
            if (!has_value && name == "help") {
                out.help = true;
                continue;
            }
            const option *o = nullptr;
            for (const auto &t : table)
                if (t.long_name && name == t.long_name) o = &t;
            // A value attached to an option that takes none is reported as an unknown option.
            if (o == nullptr || (has_value && !o->takes_value)) return unknown(a);
            if (!o->takes_value) {
                out.given.emplace_back(*o, "");
            } else if (has_value) {
                out.given.emplace_back(*o, std::string(arg.substr(name.size() + 1)));
            } else if (i + 1 < argc) {
                // The next argument is consumed whatever it looks like, even if it starts with a
                // dash.
                out.given.emplace_back(*o, argv[++i]);
            } else {
                return needs_value("--" + name);
            }
            continue;
        }
        // A cluster of short options; one that takes a value takes the rest
        // of the cluster, or the next argument.
        for (const char *c = a + 1; *c; ++c) {
            const option *o = short_option(*c);
            // "-h" means help only when the table has no 'h' of its own.
            if (o == nullptr && *c == 'h') {
                out.help = true;
                continue;
            }
            if (o == nullptr) return unknown(std::string("-") + *c);
            if (!o->takes_value) {
                out.given.emplace_back(*o, "");
                continue;
            }
            // With b taking a value, "-b16" yields "16" from the rest of the cluster, and "-b 16"
            // takes the next argument.
            if (c[1]) {
                out.given.emplace_back(*o, std::string(c + 1));
            } else if (i + 1 < argc) {
                out.given.emplace_back(*o, argv[++i]);
            } else {
                return needs_value(std::string("-") + *c);
            }
            break;
        }
    }
    return true;
}

// Flushing stdout first keeps the message after the output that preceded it when both streams go
// to the same place.
void print_error(const std::string &message) {
    std::fflush(stdout);
    std::fprintf(stderr, "kestova: %s\n", message.c_str());
}

json error_object(const std::string &code, const std::string &text) {
    json e = json::object();
    e.set("code", code).set("text", text);
    return e;
}

namespace {

void error_document(const char *command, const std::string &code, const std::string &message) {
    json doc = json::object();
    doc.set("command", command ? json(command) : json())
        .set("ok", false)
        .set("error", error_object(code, message));
    std::printf("%s\n", doc.dump().c_str());
}

}  // namespace

// command must not be null here, unlike in usage_error, where null selects the general help hint
// and a JSON null.
int input_error(const char *command, const char *code, const std::string &message, int status) {
    print_error(std::string(command) + ": " + message);
    if (json_output) error_document(command, code, message);
    return status;
}

int read_error(const char *command, const line_reader &in) {
    print_error(std::string(command) + ": " + in.error_text());
    return status_io;
}

int print_help(const char *command, const std::string &text) {
    if (json_output) {
        json doc = json::object();
        doc.set("command", command ? json(command) : json()).set("ok", true).set("help", text);
        std::printf("%s\n", doc.dump().c_str());
    } else {
        std::fputs(text.c_str(), stdout);
    }
    return status_ok;
}

int usage_error(const char *command, const std::string &message) {
    print_error(message);
    if (json_output) error_document(command, "usage", message);
    if (command != nullptr)
        std::fprintf(stderr, "Try \"kestova %s --help\".\n", command);
    else
        std::fprintf(stderr, "Try \"kestova --help\".\n");
    return status_usage;
}

std::string join(const std::vector<std::string> &words, const char *separator) {
    std::string out;
    for (const auto &w : words) {
        if (!out.empty()) out += separator;
        out += w;
    }
    return out;
}

// control_format receives the byte as an integer, and its result must fit in 7 characters plus the
// NUL. Bytes from 0x80 up pass unchanged, so UTF-8 text stays readable.
void append_escaped(std::string &out, unsigned char c, const char *control_format) {
    switch (c) {
    case '"': out += "\\\""; break;
    case '\\': out += "\\\\"; break;
    case '\n': out += "\\n"; break;
    case '\t': out += "\\t"; break;
    case '\r': out += "\\r"; break;
    default:
        if (c < 0x20 || c == 0x7f) {
            char buf[8];
            std::snprintf(buf, sizeof buf, control_format, c);
            out += buf;
        } else {
            out += char(c);
        }
    }
}

std::string quote(std::string_view s) {
    std::string out = "\"";
    for (unsigned char c : s) append_escaped(out, c, "\\x%02x");
    return out + "\"";
}

// Gives the same text as quote but writes it in pieces of about 64 KiB, so a huge word needs no
// full escaped copy. The unlocked writes require that no other thread uses stdout meanwhile.
void print_quoted(std::string_view s) {
    std::string piece = "\"";
    for (size_t i = 0; i < s.size(); ++i) {
        append_escaped(piece, static_cast<unsigned char>(s[i]), "\\x%02x");
        if (piece.size() >= 65536) {
            fwrite_unlocked(piece.data(), 1, piece.size(), stdout);
            piece.clear();
        }
    }
    piece += '"';
    fwrite_unlocked(piece.data(), 1, piece.size(), stdout);
}

// The limit counts bytes before escaping, so the quoted part can be longer than 64 characters. A
// 100-byte word ends in "... (100 bytes)".
std::string quote_cut(std::string_view s) {
    constexpr size_t shown = 64;
    if (s.size() <= shown) return quote(s);
    return quote(s.substr(0, shown)) + "... (" + std::to_string(s.size()) + " bytes)";
}

std::string hex_bytes(const uint8_t *bytes, size_t count) {
    // Two digits and a colon or the NUL for each byte.
    std::string out(count * 3 + 1, '\0');
    hexstring_n2a(bytes, int(count), out.data(), int(out.size()));
    // Drops the unused tail: 3 bytes get a 10-byte buffer, but "0a:0b:0c" fills only 8.
    out.resize(std::strlen(out.c_str()));
    return out;
}

// Points descriptor 2 at the temporary file while f runs, which also catches writes that bypass
// the stderr stream. If the setup fails, f still runs, its messages go to the real standard error
// and the result is empty. f must not start another capture, since both would share the file.
std::string capture_stderr(const std::function<void()> &f) {
    // One temporary file serves every capture: a list of words from
    // standard input makes as many captures as it has lines.
    static FILE *tmp = std::tmpfile();
    std::fflush(stderr);
    int saved = tmp ? dup(2) : -1;
    // The duplicated descriptor shares the file offset, so both the truncation and the rewind are
    // needed: without the rewind, a second capture would begin after a gap of NUL bytes.
    if (saved < 0 || ftruncate(fileno(tmp), 0) != 0 || lseek(fileno(tmp), 0, SEEK_SET) != 0 ||
        dup2(fileno(tmp), 2) < 0) {
        if (saved >= 0) close(saved);
        f();
        return {};
    }
    f();
    // Must precede the restoring dup2, or text still buffered would escape to the real standard
    // error.
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    std::string text;
    char buf[512];
    ssize_t n;
    for (off_t at = 0; (n = pread(fileno(tmp), buf, sizeof buf, at)) > 0; at += n)
        text.append(buf, size_t(n));
    return text;
}

void pass_on(const std::string &diagnostic) {
    if (diagnostic.empty()) return;
    std::fflush(stdout);
    std::fwrite(diagnostic.data(), 1, diagnostic.size(), stderr);
}

// True with dir untouched means the option was not given; false means the error has been reported.
// dir changes only once the path is known to be a directory.
bool directory_option(const char *command, const arguments &a, std::string &dir,
                      const char *option) {
    const char *given = a.value(option);
    if (given == nullptr) return true;
    std::string d = given;
    while (d.size() > 1 && d.back() == '/') d.pop_back();
    struct stat st;
    if (stat(d.c_str(), &st) != 0) {
        input_error(command, errno == ENOENT ? "no_directory" : "unreadable",
                    "cannot read the directory " + quote(d) + ": " + std::strerror(errno),
                    status_usage);
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        input_error(command, "not_directory", quote(d) + " is not a directory", status_usage);
        return false;
    }
    dir = d;
    return true;
}

// Both bounds are inclusive, and out keeps its old value on a refusal. The text is read in base 10
// only.
bool option_number(const char *command, const char *option, const char *text, int low,
                   int high, int &out) {
    int v;
    if (get_integer(&v, text, 10) != 0 || v < low || v > high) {
        const std::string range = low == INT32_MIN && high == INT32_MAX
                                      ? "a whole number"
                                      : "a number " + std::to_string(low) + ".." +
                                            std::to_string(high);
        usage_error(command, std::string("option ") + option + " takes " + range + ", not " +
                                 quote(text));
        return false;
    }
    out = v;
    return true;
}

}  // namespace kestova_tool
