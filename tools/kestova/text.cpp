#include "text.h"

#include <kestova.h>

#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace kestova_tool {

const char *arguments::value(std::string_view name) const {
    const char *found = nullptr;
    for (const auto &[key, val] : options)
        if (key == name) found = val.c_str();  // the last one given counts
    return found;
}

bool read_arguments(const char *command, int argc, char **argv,
                    std::initializer_list<const char *> with_value, arguments &out) {
    bool options_end = false;
    for (int i = 0; i < argc; ++i) {
        const char *a = argv[i];
        if (options_end || a[0] != '-' || a[1] == '\0' || (a[1] != '-' && a[1] != 'h')) {
            out.words.push_back(a);
            continue;
        }
        std::string_view arg(a);
        if (arg == "--") {
            options_end = true;
        } else if (arg == "--json") {
            out.json = true;
        } else if (arg == "--help" || arg == "-h") {
            out.help = true;
        } else if (arg[1] == 'h') {
            out.words.push_back(a);  // "-hz" and the like are words
        } else {
            std::string name(arg.substr(0, arg.find('=')));
            bool known = false;
            for (const char *o : with_value) known = known || name == o;
            if (!known) {
                std::vector<std::string> accepted{"--json", "--help"};
                for (const char *o : with_value) accepted.emplace_back(o);
                return usage_error(command, "unknown option " + quote(arg) + "; accepted: " +
                                                join(accepted) +
                                                " (\"--\" ends the options)") == status_ok;
            }
            if (name.size() < arg.size()) {
                out.options.emplace_back(name, arg.substr(name.size() + 1));
            } else if (i + 1 < argc) {
                out.options.emplace_back(name, argv[++i]);
            } else {
                return usage_error(command, "option " + name + " needs a value") == status_ok;
            }
        }
    }
    return true;
}

void print_error(const std::string &message) {
    std::fflush(stdout);
    std::fprintf(stderr, "kestova: %s\n", message.c_str());
}

int usage_error(const char *command, const std::string &message) {
    print_error(message);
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

std::string hex_bytes(const uint8_t *bytes, size_t count) {
    // Two digits and a colon or the NUL for each byte.
    std::string out(count * 3 + 1, '\0');
    hexstring_n2a(bytes, int(count), out.data(), int(out.size()));
    out.resize(std::strlen(out.c_str()));
    return out;
}

const char *family_name(int family) {
    switch (family) {
    case AF_UNSPEC: return "unspec";
    case AF_INET: return "inet";
    case AF_IPX: return "ipx";
    case AF_INET6: return "inet6";
    case AF_DECnet: return "dnet";
    case AF_PACKET: return "packet";
    default: return "";
    }
}

std::string capture_stderr(const std::function<void()> &f) {
    std::fflush(stderr);
    FILE *tmp = std::tmpfile();
    int saved = tmp ? dup(2) : -1;
    if (saved < 0 || dup2(fileno(tmp), 2) < 0) {
        if (saved >= 0) close(saved);
        if (tmp) std::fclose(tmp);
        f();
        return {};
    }
    f();
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    std::string text;
    std::rewind(tmp);
    char buf[512];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, tmp)) > 0) text.append(buf, n);
    std::fclose(tmp);
    return text;
}

void pass_on(const std::string &diagnostic) {
    if (diagnostic.empty()) return;
    std::fflush(stdout);
    std::fwrite(diagnostic.data(), 1, diagnostic.size(), stderr);
}

bool option_number(const char *command, const char *option, const char *text, int low,
                   int high, int &out) {
    int v;
    if (get_integer(&v, text, 10) != 0 || v < low || v > high) {
        usage_error(command, std::string("option ") + option + " takes a number " +
                                 std::to_string(low) + ".." + std::to_string(high) +
                                 ", not " + quote(text));
        return false;
    }
    out = v;
    return true;
}

}  // namespace kestova_tool
