// SPDX-License-Identifier: MIT
// Copyright the kestova developers
// The reasons of the readers' refusals, in words, from the diagnostic
// record: the one wording that the checked readers give their callers and
// the kestova command shows.
#include "internal/checked.h"
#include "internal/diag.h"

#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <sys/socket.h>

namespace kestova {

namespace {

// The most bytes of the word one quotation shows: the record's text has
// room for the reason and a word part of this length.
constexpr unsigned quoted_bytes = 24;

// A text being written into a fixed buffer, cut as snprintf cuts.
struct writer {
    char *text;
    // Counts the terminator too, so the text itself never holds more than size - 1 bytes.
    unsigned size;
    // Bytes written so far without the terminator; stays below size once size is at least 1, so
    // the next add starts on the old terminator and overwrites it.
    unsigned used = 0;

    void add(const char *format, ...) noexcept __attribute__((format(printf, 2, 3))) {
        // With room for nothing but the terminator there is nothing to add. Written as used + 1 >=
        // size, the test also holds for a size of 0, which size - 1 would wrap around.
        if (used + 1 >= size) return;
        va_list ap;
        va_start(ap, format);
        const int n = std::vsnprintf(text + used, size - used, format, ap);
        va_end(ap);
        // vsnprintf returns the length the whole text would have had, not what fitted. With size
        // 16, used 10 and n 9, the sum 19 does not fit, so used becomes 15 and every later add
        // returns at once.
        if (n > 0) used = used + unsigned(n) < size ? used + unsigned(n) : size - 1;
    }

    // The bytes from s on, between double quotes, escaped as C escapes
    // them; of a longer text the first quoted_bytes, then "... (N bytes)"
    // with its length, as the kestova command cuts the words it shows.
    void quote(const char *s) noexcept {
        add("\"");
        unsigned n = 0;
        // n counts bytes of the word, not of the output: an escape such as \x01 takes four
        // characters but counts once, so 24 bytes can fill 96.
        for (; s[n] != '\0' && n < quoted_bytes; ++n) {
            // Where plain char is signed, a byte of 0x80 or above would be negative, pass the c <
            // 0x20 test and print as a sign-extended number. Unsigned, it goes out unchanged
            // through "%c".
            const auto c = static_cast<unsigned char>(s[n]);
            switch (c) {
            case '"': add("\\\""); break;
            case '\\': add("\\\\"); break;
            case '\n': add("\\n"); break;
            case '\t': add("\\t"); break;
            case '\r': add("\\r"); break;
            default:
                if (c < 0x20 || c == 0x7f)
                    add("\\x%02x", c);
                else
                    add("%c", c);
            }
        }
        add("\"");
        // The loop stops before the terminator only at the limit, so a text of exactly 24 bytes
        // gets no suffix, and one of 30 shows 24 and "... (30 bytes)".
        if (s[n] != '\0') add("... (%zu bytes)", std::strlen(s));
    }

