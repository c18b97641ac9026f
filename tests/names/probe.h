/* SPDX-License-Identifier: MIT */
/* Copyright the kestova developers */
// Probes that turn one conversion into one line of text, so that a child
// can report a sequence of conversions to its parent.  Buffers sit between
// guard bytes; any byte written outside the buffer shows in the text.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace kestova_test {

// "NAME" for a name that is not the caller's buffer, "buf:TEXT" for the
// buffer ("buf" when it has no room), with " OVERRUN" when a guard byte changed and " WROTE" when the
// buffer was written although a name was returned.
template <class F, class Id>
std::string n2a(F convert, Id id, int len = 24) {
    char area[96];
    memset(area, '@', sizeof area);
    char *buf = area + 16;
    const char *r = convert(id, buf, len);
    std::string s = r == nullptr             ? "(null)"
                    : r == buf && len <= 0 ? "buf"  // no room: nothing to read
                    : r == buf             ? "buf:" + std::string(r)
                                           : std::string(r);
    for (size_t i = 0; i < sizeof area; ++i) {
        bool inside = area + i >= buf && area + i < buf + (len > 0 ? len : 0);
        if (!inside && area[i] != '@') return s + " OVERRUN";
        if (inside && r != buf && area[i] != '@') return s + " WROTE";
    }
    return s;
}

// The number written, or "-1" (with " WROTE" when *id changed anyway).
template <class T, class F>
std::string a2n(F convert, const char *name) {
    const T untouched = T(0x5a5a5a5a);
    T id = untouched;
    int r = convert(&id, name);
    if (r == 0) return std::to_string(id);
    return std::to_string(r) + (id == untouched ? "" : " WROTE");
}

// One step of a scenario: what it does, and the line it should give.
struct step {
    std::function<std::string()> run;
    std::string expect;
};

// Step makers: a number-to-name conversion, a name-to-number conversion.
template <class F, class Id>
step to_name(F convert, Id id, std::string expect, int len = 24) {
    return {[=] { return n2a(convert, id, len); }, std::move(expect)};
}

template <class F>
step to_number(F convert, std::string name, std::string expect) {
    return {[=] { return a2n<uint32_t>(convert, name.c_str()); }, std::move(expect)};
}

}  // namespace kestova_test
