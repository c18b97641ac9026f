/* SPDX-License-Identifier: MIT */
/* Copyright the kestova developers */
// What a reader met in a word, beyond its result: the remarks on a word it
// accepted and the reason it refused one.  Each reader that can surprise
// its caller has a hidden variant taking a diag pointer, which the kestova
// command uses; the exported functions run the same code with a null
// pointer, where the compiler drops every store into the record.  A helper
// that takes the pointer is compiled into each of the two, inline
// (by attribute where the compiler would otherwise keep one copy
// for both), so that the shared library holds none of the noted code
// (tests/abi/check_unreachable.sh).
#pragma once

#include <cstdint>

struct net_prefix;

namespace kestova {

// Remarks on an accepted word: bits of diag::notes.
enum note : uint32_t {
    note_saturated = 1u << 0,    // a number beyond the width stood for the width's limit
    note_sign_wrapped = 1u << 1, // a "-" negated an unsigned number modulo 2^width
    note_text_ignored = 1u << 2, // text after the value was skipped (from diag::offset)
    note_octal = 1u << 3,        // a number with a leading "0" read in base 8 (diag::part)
    note_hex = 1u << 4,          // an address part with "0x" read in base 16 (diag::part)
    note_short_ipv4 = 1u << 5,   // diag::count parts of four: the missing bytes are zero, at the end
    note_host_bits = 1u << 6,    // bits set in the address past the prefix length
    note_cut = 1u << 7,          // more components than the output holds: those after it dropped
    note_keyword = 1u << 8,      // "default", "any" or "all" stood for an address of all zeros
    // A time value whose number is the double nearest to W ticks in its
    // unit (W * 10^k / rate, for a unit of 10^-k seconds) but whose ticks
    // (diag::ticks) lie just above W: the double arithmetic lifted a whole
    // count above itself, and the result is W + 1.  "0.07s" at a rate of
    // 100: 0.07 is the double of 7 ticks, and 7.000000000000001 ticks give 8.
    note_rounded_up = 1u << 9,
};

// The unit word of a time value: diag::unit.
enum class time_unit : uint8_t { none, sec, msec, usec, nsec, tick };

// Why a word was refused: diag::why.
enum class refusal : uint8_t {
    none,
    empty,              // no text at all
    no_number,          // no digit where a number must stand (at diag::offset)
    text_after,         // text after the number (from diag::offset)
    above,              // the number (diag::value) is above the maximum (diag::limit)
    below,              // the number (diag::value) is below the minimum (diag::limit)
    all_ones,           // all 64 bits set: overflow, "-1" and the number itself alike
    bad_base,           // the base (diag::value) is neither 0 nor 2..36
    part_above_255,     // part diag::part (from 0) is diag::value
    too_many_parts,     // more than four dotted parts
    not_ipv4,           // neither dotted parts nor the keywords
    not_ipv6,           // not eight groups of hex digits with at most one "::"
    not_decnet,         // not AREA.NODE, area 0..63, node 0..1023
    other_family,       // an address of family diag::value where another was asked for
    keyword_family,     // the keywords stand for no DECnet address
    length_above,       // prefix length diag::value above the family's diag::limit
    netmask_gap,        // netmask diag::value is not one run of ones from the top
    bad_length,         // the text after "/" is neither a length nor a netmask
    unit_unknown,       // no unit word at diag::offset; the words are time_unit_words
    rate_not_positive,  // the clock rate (diag::value) is zero or negative
    ticks_above,        // more ticks than 32 bits hold
    negative_time,      // a value with a fraction below zero
    no_room,            // the output has room for diag::limit bytes, diag::value needed
    not_hex,            // a byte that is no hex digit at diag::offset
    // The checked readers' own refusals (kestova_parse_*, kestova_split_words):
    sign,               // a sign at diag::offset, where digits alone may stand
    leading_zero,       // a "0" before more digits in base 0 (octal or decimal?)
    above_u64,          // a number of more than 64 bits; the maximum is diag::limit, unsigned
    not_inet_pton,      // the address part is none of inet_pton's forms
    keyword_strict,     // a keyword, where only an address may stand
    length_strict,      // the length is not plain decimal digits
    host_bits,          // address bits set past the length (diag::value)
    part_too_long,      // an address part of diag::value bytes, above diag::limit
    no_name,            // neither a name of table diag::part nor a number (up to diag::limit)
    too_many_words,     // more than diag::limit words
    unclosed_quote,     // the quote at diag::offset is not closed
    final_backslash,    // a backslash ends the line
    bad_table,          // table diag::value is none of the tables
    bad_flags,          // flag bits diag::value are unknown, or do not go together
    bad_size,           // a size or count of diag::value, below diag::limit
    count_other,        // diag::value bytes, where diag::limit were asked for
};

struct diag {
    uint32_t notes = 0;
    refusal why = refusal::none;
    int part = -1;      // the part or component concerned, from 0
    int offset = -1;    // the byte of the word concerned, from 0
    int count = 0;      // how many parts were read
    int64_t value = 0;  // the value concerned
    int64_t limit = 0;  // the limit it crossed
    // A time value with a number: its unit word (none when none follows
    // it, and for a word refused for its unit), and its value in ticks as
    // the conversion computed it in double precision, scaled by the rate
    // and before the rounding up to whole ticks (also for a value refused
    // as out of range).
    time_unit unit = time_unit::none;
    double ticks = 0;
};

// Records the refusal why and returns false, for "return refuse(...)".
inline bool refuse(diag *d, refusal why, int64_t value = 0, int64_t limit = 0) noexcept {
    if (d != nullptr) {
        d->why = why;
        d->value = value;
        d->limit = limit;
    }
    return false;
}

// --- the noted readers --------------------------------------------------------
// Each returns what its exported counterpart returns and fills *d.

// get_integer, get_s16, get_s8: the value read, refused outside [low, high].
[[gnu::visibility("hidden")]] int noted_signed(int32_t *out, const char *text, int base,
                                               int32_t low, int32_t high, diag *d) noexcept;
// get_u32, get_unsigned, get_u16, get_u8: refused above high.
[[gnu::visibility("hidden")]] int noted_unsigned(uint32_t *out, const char *text, int base,
                                                 uint32_t high, diag *d) noexcept;
[[gnu::visibility("hidden")]] int noted_u64(uint64_t *out, const char *text, int base,
                                            diag *d) noexcept;

[[gnu::visibility("hidden")]] int noted_addr(net_prefix *dst, const char *text, int family,
                                             diag *d) noexcept;
[[gnu::visibility("hidden")]] int noted_prefix(net_prefix *dst, char *text, int family,
                                               diag *d) noexcept;
[[gnu::visibility("hidden")]] int noted_lladdr(unsigned char *out, int out_size, char *text,
                                               diag *d) noexcept;
[[gnu::visibility("hidden")]] uint8_t *noted_hexstring(const char *text, uint8_t *out,
                                                       int out_len, diag *d) noexcept;
[[gnu::visibility("hidden")]] int noted_jiffies(unsigned int *out, const char *text, int base,
                                                int *raw, diag *d) noexcept;

// The reason of d's refusal of word, in words, written into text (size
// bytes, always terminated, cut as snprintf cuts): no more than 24 bytes
// of the word are quoted at a time.  base: the number base the reader was
// given; strict: the reader was a checked one, whose base 0 takes no octal.
[[gnu::visibility("hidden")]] void describe_refusal(const diag &d, const char *word, int base,
                                                    bool strict, char *text,
                                                    unsigned size) noexcept;

// The reason of a link-layer address reader's refusal: a component's
// fault is told with its number and the component alone quoted.
[[gnu::visibility("hidden")]] void describe_lladdr_refusal(diag d, const char *word, char *text,
                                                           unsigned size) noexcept;

// The unit words of a time value, as a list for people: "s, sec, ...".
[[gnu::visibility("hidden")]] extern const char time_unit_words[];

}  // namespace kestova
