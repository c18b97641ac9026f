// SPDX-License-Identifier: MIT
// Copyright the kestova developers
#include "readers.h"

#include "prefix.h"
#include "text.h"

#include <kestova.h>

#include "internal/bytes.h"
#include "internal/diag.h"
#include "names/internal.h"

#include <arpa/inet.h>
#include <sys/socket.h>

#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <limits>
#include <cstdio>
#include <cstring>
#include <string>
#include <iterator>
#include <type_traits>

namespace kestova_tool {

namespace {

using kestova::diag;
using kestova::refusal;

// --- what the library's record says, in words -------------------------------

// The stable code of a refusal, as scripts see it.
const char *refusal_code(refusal why) {
    // Some reasons share a code: above and above_u64 both give "above", bad_length and
    // length_strict both give "bad_length". The codes are what scripts compare, so a changed
    // string breaks them. Without a default label a compiler can point out an enumerator that has
    // no case.
    switch (why) {
    case refusal::none: return "refused";
    case refusal::empty: return "empty";
    case refusal::no_number: return "no_number";
    case refusal::text_after: return "text_after";
    case refusal::above: return "above";
    case refusal::below: return "below";
    case refusal::all_ones: return "all_ones";
    case refusal::bad_base: return "bad_base";
    case refusal::part_above_255: return "part_above_255";
    case refusal::too_many_parts: return "too_many_parts";
    case refusal::not_ipv4: return "not_ipv4";
    case refusal::not_ipv6: return "not_ipv6";
    case refusal::not_decnet: return "not_decnet";
    case refusal::other_family: return "other_family";
    case refusal::keyword_family: return "keyword_family";
    case refusal::length_above: return "length_above";
    case refusal::netmask_gap: return "netmask_gap";
    case refusal::bad_length: return "bad_length";
    case refusal::unit_unknown: return "unit_unknown";
    case refusal::rate_not_positive: return "rate_not_positive";
    case refusal::ticks_above: return "ticks_above";
    case refusal::negative_time: return "negative_time";
    case refusal::no_room: return "no_room";
    case refusal::not_hex: return "not_hex";
    case refusal::sign: return "sign";
    case refusal::leading_zero: return "leading_zero";
    case refusal::above_u64: return "above";
    case refusal::not_inet_pton: return "not_inet_pton";
    case refusal::keyword_strict: return "keyword";
    case refusal::length_strict: return "bad_length";
    case refusal::host_bits: return "host_bits";
    case refusal::part_too_long: return "too_long";
    case refusal::no_name: return "no_name";
    case refusal::too_many_words: return "too_many_words";
    case refusal::unclosed_quote: return "unclosed_quote";
    case refusal::final_backslash: return "final_backslash";
    case refusal::bad_table: return "bad_table";
    case refusal::bad_flags: return "bad_flags";
    case refusal::bad_size: return "bad_size";
    case refusal::count_other: return "byte_count";
    }
    return "refused";
}

// The "-th" name of a part counted from 0, for people counted from 1.
std::string nth(const char *what, int part) { return std::string(what) + " " + std::to_string(part + 1); }

// The reason of a refusal, in the library's words; what: the kind's own
// description, for a refusal the record gives no reason for.
void refuse_from(const diag &d, const char *word, const char *what, int base, reading &r) {
    if (d.why == refusal::none) return r.refuse(refusal_code(d.why), std::string("not ") + what);
    // sizeof does not evaluate its operand, so this takes the size of the library's own message
    // field without making a record.
    char text[sizeof(kestova_error{}.text)];
    kestova::describe_refusal(d, word, base, false, text, sizeof text);
    r.refuse(refusal_code(d.why), text);
}

// The remarks the number readers give, worded with the value read.
void number_notes(const diag &d, const std::string &value, reading &r) {
    // The remarks are independent bits, and one reading may give several. The caller words the
    // value, so the same remark can show a plain number, a number with its hex form or a count of
    // ticks.
    if (d.notes & kestova::note_saturated)
        r.note("saturated", "beyond the width's limit: stands for the limit " + value);
    if (d.notes & kestova::note_sign_wrapped)
        r.note("sign_wrapped", "the \"-\" wraps the value around: read as " + value);
    if (d.notes & kestova::note_octal)
        r.note("octal", "the leading 0 makes it octal: read as " + value);
}

// Signed values are shown in decimal alone; unsigned ones get their hex form too, as in "255
// (0xff)". std::to_string promotes the 8-bit types to int, so they print as numbers and not as
// characters.
template <class T>
std::string decimal_and_hex(T v) {
    std::string s = std::to_string(v);
    if constexpr (std::is_unsigned_v<T>) {
        // The longest text is " (0x", 16 digits, ")" and the NUL, 22 bytes in all.
        char buf[24];
        std::snprintf(buf, sizeof buf, " (0x%" PRIx64 ")", static_cast<uint64_t>(v));
        s += buf;
    }
    return s;
}

// --- integers ---------------------------------------------------------------

template <class T>
void integer_result(T v, const diag &d, reading &r) {
    r.ok = true;
    r.fields.set("value", v);
    // Many JSON readers keep numbers as doubles, which are exact only up to 2^53, so a 64-bit
    // value is also given as a string.
    if constexpr (sizeof(T) == 8) r.fields.set("value_string", std::to_string(v));
    r.lines.push_back(decimal_and_hex(v));
    number_notes(d, decimal_and_hex(v), r);
}

// One 32-bit reader serves the signed widths: T's limits go in as the range, and the result is
// narrowed to T afterwards. int8_t, for example, passes -128 and 127.
template <class T>
void read_signed(const char *word, const read_options &o, reading &r) {
    diag d;
    int32_t v;
    if (kestova::noted_signed(&v, word, o.base, std::numeric_limits<T>::min(),
                              std::numeric_limits<T>::max(), &d) != 0)
        return refuse_from(d, word, "", o.base, r);
    integer_result(T(v), d, r);
}

// T supplies the upper limit, 65535 for uint16_t, and being unsigned it also makes integer_result
// show the hex form.
template <class T>
void read_unsigned(const char *word, const read_options &o, reading &r) {
    diag d;
    uint32_t v;
    if (kestova::noted_unsigned(&v, word, o.base, std::numeric_limits<T>::max(), &d) != 0)
        return refuse_from(d, word, "", o.base, r);
    integer_result(T(v), d, r);
}

// This width needs a reader of its own, as a uint32_t could not hold the result; the 8-byte type
// then makes integer_result add value_string.
void read_u64(const char *word, const read_options &o, reading &r) {
    diag d;
    uint64_t v;
    if (kestova::noted_u64(&v, word, o.base, &d) != 0) return refuse_from(d, word, "", o.base, r);
    integer_result(v, d, r);
}

// --- addresses --------------------------------------------------------------

// The remarks of an address or prefix reading.
void address_notes(const diag &d, const char *word, const net_prefix &p, reading &r) {
    using namespace kestova;
    if (d.notes & note_keyword) {
        // A family of 0 remains when the keyword was read without one asked for. family_name is
        // then not called, and the remark also says that the record has no printed form.
        std::string text = quote(word) + " stands for the all-zero address of the family asked for (" +
                           (p.family ? family_name(p.family) : "unspec: family 0") + ")";
        if (p.family == 0) text += ", which has no printed form (\"???\")";
        r.note("keyword", text);
    }
    if (d.notes & (note_octal | note_hex)) {
        // When both bits are set, the octal remark is the one given. A part of -1 or below means
        // the length after the slash; part 0 is shown as "part 1".
        const char *how = d.notes & note_octal ? " has a leading 0 and is read in octal"
                                               : " has \"0x\" and is read in hex";
        std::string text = (d.part >= 0 ? nth("part", d.part) : std::string("the length")) + how;
        if (d.notes & note_octal) text += " (inet_pton refuses such a part)";
        r.note(d.notes & note_octal ? "octal" : "hex", text);
    }
    if (d.notes & note_short_ipv4) {
        std::string text = std::to_string(d.count) + (d.count == 1 ? " part" : " parts") +
                           " of four: the missing bytes are zeros at the end";
        // What the C library's reader makes of the same text.
        std::string address(word);
        // inet_aton knows no prefix length, so the text from '/' on is cut off first. Without a
        // slash, find gives npos and substr keeps the whole word.
        address = address.substr(0, address.find('/'));
        in_addr aton{};
        if (inet_aton(address.c_str(), &aton)) {
            char buf[INET_ADDRSTRLEN];
            text += std::string("; inet_aton places the last part in the low bytes (") +
                    inet_ntop(AF_INET, &aton, buf, sizeof buf) + ")";
        }
        r.note("short_form", text);
    }
    if (d.notes & note_sign_wrapped) r.note("sign_wrapped", "a \"-\" wraps a part around");
    if (d.notes & note_saturated) r.note("saturated", "a part beyond 32 bits stands for 4294967295");
    if (d.notes & note_host_bits) {
        prefix_facts f = facts_of(p);
        r.note("host_bits", "host bits are set: the network is " + f.network + "/" +
                                std::to_string(p.bit_len));
    }
}

// The address readers share one order: a refusal returns before r.ok is set, then the record is
// described, and the remarks come last.
void read_addr(const char *word, const read_options &o, reading &r) {
    net_prefix p;
    diag d;
    if (kestova::noted_addr(&p, word, o.family, &d) != 0)
        return refuse_from(d, word, "an address", 0, r);
    r.ok = true;
    describe_address(p, r);
    address_notes(d, word, p, r);
}

void read_prefix(const char *word, const read_options &o, reading &r) {
    std::string text(word);  // the reader writes into its text
    net_prefix p;
    diag d;
    if (kestova::noted_prefix(&p, text.data(), o.family, &d) != 0)
        return refuse_from(d, word, "a prefix", 0, r);
    r.ok = true;
    describe_address(p, r);
    describe_prefix(p, r);
    // The remarks quote and split word, not text, because the reader may have changed its copy.
    address_notes(d, word, p, r);
}

// get_addr32 ends the process on a bad word; its quiet reading is an IPv4
// get_addr_1 whose first four bytes are the value.
void read_addr32(const char *word, const read_options &, reading &r) {
    net_prefix p;
    diag d;
    if (kestova::noted_addr(&p, word, AF_INET, &d) != 0)
        return refuse_from(d, word, "an IPv4 address", 0, r);
    r.ok = true;
    const auto *b = reinterpret_cast<const uint8_t *>(p.data);
    const uint32_t value = kestova::big_endian_word(b);
    char buf[16];
    const char *printed = rt_addr_n2a(AF_INET, 4, p.data, buf, sizeof buf);
    r.fields.set("bytes", hex_bytes(b, 4)).set("value", value).set("prints_as", printed);
    r.lines.push_back(std::string("prints as ") + printed + ", bytes " + hex_bytes(b, 4) +
                      ", value " + decimal_and_hex(value));
    address_notes(d, word, p, r);
}

std::string bytes_text(int n) { return std::to_string(n) + (n == 1 ? " byte" : " bytes"); }

void read_lladdr(const char *word, const read_options &o, reading &r) {
    std::string text(word);  // the reader cuts its text at each ':'
    int size = o.len < 0 ? 32 : o.len;  // the longest hardware address
    // The extra byte keeps the vector from being empty when the size is 0, so data() points at
    // real storage.
    std::vector<unsigned char> out(size_t(size) + 1);
    diag d;
    int n = kestova::noted_lladdr(out.data(), size, text.data(), &d);
    if (n < 0) {
        char reason[sizeof(kestova_error{}.text)];
        kestova::describe_lladdr_refusal(d, word, reason, sizeof reason);
        // Here a component above 255 has the general code "above"; read_hex keeps "part_above_255"
        // for the same refusal.
        return r.refuse(refusal_code(d.why == refusal::part_above_255 ? refusal::above : d.why),
                        reason);
    }
    r.ok = true;
    // Each byte takes two digits and a separator, so 6 bytes need at most 18 characters, and one
    // more byte is there for the NUL. With n = 0 the buffer still holds an empty string.
    std::vector<char> buf(3 * size_t(n) + 1, '\0');
    const char *printed = ll_addr_n2a(out.data(), n, 1 /* ARPHRD_ETHER */, buf.data(),
                                      int(buf.size()));
    std::string bytes = printed ? printed : "";
    r.fields.set("byte_len", n).set("bytes", bytes);
    r.lines.push_back(bytes_text(n) + (n ? ": " + bytes : ""));
    if (d.notes & kestova::note_text_ignored) {
        // The offset is applied to word, as text has been cut at its colons. The quoted part stops
        // at the next ':', since the components after it are read on their own.
        std::string rest(word + d.offset);
        r.note("text_ignored", "the text " + quote(rest.substr(0, rest.find(':'))) + " after " +
                                   nth("component", d.part) + " is ignored");
    }
    if (d.notes & kestova::note_cut)
        r.note("cut", "room for " + bytes_text(d.count) + ": the components after it are dropped");
    // The short-form, octal and hex remarks are worded from d and word alone, so an empty record
    // can be passed.
    if (d.notes & (kestova::note_short_ipv4 | kestova::note_octal | kestova::note_hex))
        address_notes(d, word, net_prefix{}, r);
}

void read_hex(const char *word, const read_options &o, reading &r) {
    int len = o.len;
    if (len < 0) {  // as many bytes as the word has components
        // A word has one component more than it has colons: "de:ad:be" gives 3, and a word without
        // a colon gives 1.
        len = 1;
        for (const char *c = word; *c; ++c) len += *c == ':';
    }
    std::vector<uint8_t> out(size_t(len) + 1);
    diag d;
    if (kestova::noted_hexstring(word, out.data(), len, &d) == nullptr) {
        refuse_from(d, word, "hex bytes", 16, r);
        // The library's text is replaced by one that counts the component from 1 and states the
        // limit in hex, as the word was written; the code set by refuse_from stays.
        if (d.why == refusal::part_above_255)
            r.reason.text = nth("component", d.part) + " is above ff (255)";
        return;
    }
    r.ok = true;
    std::vector<char> buf(3 * size_t(len) + 1, '\0');
    hexstring_n2a(out.data(), len, buf.data(), int(buf.size()));
    r.fields.set("byte_len", len).set("bytes", buf.data());
    r.lines.push_back(bytes_text(len) + (len ? std::string(": ") + buf.data() : ""));
    if (d.notes & kestova::note_cut)
        r.note("cut", std::to_string(d.count) + " components, room for " + bytes_text(len) +
                          ": the rest are dropped");
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The shortest decimal text that reads back as v.
std::string shortest(double v) {
    char buf[32];
    // 17 significant digits are enough for any finite double to read back unchanged, so the loop
    // ends with a faithful text. 0.1 already stops at precision 1.
    for (int precision = 1; precision <= 17; ++precision) {
        std::snprintf(buf, sizeof buf, "%.*g", precision, v);
        if (std::strtod(buf, nullptr) == v) break;
    }
    return buf;
}

void read_jiffies(const char *word, const read_options &o, reading &r) {
    unsigned int ticks;
    int raw = -1;
    diag d;
    if (kestova::noted_jiffies(&ticks, word, o.base, &raw, &d) != 0)
        return refuse_from(d, word, "a time value", o.base, r);
    r.ok = true;
    const int hz = __velmarch_hz_internal;
    // raw is 1 when the word was a bare number, taken as ticks; other values count as a unit
    // having been given. The clock rate goes along because the tick count of a time with a unit
    // depends on it.
    r.fields.set("ticks", ticks).set("raw", raw == 1).set("hz", hz);
    r.lines.push_back(std::to_string(ticks) + (ticks == 1 ? " tick" : " ticks") +
                      (raw == 1 ? " (a bare number counts ticks)"
                                : " (a unit was given; clock rate " + std::to_string(hz) + ")"));
    number_notes(d, std::to_string(ticks) + " ticks", r);
    // The double arithmetic lifted a whole number just above itself, and
    // the rounding up gave one tick more: the library's own product.
    if (d.notes & kestova::note_rounded_up)
        r.note("rounded_up", shortest(d.ticks) + " ticks in double precision, rounded up to " +
                                 std::to_string(ticks));
}

// The remark on the text from rest on that a reader leaves unread.
void ignored_text(const char *rest, const char *after, reading &r) {
    // A reader that used the whole word leaves rest at the NUL, and then nothing is noted.
    if (*rest != '\0')
        r.note("text_ignored", "the text " + quote(rest) + " after " + after + " is ignored");
}

void read_dnet(const char *word, const read_options &, reading &r) {
    decnet_addr a{};
    if (dnet_pton(AF_DECnet, word, &a) != 1) {
        // dnet_pton tells only success or failure, so a record with just the reason is made up to
        // get the same wording as the other readers.
        diag d;
        d.why = refusal::not_decnet;
        return refuse_from(d, word, "", 0, r);
    }
    r.ok = true;
    // The low byte comes first; the upper 6 bits are the area and the lower 10 the node. 1.5 is 1
    // * 1024 + 5 = 1029, stored as the bytes 05 04, and v >> 10 and v & 1023 take it apart again.
    unsigned v = a.bytes[0] + 256u * a.bytes[1];
    char buf[16];
    const char *printed = dnet_ntop(AF_DECnet, &a, buf, sizeof buf);
    r.fields.set("area", v >> 10)
        .set("node", v & 1023)
        .set("bytes", hex_bytes(a.bytes, 2))
        .set("prints_as", printed ? json(printed) : json());
    r.lines.push_back(std::string("prints as ") + (printed ? printed : "?") + ", area " +
                      std::to_string(v >> 10) + ", node " + std::to_string(v & 1023) +
                      ", bytes " + hex_bytes(a.bytes, 2));
    // dnet_pton reads the area's digits, ".", the node's digits, and no more.
    const char *end = word;
    while (is_digit(*end)) ++end;
    // The initial ++end steps over the '.', which a successful reading guarantees. In "1.5x" the
    // walk stops at "x", which is then reported as ignored.
    for (++end; is_digit(*end);) ++end;
    ignored_text(end, "the node", r);
}

void read_ipx(const char *word, const read_options &, reading &r) {
    ipx_addr a{};
    if (ipx_pton(AF_IPX, word, &a) != 1)
        return r.refuse("not_ipx", "not an IPX address (NET.NODE: up to 8 and 12 hex digits)");
    r.ok = true;
    // The network number is shown byte by byte as it lies in memory, so no byte order conversion
    // is applied.
    const auto *net = reinterpret_cast<const uint8_t *>(&a.net);
    char buf[32];
    const char *printed = ipx_ntop(AF_IPX, &a, buf, sizeof buf);
    r.fields.set("net", hex_bytes(net, 4))
        .set("node", hex_bytes(a.node, 6))
        .set("prints_as", printed ? json(printed) : json());
    r.lines.push_back(std::string("prints as ") + (printed ? printed : "?") + ", net " +
                      hex_bytes(net, 4) + ", node " + hex_bytes(a.node, 6));
    // ipx_pton reads no more than the sixth byte pair of a node and the
    // ':' after it; without a node it has read the whole word.
    const char *end = std::strchr(word, '.');
    if (end == nullptr) return;
    ++end;
    for (int pair = 0; pair < 6; ++pair) {
        end += 2;
        if (*end == ':') ++end;
    }
    ignored_text(end, "the node's sixth byte", r);
}

// --- names ------------------------------------------------------------------

// The name table with a database file of that kind name, or null.
const kestova::names::table_kind *table_of(const char *kind) {
    // The pointer refers to the library's own list and not to a copy, so it can be kept after the
    // return.
    for (const auto &t : kestova::names::all_table_kinds)
        if (std::strcmp(kestova::names::database_of(t).kind, kind) == 0) return &t;
    return nullptr;
}

// The library's facts about a name table: its file and the base of its
// numbers.  Null for the tables without a database file.
const kestova::names::database *database_of(const char *kind) {
    const kestova::names::table_kind *t = table_of(kind);
    return t ? &kestova::names::database_of(*t) : nullptr;
}

// The directory of --dir, or empty for the library's own.
std::string names_directory;

std::string database_path(const kestova::names::database &db) {
    return (names_directory.empty() ? std::string(kestova::names::fixed_dirs().conf) : names_directory) + "/" +
           db.file;
}

// With --dir, the table of kind is loaded from that directory by the
// library's loader, once, before its first conversion; what the loader
// says goes to standard error as the library's own load would say it.
void use_directory(const char *kind) {
    // There is one flag for each table, indexed by the enumerator's value, so the enumerators must
    // run from 0 without gaps. The flag is set before the load, so a file that fails to load is
    // not tried again.
    static bool loaded[std::size(kestova::names::all_table_kinds)];
    const kestova::names::table_kind *t = table_of(kind);
    if (names_directory.empty() || t == nullptr || loaded[size_t(*t)]) return;
    loaded[size_t(*t)] = true;
    kestova::names::load_table(*t, database_path(kestova::names::database_of(*t)).c_str(),
                               nullptr, nullptr);
}

// The number a name reads as, and the name it prints as.  range: the
// numbers the table holds names for (0: every number).
void number_and_name(reading &r, long long number, const std::string &name, bool named,
                     long long range) {
    r.ok = true;
    r.fields.set("number", number).set("name", name).set("named", named);
    std::string hex;
    // A negative number gets no hex form, as %llx would print its 64-bit two's complement.
    if (number >= 0) {
        char buf[24];
        std::snprintf(buf, sizeof buf, " (0x%llx)", number);
        hex = buf;
    }
    r.lines.push_back(std::to_string(number) + hex + ", prints as " + quote(name) +
                      (named ? "" : " (no name)"));
    // With a range of 256, the number 300 is noted as past 0..255. A range of 0 switches the
    // remark off.
    if (range > 0 && (number < 0 || number >= range))
        r.note("unnamed", std::to_string(number) + " is past the table's numbers 0.." +
                              std::to_string(range - 1) + ": printed as a number");
}

long long range_of(const kestova::names::database *db) {
    // Routing tables are numbered over the full 32 bits, so no range applies to them; the same
    // goes for kinds without a database file.
    return db == nullptr || db->routing_tables ? 0 : 256;
}

// The reason a name table gives for a word it does not know.
void no_name(const char *kind, const char *word, const char *what, reading &r) {
    const kestova::names::database *db = database_of(kind);
    std::string text = quote(word) + " is neither a name of the table nor " + what;
    if (db != nullptr) {
        // The path follows --dir, so the message names the file that this run really consults, and
        // says so when it is not there.
        std::string path = database_path(*db);
        text += "; the names are the built-in ones and those of " + quote(path);
        if (access(path.c_str(), R_OK) != 0) text += " (not present)";
    }
    r.refuse("no_name", text);
}

// A word the table read: as one of its names, or as a number in the
// table's base (names are looked up first; a name that spells its own
// number reads the same either way).  A number has the remarks of the
// library's number reader, and one for the hex base.
void table_word(const char *kind, const char *word, long long number, const std::string &name,
                bool named, reading &r) {
    const kestova::names::database *db = database_of(kind);
    number_and_name(r, number, name, named, range_of(db));
    diag d;
    uint32_t v;
    // The word is read once more as a number in the table's base. If that fails, or gives another
    // number than the table did, the word was a name and number remarks would be out of place.
    if (db == nullptr || kestova::noted_unsigned(&v, word, db->base, UINT32_MAX, &d) != 0 ||
        v != number)
        return;
    number_notes(d, std::to_string(v), r);
    // With base 16 the word "10" is the number 16, which is easily mistaken; a word that begins
    // with 0x already shows its base.
    if (db->base == 16 && std::strncmp(word, "0x", 2) != 0 && std::strncmp(word, "0X", 2) != 0)
        r.note("hex_number", "a number of this table is read in hex: " + quote(word) + " is " +
                                 std::to_string(number));
}

const char *table_number_what(const char *kind) {
    const kestova::names::database *db = database_of(kind);
    if (db == nullptr) return "a number";
    if (db->routing_tables) return "a number 0..4294967295";
    return db->base == 16 ? "a hex number 0..ff" : "a number 0..255";
}

// Kind is the table's kind name; Id the number type of its conversion.
template <class Id, int (*a2n)(uint32_t *, const char *), const char *(*n2a)(Id, char *, int)>
void read_table_name(const char *kind, const char *word, reading &r) {
    // This must come before the conversion, so that the first lookup already finds the names of
    // the chosen directory.
    use_directory(kind);
    uint32_t id;
    if (a2n(&id, word) != 0) return no_name(kind, word, table_number_what(kind), r);
    char buf[64];
    const char *name = n2a(Id(id), buf, sizeof buf);
    // The conversion returns its table's string for a known number and writes into buf for an
    // unknown one, so comparing the pointers tells whether there is a name.
    table_word(kind, word, id, name, name != buf, r);
}

template <class Id, const char *(*n2a)(Id, char *, int)>
void name_of_table_number(const char *kind, long long number, reading &r) {
    use_directory(kind);
    char buf[64];
    // The cast loses nothing when the number comes from name_number, which reads rttable as
    // unsigned and the other kinds as signed 32-bit values, matching Id.
    const char *name = n2a(Id(number), buf, sizeof buf);
    number_and_name(r, number, name, name != buf, range_of(database_of(kind)));
}

void read_llproto(const char *word, const read_options &, reading &r) {
    uint16_t id;
    if (ll_proto_a2n(&id, word) != 0)
        return no_name("llproto", word, "a number 0..65535", r);
    char buf[64];
    const char *name = ll_proto_n2a(id, buf, sizeof buf);
    number_and_name(r, id, name, name != buf, 0);
}

// inet_proto_n2a copies a name it finds into buf, so whether the number has
// a name shows only in the text: "ipproto-N" stands for none.
void ip_protocol(reading &r, long long number) {
    char buf[64];
    const char *name = inet_proto_n2a(int(number), buf, sizeof buf);
    // The text is compared instead of the pointer: a number 200 that prints as "ipproto-200"
    // counts as unnamed.
    number_and_name(r, number, name, "ipproto-" + std::to_string(number) != name, 0);
}

void read_ipproto(const char *word, const read_options &, reading &r) {
    int n = inet_proto_a2n(word);
    if (n < 0) return no_name("ipproto", word, "a decimal number 0..255", r);
    ip_protocol(r, n);
}

void name_of_ipproto(long long number, reading &r) { ip_protocol(r, number); }

// The table's readers take no kind argument, so each entry wraps its kind in a lambda. It captures
// nothing, and the conversions go in as template arguments, so they must be functions known at
// compile time.
#define TABLE_WORD(kind, Id, a2n, n2a)                                         \
    [](const char *word, const read_options &, reading &r) {                  \
        read_table_name<Id, a2n, n2a>(kind, word, r);                         \
    }
#define TABLE_NUMBER(kind, Id, n2a) \
    [](long long number, reading &r) { name_of_table_number<Id, n2a>(kind, number, r); }

// --- the tables -------------------------------------------------------------

const std::vector<word_kind> all_word_kinds = {
    {"integer", "a signed 32-bit number", takes_base | quiet, read_signed<int32_t>},
    {"unsigned", "an unsigned 32-bit number", takes_base | quiet, read_unsigned<uint32_t>},
    {"u64", "an unsigned 64-bit number (but not 18446744073709551615)", takes_base | quiet, read_u64},
    {"u32", "an unsigned 32-bit number", takes_base | quiet, read_unsigned<uint32_t>},
    {"u16", "an unsigned 16-bit number (0..65535)", takes_base | quiet, read_unsigned<uint16_t>},
    {"u8", "an unsigned 8-bit number (0..255)", takes_base | quiet, read_unsigned<uint8_t>},
    {"s16", "a signed 16-bit number (-32768..32767)", takes_base | quiet, read_signed<int16_t>},
    {"s8", "a signed 8-bit number (-128..127)", takes_base | quiet, read_signed<int8_t>},
    {"addr", "an address (IPv4, IPv6, DECnet, \"default\", \"all\", \"any\")", takes_family | quiet,
     read_addr},
    {"prefix", "a prefix (an address with an optional /LENGTH or /NETMASK)", takes_family | quiet,
     read_prefix},
    {"addr32", "an IPv4 address", quiet, read_addr32},
    {"lladdr", "a link-layer address (hex bytes joined by ':', or dotted IPv4)", takes_len,
     read_lladdr},
    {"hex", "a string of hex bytes joined by ':'", takes_len | quiet, read_hex},
    {"jiffies", "a time value (a number with an optional unit)", takes_base | quiet, read_jiffies},
    {"dnet", "a DECnet address (AREA.NODE)", quiet, read_dnet},
    {"ipx", "an IPX address (NET.NODE in hex)", quiet, read_ipx},
    {"rttable", "a routing table name or number", 0,
     TABLE_WORD("rttable", uint32_t, rtnl_rttable_a2n, rtnl_rttable_n2a)},
    {"rtprot", "a route protocol name or number (0..255)", 0,
     TABLE_WORD("rtprot", int, rtnl_rtprot_a2n, rtnl_rtprot_n2a)},
    {"scope", "a route scope name or number (0..255)", 0,
     TABLE_WORD("scope", int, rtnl_rtscope_a2n, rtnl_rtscope_n2a)},
    {"realm", "a realm name or number (0..255)", 0,
     TABLE_WORD("realm", int, rtnl_rtrealm_a2n, rtnl_rtrealm_n2a)},
    {"dsfield", "a DS field name or hex number (0..ff)", 0,
     TABLE_WORD("dsfield", int, rtnl_dsfield_a2n, rtnl_dsfield_n2a)},
    {"llproto", "a link-layer protocol name or number (0..65535)", 0, read_llproto},
    {"ipproto", "an IP protocol name or decimal number (0..255)", 0, read_ipproto},
};

// The third field is unsigned32. rttable alone sets it, as its numbers reach 4294967295; the other
// kinds are read as signed and may be negative. lltype stands here without a counterpart among the
// word kinds.
const std::vector<number_kind> all_number_kinds = {
    {"rttable", "a routing table number", true, TABLE_NUMBER("rttable", uint32_t, rtnl_rttable_n2a)},
    {"rtprot", "a route protocol number", false, TABLE_NUMBER("rtprot", int, rtnl_rtprot_n2a)},
    {"scope", "a route scope number", false, TABLE_NUMBER("scope", int, rtnl_rtscope_n2a)},
    {"realm", "a realm number", false, TABLE_NUMBER("realm", int, rtnl_rtrealm_n2a)},
    {"dsfield", "a DS field number", false, TABLE_NUMBER("dsfield", int, rtnl_dsfield_n2a)},
    {"lltype", "a link-layer hardware type number", false, TABLE_NUMBER("lltype", int, ll_type_n2a)},
    {"llproto", "a link-layer protocol number", false, TABLE_NUMBER("llproto", int, ll_proto_n2a)},
    {"ipproto", "an IP protocol number", false, name_of_ipproto},
};

}  // namespace

// To be called before the first name conversion. use_directory loads each table once, so a later
// change would alter the paths in messages but not the names already loaded.
void answer_from(const std::string &dir) { names_directory = dir; }

const std::vector<word_kind> &word_kinds() { return all_word_kinds; }
const std::vector<number_kind> &number_kinds() { return all_number_kinds; }

// An unknown name gives null. pattern_reader dereferences the results for "addr" and "prefix"
// without a test, so these two names must stay in the table.
const word_kind *find_word_kind(const std::string &name) {
    for (const auto &k : all_word_kinds)
        if (name == k.name) return &k;
    return nullptr;
}

const number_kind *find_number_kind(const std::string &name) {
    for (const auto &k : all_number_kinds)
        if (name == k.name) return &k;
    return nullptr;
}

// A kind marked quiet is read directly; for the others, what the library writes to standard error
// lands in r.diagnostic. A reader whose library call prints must therefore not be marked quiet, or
// its output escapes past the reading.
reading read_word(const word_kind &kind, const char *word, const read_options &o) {
    reading r;
    // Capturing standard error costs a dozen system calls a word.
    if (kind.options & quiet)
        kind.read(word, o, r);
    else
        r.diagnostic = capture_stderr([&] { kind.read(word, o, r); });
    // A refused reading thus leaves here with a reason text, which callers such as pattern_reader
    // print as it stands.
    if (!r.ok && r.reason.text.empty()) r.refuse("refused", std::string("not ") + kind.what);
    return r;
}

// The word is read as a number first, and a refusal returns before any table is consulted.
reading name_number(const number_kind &kind, const char *word) {
    reading r;
    long long number;
    diag d;
    if (kind.unsigned32) {
        uint32_t v;
        if (kestova::noted_unsigned(&v, word, 0, UINT32_MAX, &d) != 0) {
            refuse_from(d, word, "", 0, r);
            return r;
        }
        number = v;
    } else {
        int32_t v;
        if (kestova::noted_signed(&v, word, 0, INT32_MIN, INT32_MAX, &d) != 0) {
            refuse_from(d, word, "", 0, r);
            return r;
        }
        number = v;
    }
    // Number kinds have no quiet flag, so this call is captured for each of them: naming a number
    // may load a table, and the loader may write messages.
    r.diagnostic = capture_stderr([&] { kind.name_of(number, r); });
    // name_of sees only the number, so remarks on how the word was spelt, such as a leading 0, are
    // added here.
    number_notes(d, std::to_string(number), r);
    return r;
}

void print_refusal(const char *kind, std::string_view word, const reading &r,
                   const std::string &where) {
    print_error(std::string(kind) + ": " + (where.empty() ? "" : where + ": ") + quote_cut(word) +
                " refused: " + r.reason.text);
}

}  // namespace kestova_tool
