// SPDX-License-Identifier: MIT
// Copyright the kestova developers
// kestova_parse_name: a table's names as its _a2n function answers them,
// its numbers by the strict rules.
#include <kestova.h>

#include "internal/checked.h"
#include "internal/scan.h"

namespace kestova {

namespace {

struct name_table {
    int (*a2n)(uint32_t *, const char *) noexcept;
    int base;
    uint32_t high;
};

constexpr name_table tables[] = {
    {rtnl_rttable_a2n, 0, UINT32_MAX},
    {rtnl_rtprot_a2n, 0, 255},
    {rtnl_rtscope_a2n, 0, 255},
    {rtnl_rtrealm_a2n, 0, 255},
    {rtnl_dsfield_a2n, 16, 255},
};
static_assert(sizeof tables / sizeof tables[0] == KESTOVA_TABLE_DSFIELD + 1);

[[gnu::noinline, gnu::cold]] int name_refused(int table, const name_table &t, const char *word,
                                              kestova_error *err) noexcept {
    diag d;
    uint64_t n;
    // A word that begins with a digit is taken for a number and refused
    // as one; any other is no name of the table.
    if (unsigned(word[0]) - '0' < 10u && !read_strict(word, t.base, t.high, &n, &d))
        return refused(err, d, word, t.base);
    d = diag{};
    d.part = table;
    refuse(&d, refusal::no_name, 0, t.high);
    return refused(err, d, word, t.base);
}

}  // namespace

}  // namespace kestova

extern "C" {

int kestova_parse_name(int table, uint32_t *id, const char *word, kestova_error *err) noexcept {
    using namespace kestova;
    if (table < 0 || table > KESTOVA_TABLE_DSFIELD) return refused(err, refusal::bad_table, table);
    if (word == nullptr) return refused(err, refusal::empty);
    const name_table &t = tables[table];
    uint32_t v;
    if (t.a2n(&v, word) != 0) return name_refused(table, t, word, err);
    // The table's answer came from a name unless the word is a number of
    // the looser syntax with that value; such a number counts only when
    // the strict rules read it too.
    uint32_t loose;
    if (read_whole_u32(word, t.base, &loose) && loose == v) {
        diag d;
        uint64_t n;
        if (!read_strict(word, t.base, t.high, &n, &d) || n != v) return name_refused(table, t, word, err);
    }
    *id = v;
    accepted(err);
    return 0;
}

}  // extern "C"

