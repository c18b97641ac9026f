// hz: the clock rates, and where the kernel's rate came from.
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

const char hz_help[] =
    "usage: kestova hz [--json]\n"
    "\n"
    "Shows the kernel clock rate as __get_hz finds it and where it came from:\n"
    "the environment variable \"HZ\", the psched file (\"PROC_NET_PSCHED\",\n"
    "else \"PROC_ROOT\"/net/psched, else /proc/net/psched), or the default 100.\n"
    "Also shows the user clock rate of __get_user_hz (sysconf _SC_CLK_TCK).\n"
    "\n"
    "Exit status: 0, or 2 for a usage error.\n";

// Where __get_hz takes the kernel rate from, and why a source gave none.
struct hz_source {
    std::string source;  // "HZ", "psched" or "default"
    std::string path;    // the psched file consulted, if any
    std::string why;     // why the default was taken
};

hz_source find_source(int rate) {
    hz_source s;
    if (const char *hz = std::getenv("HZ")) {
        // The rate is 100 both for HZ=100 and for an HZ without a number;
        // the digits tell the two apart.
        if (rate == 100 && std::strtol(hz, nullptr, 10) == 0) {
            s.source = "default";
            s.why = "\"HZ\" is " + quote(hz) + ", which gives no rate";
        } else {
            s.source = "HZ";
        }
        return s;
    }
    char path[1024];
    if (const char *p = std::getenv("PROC_NET_PSCHED"))
        std::snprintf(path, sizeof path, "%s", p);
    else if (const char *root = std::getenv("PROC_ROOT"))
        std::snprintf(path, sizeof path, "%s/net/psched", root);
    else
        std::snprintf(path, sizeof path, "/proc/net/psched");
    s.path = path;
    FILE *f = std::fopen(path, "r");
    if (f == nullptr) {
        s.source = "default";
        s.why = "the psched file " + quote(path) + " cannot be opened: " + std::strerror(errno);
        return s;
    }
    unsigned clock_res = 0, hz = 0;
    int n = std::fscanf(f, "%*08x%*08x%08x%08x", &clock_res, &hz);
    std::fclose(f);
    s.source = "default";
    if (n != 2)
        s.why = "the psched file " + quote(path) + " does not begin with four hex numbers";
    else if (clock_res != 1000000)
        s.why = "the third number of the psched file " + quote(path) + " is not 1000000";
    else if (hz == 0)
        s.why = "the fourth number of the psched file " + quote(path) + " is 0";
    else
        s.source = "psched";
    return s;
}

}  // namespace

int hz_command(int argc, char **argv) {
    arguments a;
    if (!read_arguments("hz", argc, argv, {}, a)) return status_usage;
    if (a.help) return print_help("hz", hz_help);
    if (!a.words.empty())
        return usage_error("hz", "takes no words, not " + quote(a.words[0]));
    int rate = __get_hz();
    int user = __get_user_hz();
    hz_source s = find_source(rate);
    if (a.json) {
        json doc = json::object();
        doc.set("command", "hz").set("hz", rate).set("source", s.source);
        if (s.source == "HZ") doc.set("env", std::getenv("HZ"));
        if (!s.path.empty()) doc.set("path", s.path);
        if (!s.why.empty()) doc.set("why", s.why);
        doc.set("user_hz", user).set("ok", true);
        print_json(doc);
    } else {
        std::string from = s.source == "HZ"       ? "from \"HZ\" = " + quote(std::getenv("HZ"))
                           : s.source == "psched" ? "from the psched file " + quote(s.path)
                                                  : "the default, since " + s.why;
        std::printf("kernel clock rate: %d (%s)\n", rate, from.c_str());
        std::printf("user clock rate: %d (sysconf _SC_CLK_TCK)\n", user);
    }
    return status_ok;
}

}  // namespace kestova_tool
