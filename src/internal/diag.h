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
};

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
};

struct diag {
    uint32_t notes = 0;
    refusal why = refusal::none;
    int part = -1;      // the part or component concerned, from 0
    int offset = -1;    // the byte of the word concerned, from 0
    int count = 0;      // how many parts were read
    int64_t value = 0;  // the value concerned
    int64_t limit = 0;  // the limit it crossed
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

// The unit words of a time value, as a list for people: "s, sec, ...".
[[gnu::visibility("hidden")]] extern const char time_unit_words[];

}  // namespace kestova
