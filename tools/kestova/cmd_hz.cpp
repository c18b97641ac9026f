// SPDX-License-Identifier: MIT
// Copyright the kestova developers
// hz: the clock rates, and where the kernel's rate came from.
#include "commands.h"
#include "json.h"
#include "text.h"

#include <kestova.h>

#include "time/hz.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kestova_tool {

namespace {

// Reports two clock rates: the kernel rate as the library settles on it, with its source, and the
// user rate. One find_hz call fills an hz_source, and the rate, source, path and reason all come
// from that struct; only the text of "HZ" is fetched from the environment again. The facts then go
// out as one JSON document or as lines of text. A kernel rate of 0 or less adds a note and turns
// the exit status to refused.
const char hz_help[] =
    "usage: kestova hz [--json]\n"
    "\n"
    "Shows the kernel clock rate as __get_hz finds it and where it came from:\n"
    "the environment variable \"HZ\", the psched file (\"PROC_NET_PSCHED\",\n"
    "else \"PROC_ROOT\"/net/psched, else /proc/net/psched), or the default 100.\n"
    "Also shows the user clock rate of __get_user_hz (sysconf _SC_CLK_TCK).\n"
    "\n"
    "A kernel rate that is not positive is noted: no time value with a unit\n"
    "converts at such a rate.\n"
    "\n"
    "Exit status: 0, 1 when the kernel rate is not positive, 2 usage error.\n";

// Why the library fell back to the default rate.
std::string default_reason(const kestova::hz_source &s) {
    using reason = kestova::hz_source::reason;
    // Built before the switch because five of the reasons name the file; env_zero and none leave
    // it unused.
    const std::string file = "the psched file " + quote(s.path);
    switch (s.why) {
    // The variable is read a second time here, so nothing may unset "HZ" between find_hz and this
    // call.
    case reason::env_zero: return "\"HZ\" is " + quote(std::getenv("HZ")) + ", which gives no rate";
    case reason::cannot_open: return file + " cannot be opened: " + std::strerror(s.error);
    case reason::not_regular: return file + " is not a regular file, so it is not read";
    case reason::not_four_hex: return file + " does not begin with four hex numbers";
    case reason::not_microsecond: return "the third number of " + file + " is not 1000000";
    case reason::zero_rate: return "the fourth number of " + file + " is 0";
    case reason::none: break;
    }
    // Reached for reason::none; without a default label, a compiler can still warn about an
    // enumerator that has no case.
    return "no reason";
}

const char *origin_name(kestova::hz_source::origin o) {
    switch (o) {
    case kestova::hz_source::origin::env: return "HZ";
    case kestova::hz_source::origin::psched: return "psched";
    case kestova::hz_source::origin::fallback: break;
    }
    return "default";
}

}  // namespace

int hz_command(int argc, char **argv) {
    arguments a;
    if (!read_arguments("hz", argc, argv, {}, a)) return status_usage;
    if (a.help) return print_help("hz", hz_help);
    if (!a.words.empty())
        return usage_error("hz", "takes no words, not " + quote(a.words[0]));
    // The library's own decision, with where it came from.
    kestova::hz_source s;
    kestova::find_hz(&s);
    int user = __get_user_hz();
    using origin = kestova::hz_source::origin;
    // Stays empty unless the library fell back, which is what keeps "why" out of the JSON for the
    // other two sources.
    std::string why = s.from == origin::fallback ? default_reason(s) : "";
    // The time value reader refuses every value with a unit at such a rate.
    const bool usable = s.rate > 0;
    const std::string note = "not positive: every time value with a unit is refused";
    if (a.as_json()) {
        json doc = json::object();
        doc.set("command", "hz").set("hz", s.rate).set("source", origin_name(s.from));
        if (s.from == origin::env) doc.set("env", std::getenv("HZ"));
        // Depends on the path being filled, not on the source, so a fallback that names a file
        // shows it too.
        if (s.path[0] != '\0') doc.set("path", s.path);
        if (!why.empty()) doc.set("why", why);
        json notes = json::array();
        if (!usable) notes.push(error_object("rate_not_positive", note));
        // "ok" mirrors the exit status: a rate of 0 gives false here and status_refused below.
        doc.set("user_hz", user).set("notes", std::move(notes)).set("ok", usable);
        print_json(doc);
    } else {
        std::string from = s.from == origin::env      ? "from \"HZ\" = " + quote(std::getenv("HZ"))
                           : s.from == origin::psched ? "from the psched file " + quote(s.path)
                                                      : "the default, since " + why;
        std::printf("kernel clock rate: %d (%s)\n", s.rate, from.c_str());
        if (!usable) std::printf("note: %s\n", note.c_str());
        std::printf("user clock rate: %d (sysconf _SC_CLK_TCK)\n", user);
    }
    return usable ? status_ok : status_refused;
}

}  // namespace kestova_tool
