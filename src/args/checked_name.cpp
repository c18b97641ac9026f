// SPDX-License-Identifier: MIT
// Copyright the kestova developers
// kestova_parse_name: a table's names as its _a2n function answers them,
// its numbers by the strict rules.
#include <kestova.h>

#include "internal/checked.h"
#include "internal/digits.h"
#include "internal/scan.h"

// The tables' lookups under names of the library's own (src/names), so
// that these calls do not go through the dynamic symbol table.
namespace kestova::names {
[[gnu::visibility("hidden")]] int rttable_a2n_local(uint32_t *, const char *) noexcept;
[[gnu::visibility("hidden")]] int rtprot_a2n_local(uint32_t *, const char *) noexcept;
[[gnu::visibility("hidden")]] int rtscope_a2n_local(uint32_t *, const char *) noexcept;
[[gnu::visibility("hidden")]] int rtrealm_a2n_local(uint32_t *, const char *) noexcept;
[[gnu::visibility("hidden")]] int dsfield_a2n_local(uint32_t *, const char *) noexcept;
}  // namespace kestova::names

namespace kestova {

namespace {

struct name_table {
    int (*a2n)(uint32_t *, const char *) noexcept;
    int base;
    uint32_t high;
};

constexpr name_table tables[] = {
    {names::rttable_a2n_local, 0, UINT32_MAX},
    {names::rtprot_a2n_local, 0, 255},
    {names::rtscope_a2n_local, 0, 255},
    {names::rtrealm_a2n_local, 0, 255},
    {names::dsfield_a2n_local, 16, 255},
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

[[gnu::noinline, gnu::cold]] int bad_call(int table, kestova_error *err) noexcept {
    if (table < 0 || table > KESTOVA_TABLE_DSFIELD) return refused(err, refusal::bad_table, table);
    return refused(err, refusal::empty);
}

// A word that no number reading takes is a name or nothing; a number of
// the strict rules is the table's answer whatever it is (a name spelling
// it first, else the number, which the looser reading takes too).  Either
// way the table writes *id only when it answers.
template <int base, uint32_t high>
[[gnu::always_inline]] inline int parse_in(int table, uint32_t *id, const char *word,
                                           kestova_error *err) noexcept {
    const name_table &t = tables[table];
    const bool named = !may_be_number(static_cast<unsigned char>(word[0]), base);
    if (named || read_strict(word, base, high).why == refusal::none) {
        if (t.a2n(id, word) != 0) return name_refused(table, t, word, err);
        accepted(err);
        return 0;
    }
    return loose_word(table, t, id, word, err);
}

}  // namespace

}  // namespace kestova

extern "C" {

int kestova_parse_name(int table, uint32_t *id, const char *word, kestova_error *err) noexcept {
    using namespace kestova;
    if (word == nullptr || table < 0 || table > KESTOVA_TABLE_DSFIELD)
        return bad_call(table, err);
    // The number rules of each table as constants.
    switch (table) {
    case KESTOVA_TABLE_RTTABLES: return parse_in<0, UINT32_MAX>(table, id, word, err);
    case KESTOVA_TABLE_DSFIELD: return parse_in<16, 255>(table, id, word, err);
    default: return parse_in<0, 255>(table, id, word, err);
    }
}

}  // extern "C"
