/* SPDX-License-Identifier: MIT */
/* Copyright the kestova developers */
// A routing table file of any length and the answers a process must give
// from it, for the tests that fork while it loads: the child's answers and
// the parent's are checked the same way, from a load of their own or not.
#pragma once

#include <kestova.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace kestova_test {

// rt_tables: "100 hundred", then `lines` entries "N tN" from 1000 on.
inline std::string table_file(int lines) {
    std::string t = "100 hundred\n";
    for (int i = 0; i < lines; ++i)
        t += std::to_string(1000 + i) + " t" + std::to_string(1000 + i) + "\n";
    return t;
}

// Every answer this process gives from that file: 0 when all are right,
// else a bit for each wrong one (1 to 32).  Allocates nothing, so that a
// child forked while other threads allocate can call it.
inline int wrong_table_answers(int lines) noexcept {
    int wrong = 0;
    uint32_t id = 0;
    char buf[32], last[32];
    if (rtnl_rttable_a2n(&id, "hundred") != 0 || id != 100) wrong |= 1;
    if (rtnl_rttable_a2n(&id, "main") != 0 || id != 254) wrong |= 2;
    if (strcmp(rtnl_rttable_n2a(100, buf, sizeof buf), "hundred") != 0) wrong |= 4;
    if (lines > 0) {
        snprintf(last, sizeof last, "t%d", 999 + lines);
        if (rtnl_rttable_a2n(&id, last) != 0 || id != uint32_t(999 + lines)) wrong |= 8;
        if (strcmp(rtnl_rttable_n2a(uint32_t(999 + lines), buf, sizeof buf), last) != 0)
            wrong |= 16;
    }
    if (strcmp(rtnl_rttable_n2a(7, buf, sizeof buf), "7") != 0) wrong |= 32;
    return wrong;
}

}  // namespace kestova_test