    // The word from offset on, or "" when offset is outside it.
    void quote_from(const char *word, int offset) noexcept {
        // The sign is tested before the conversion to size_t, as the record's default offset is
        // -1. An offset equal to the length is allowed: it points at the terminator and quotes as
        // "".
        if (word == nullptr || offset < 0 || size_t(offset) > std::strlen(word))
            quote("");
        else
            quote(word + offset);
    }
};


const char *table_name(int64_t table) noexcept {
    // Indexed by table number, so the order matters, and the bound in the return must grow with
    // the list. Outside it the result is "", never null, which "%s" can print.
    static const char *const names[] = {"rt_tables", "rt_protos", "rt_scopes", "rt_realms",
                                        "rt_dsfield"};
    return table >= 0 && table < 5 ? names[table] : "";
}

}  // namespace

const char *family_name(int64_t family) noexcept {
    switch (family) {
    case AF_UNSPEC: return "unspec";
    case AF_INET: return "inet";
    case AF_IPX: return "ipx";
    case AF_INET6: return "inet6";
    case AF_DECnet: return "dnet";
    case AF_PACKET: return "packet";
    default: return "";
    }
}

void describe_refusal(const diag &d, const char *word, int base, bool strict, char *text,
                      unsigned size) noexcept {
    // Without room for a terminator even the store into text[0] would be out of bounds.
    if (size == 0) return;
    text[0] = '\0';
    writer w{text, size};
    // int64_t may be long or long long depending on the platform; these copies match "%lld" on
    // both.
    const long long v = d.value, limit = d.limit;
    // There is no default: a refusal without a case here leaves the text empty.
    switch (d.why) {
    case refusal::none: w.add("refused"); break;
    case refusal::empty: w.add("the word is empty"); break;
    case refusal::no_number:
        w.add("no number at ");
        w.quote_from(word, d.offset);
        // strict matters in base 0 alone, where it decides whether a leading 0 is offered as
        // octal.
        if (base != 0)
            w.add(" (digits of base %d expected)", base);
        else if (strict)
            w.add(" (decimal digits, or hex digits after 0x, expected)");
        else
            w.add(" (digits of base 0: decimal, 0x hex, leading 0 octal expected)");
        break;
    case refusal::text_after:
        w.add("text after the number: ");
        w.quote_from(word, d.offset);
        break;
    // The record holds int64_t, so a value of 2^63 or more is stored as negative; the casts bring
    // it back, -1 printing as 18446744073709551615.
    case refusal::above: w.add("%" PRIu64 " is above the maximum %" PRIu64, uint64_t(v), uint64_t(limit)); break;
    case refusal::below: w.add("%lld is below the minimum %lld", v, limit); break;
    case refusal::all_ones:
        w.add("all 64 bits set (18446744073709551615) is refused: overflow and \"-1\" give it too");
        break;
    case refusal::bad_base: w.add("base %lld is neither 0 nor 2..36", v); break;
    // Parts are recorded from 0 and told from 1.
    case refusal::part_above_255: w.add("part %d is %lld, above 255", d.part + 1, v); break;
    case refusal::too_many_parts:
        w.add("more than four parts at ");
        w.quote_from(word, d.offset);
        break;
    case refusal::not_ipv4:
        w.add("not an IPv4 address (one to four numbers 0..255 joined by \".\")");
        break;
    case refusal::not_ipv6:
        w.add("not an IPv6 address (eight groups of 1 to 4 hex digits joined by \":\", "
              "one \"::\" for a run of zero groups)");
        break;
    case refusal::not_decnet:
        w.add("not a DECnet address (AREA.NODE, area 0..63, node 0..1023)");
        break;
    case refusal::other_family:
        w.add("an address of family %s, where another family was asked for", family_name(v));
        break;
    case refusal::keyword_family:
        w.add("\"default\", \"all\" and \"any\" stand for no DECnet address");
        break;
    case refusal::length_above: w.add("length %lld is above the family's maximum %lld", v, limit); break;
    case refusal::netmask_gap:
        // The mask is taken from the top byte down: 0xff00ff00 prints as 255.0.255.0.
        w.add("netmask %u.%u.%u.%u is not one run of ones from the top", unsigned(v >> 24 & 255),
              unsigned(v >> 16 & 255), unsigned(v >> 8 & 255), unsigned(v & 255));
        break;
    case refusal::bad_length:
        w.add("the text after \"/\" is neither a length nor an IPv4 netmask");
        break;
    case refusal::unit_unknown:
        w.add("unknown unit ");
        w.quote_from(word, d.offset);
        w.add("; the units are %s (any case)", time_unit_words);
        break;
    case refusal::rate_not_positive:
        w.add("the clock rate is %lld, not positive: no value with a unit converts", v);
        break;
    case refusal::ticks_above:
        w.add("more ticks than %lld", limit);
        // The rate is named only when the record carries a positive one.
        if (v > 0) w.add(" at the clock rate %lld", v);
        break;
    case refusal::negative_time: w.add("a negative time"); break;
    case refusal::no_room: w.add("room for %lld bytes, %lld needed", limit, v); break;
    case refusal::not_hex:
        w.add("byte %d of component %d is no hex digit", d.offset + 1, d.part + 1);
        break;
    case refusal::sign: w.add("a sign is refused: digits alone make the number"); break;
    case refusal::leading_zero:
        w.add("a leading 0 before more digits is refused in base 0 (octal or decimal?)");
        break;
    case refusal::above_u64:
        w.add("the number is above the maximum %" PRIu64, uint64_t(limit));
        break;
    case refusal::not_inet_pton:
        w.add("not an address as inet_pton reads it (four decimal numbers 0..255 without "
              "leading zeros, or IPv6 text)");
        break;
    case refusal::keyword_strict:
        w.add("\"default\", \"all\" and \"any\" are refused where an address must stand");
        break;
    case refusal::length_strict:
        w.add("the length is not plain decimal digits: ");
        w.quote_from(word, d.offset);
        break;
    case refusal::host_bits:
        w.add("address bits are set past the length %lld", v);
        break;
    case refusal::part_too_long:
        w.add("the address part is %lld bytes long, above %lld", v, limit);
        break;
    case refusal::no_name:
        // Here d.part is the number of a table, not the position of a part.
        w.add("neither a name of %s nor a number 0..%lld", table_name(d.part), limit);
        break;
    case refusal::too_many_words: w.add("more than %lld words", limit); break;
    case refusal::unclosed_quote:
        w.add("the quote is not closed");
        break;
    case refusal::final_backslash: w.add("a backslash ends the line"); break;
    case refusal::bad_table: w.add("table %lld is none of the tables 0..4", v); break;
    case refusal::bad_flags: w.add("flags 0x%llx are unknown or do not go together", v); break;
    case refusal::bad_size: w.add("a size of %lld, below %lld", v, limit); break;
    case refusal::count_other: w.add("%lld bytes, where %lld were asked for", v, limit); break;
    }
    // A number too large because of how it was read says so.
    if (d.why == refusal::above || d.why == refusal::length_above) {
        // The notes are separate bits, so both remarks can follow one reason. A "-1" read in 32
        // bits becomes 4294967295, which would puzzle a reader without the remark.
        if (d.notes & note_sign_wrapped) w.add(" (the \"-\" wraps the value around)");
        if (d.notes & note_saturated) w.add(" (the number stands for its width's limit)");
    }
}

// Takes the record by value because it is rewritten below to fit a single component; the caller's
// stays as it was. The wording itself comes from describe_refusal.
void describe_lladdr_refusal(diag d, const char *word, char *text, unsigned size) noexcept {
    if (size == 0) return;
    // The prefix written below already numbers the component, so the reason need not: a third
    // component of 300 gives "component 3: 300 is above the maximum 255".
    if (d.why == refusal::part_above_255) d.why = refusal::above, d.limit = 255;
    // The component from the byte concerned to its ":", enough of it for
    // the quotation.
    char component[quoted_bytes + 2] = "";
    if (word != nullptr && d.offset >= 0 && size_t(d.offset) <= std::strlen(word)) {
        size_t n = 0;
        // Copies up to 25 bytes, one more than quote shows, so that quote can tell a longer
        // component from one of exactly 24.
        for (const char *c = word + d.offset; n + 1 < sizeof component && c[n] != '\0' && c[n] != ':'; ++n)
            component[n] = c[n];
        component[n] = '\0';
        // The offset counted from the start of the word, but the copy begins at the byte
        // concerned. For "00:11:zz" and offset 6 the copy is "zz"; keeping the 6 would quote "".
        d.offset = 0;
    }
    unsigned used = 0;
    // no_room is about the whole output, so it gets no component number, nor does a record whose
    // part is still -1.
    if (d.part >= 0 && d.why != refusal::no_room) {
        const int n = std::snprintf(text, size, "component %d: ", d.part + 1);
        // The same clamp as in writer::add. used stays below size, so describe_refusal gets at
        // least one byte and starts on the prefix's terminator.
        used = n < 0 ? 0 : unsigned(n) < size ? unsigned(n) : size - 1;
    }
    describe_refusal(d, component, 16, false, text + used, size - used);
}

// Many refusals share one code. Those not listed, refusal::none among them, come out as
// KESTOVA_E_SYNTAX, so a new refusal of another sort needs its own case.
int error_code(refusal why) noexcept {
    switch (why) {
    case refusal::above:
    case refusal::below:
    case refusal::all_ones:
    case refusal::part_above_255:
    case refusal::above_u64:
    case refusal::ticks_above:
    case refusal::negative_time:
    case refusal::rate_not_positive: return KESTOVA_E_RANGE;
    case refusal::other_family:
    case refusal::keyword_family: return KESTOVA_E_FAMILY;
    case refusal::length_above:
    case refusal::no_room:
    case refusal::part_too_long:
    case refusal::count_other: return KESTOVA_E_LENGTH;
    case refusal::host_bits: return KESTOVA_E_HOST_BITS;
    case refusal::no_name: return KESTOVA_E_UNKNOWN_NAME;
    case refusal::too_many_words: return KESTOVA_E_TOO_MANY_WORDS;
    // These concern the arguments of the call rather than the text of the word.
    case refusal::bad_base:
    case refusal::bad_table:
    case refusal::bad_flags:
    case refusal::bad_size: return KESTOVA_E_INVALID;
    default: return KESTOVA_E_SYNTAX;
    }
}

// For a refusal that concerns no word: offset and part keep their -1, and the null word is quoted
// as "" should a reason quote it.
void fill_call_error(kestova_error *err, refusal why, int64_t value, int64_t limit) noexcept {
    diag d;
    refuse(&d, why, value, limit);
    fill_error(err, d, nullptr, 0);
}

// err must not be null. The reason is worded as for a checked reader (strict), so base 0 does not
// offer octal, and it is cut to the size of err->text.
void fill_error(kestova_error *err, const diag &d, const char *word, int base) noexcept {
    err->code = error_code(d.why);
    err->offset = d.offset;
    describe_refusal(d, word, base, true, err->text, sizeof err->text);
}

}  // namespace kestova
