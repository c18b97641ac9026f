// SPDX-License-Identifier: MIT
// Copyright the kestova developers
// kestova_parse_name: a table's names as its _a2n function answers them,
// its numbers by the strict rules.
#include <kestova.h>

#include "internal/checked.h"
#include "internal/digits.h"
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

// Whether the _a2n functions' looser number syntax (strtoul's) may read
// something from a word beginning with c: white space, a sign or a digit
// of the table's base.  Any other word the table answers by a name.
constexpr bool may_be_number(unsigned char c, int base) noexcept {
    return is_c_space(c) || c == '+' || c == '-' || digit_value[c] < (base == 16 ? 16u : 10u);
}

[[gnu::noinline, gnu::cold]] int name_refused(int table, const name_table &t, const char *word,
                                              kestova_error *err) noexcept {
    // A word that begins with a digit is taken for a number and refused
    // as one; any other is no name of the table.
    if (unsigned(word[0]) - '0' < 10u) {
        const strict_number r = read_strict(word, t.base, t.high);
        if (r.why != refusal::none) return refused(err, strict_refusal(r, t.high), word, t.base);
    }
    diag d;
    d.part = table;
    refuse(&d, refusal::no_name, 0, t.high);
    return refused(err, d, word, t.base);
}

// A word that may be a number of the looser syntax and is none of the
// strict rules: the table's answer counts when it came from a name, that
// is when the looser reading gives another number or none.
[[gnu::noinline]] int loose_word(int table, const name_table &t, uint32_t *id, const char *word,
                                 kestova_error *err) noexcept {
    uint32_t v, loose;
    if (t.a2n(&v, word) != 0 || (read_whole_u32(word, t.base, &loose) && loose == v))
        return name_refused(table, t, word, err);
    *id = v;
    accepted(err);
    return 0;
}

}  // namespace

}  // namespace kestova

extern "C" {

int kestova_parse_name(int table, uint32_t *id, const char *word, kestova_error *err) noexcept {
    using namespace kestova;
    if (table < 0 || table > KESTOVA_TABLE_DSFIELD) return refused(err, refusal::bad_table, table);
    if (word == nullptr) return refused(err, refusal::empty);
    const name_table &t = tables[table];
    // A word that no number reading takes is a name or nothing; a number
    // of the strict rules is the table's answer whatever it is (a name
    // spelling it first, else the number, which the looser reading takes
    // too).  Either way the table writes *id only when it answers.
    const bool named = !may_be_number(static_cast<unsigned char>(word[0]), t.base);
    if (named || read_strict(word, t.base, t.high).why == refusal::none) {
        if (t.a2n(id, word) != 0) return name_refused(table, t, word, err);
        accepted(err);
        return 0;
    }
    return loose_word(table, t, id, word, err);
}

}  // extern "C"
