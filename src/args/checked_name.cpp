// SPDX-License-Identifier: MIT
// Copyright the kestova developers
// kestova_parse_name: a table's names as its _a2n function answers them,
// its numbers by the strict rules.
#include <kestova.h>

#include "internal/checked.h"
#include "internal/digits.h"
#include "internal/scan.h"

#include <array>

// The tables' lookups of names alone, without their reading of numbers
// (src/names): so that a number word is read once, by the strict rules.
namespace kestova::names {
[[gnu::visibility("hidden")]] int rttable_name_local(uint32_t *, const char *) noexcept;
[[gnu::visibility("hidden")]] int rttable_digit_name_local(uint32_t *, const char *) noexcept;
[[gnu::visibility("hidden")]] int rtprot_name_local(uint32_t *, const char *) noexcept;
[[gnu::visibility("hidden")]] int rtscope_name_local(uint32_t *, const char *) noexcept;
[[gnu::visibility("hidden")]] int rtrealm_name_local(uint32_t *, const char *) noexcept;
[[gnu::visibility("hidden")]] int dsfield_name_local(uint32_t *, const char *) noexcept;
}  // namespace kestova::names

namespace kestova {

namespace {

using reader = int (*)(int table, uint32_t *id, const char *word, kestova_error *err) noexcept;

template <int base, uint32_t high>
int number_word(int table, uint32_t *id, const char *word, kestova_error *err) noexcept;

// Whether the _a2n functions' looser number syntax (strtoul's) may read
// something from a word beginning with c, by the byte: white space, a
// sign or a digit of the table's base.  Any other word the table answers
// by a name.
using first_bytes = std::array<bool, 256>;
constexpr first_bytes may_be_number(int base) noexcept {
    first_bytes may{};
    for (unsigned c = 0; c < 256; ++c)
        may[c] = is_c_space(c) || c == '+' || c == '-' || digit_value[c] < (base == 16 ? 16u : 10u);
    return may;
}
constexpr first_bytes decimal_start = may_be_number(0), hex_start = may_be_number(16);

struct name_table {
    int (*name)(uint32_t *, const char *) noexcept;  // writes *id only when it answers
    int (*number_name)(uint32_t *, const char *) noexcept;  // the same, for a strict number
    reader number;                                   // a word that may be a number
    const first_bytes &may_be_number;
    int base;
    uint32_t high;
};

constexpr name_table tables[] = {
    {names::rttable_name_local, names::rttable_digit_name_local, number_word<0, UINT32_MAX>,
     decimal_start, 0, UINT32_MAX},
    {names::rtprot_name_local, names::rtprot_name_local, number_word<0, 255>, decimal_start, 0, 255},
    {names::rtscope_name_local, names::rtscope_name_local, number_word<0, 255>, decimal_start, 0,
     255},
    {names::rtrealm_name_local, names::rtrealm_name_local, number_word<0, 255>, decimal_start, 0,
     255},
    {names::dsfield_name_local, names::dsfield_name_local, number_word<16, 255>, hex_start, 16, 255},
};
static_assert(sizeof tables / sizeof tables[0] == KESTOVA_TABLE_DSFIELD + 1);

[[gnu::noinline, gnu::cold]] int name_refused(int table, const char *word,
                                              kestova_error *err) noexcept {
    // A word that begins with a digit is taken for a number and refused
    // as one; any other is no name of the table.
    const name_table &t = tables[table];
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
// strict rules: a name of the table counts unless the looser reading
// gives the same number (a name that spells its own number stands for
// that number, which the strict rules refuse).
[[gnu::noinline]] int loose_word(int table, uint32_t *id, const char *word,
                                 kestova_error *err) noexcept {
    const name_table &t = tables[table];
    uint32_t v, loose;
    if (t.name(&v, word) != 0 || (read_whole_u32(word, t.base, &loose) && loose == v))
        return name_refused(table, word, err);
    *id = v;
    accepted(err);
    return 0;
}

// A number of the strict rules is a name spelling it first (as the _a2n
// function answers), else the number itself, which the looser reading
// gives too: so the word is read once.
template <int base, uint32_t high>
int number_word(int table, uint32_t *id, const char *word, kestova_error *err) noexcept {
    const strict_number r = read_strict(word, base, high);
    if (r.why != refusal::none) return loose_word(table, id, word, err);
    if (tables[table].number_name(id, word) != 0) *id = uint32_t(r.value);
    accepted(err);
    return 0;
}

[[gnu::noinline, gnu::cold]] int bad_call(int table, kestova_error *err) noexcept {
    if (table < 0 || table > KESTOVA_TABLE_DSFIELD) return refused(err, refusal::bad_table, table);
    return refused(err, refusal::empty);
}

}  // namespace

}  // namespace kestova

extern "C" {

// A word that no number reading takes is a name or nothing.
int kestova_parse_name(int table, uint32_t *id, const char *word, kestova_error *err) noexcept {
    using namespace kestova;
    if (word == nullptr || unsigned(table) > KESTOVA_TABLE_DSFIELD) return bad_call(table, err);
    const name_table &t = tables[table];
    if (t.may_be_number[static_cast<unsigned char>(word[0])])
        return t.number(table, id, word, err);
    if (t.name(id, word) != 0) return name_refused(table, word, err);
    accepted(err);
    return 0;
}

}  // extern "C"
