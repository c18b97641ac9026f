#include "readers.h"

#include "text.h"

#include <kestova.h>

#include <sys/socket.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <type_traits>

namespace kestova_tool {

namespace {

// The library reports some refusals itself (ll_addr_a2n names the bad
// component); for those kinds its message is the reason given.
constexpr unsigned refusal_from_library = 0x100u;

// --- integers ---------------------------------------------------------------

template <class T>
std::string hex_of(T v) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "0x%" PRIx64, static_cast<uint64_t>(v));
    return buf;
}

template <class T, int (*parse)(T *, const char *, int)>
void read_integer(const char *word, const read_options &o, reading &r) {
    T v{};
    if (parse(&v, word, o.base) != 0) return;
    r.ok = true;
    r.fields.set("value", v);
    r.summary = std::to_string(v);
    if constexpr (std::is_unsigned_v<T>) r.summary += " (" + hex_of(v) + ")";
}

// --- addresses --------------------------------------------------------------

// The record's fields, and the address printed back by rt_addr_n2a.
void describe(const net_prefix &p, reading &r) {
    const auto *bytes = reinterpret_cast<const uint8_t *>(p.data);
    char buf[64];
    const char *printed = rt_addr_n2a(p.family, p.byte_len, p.data, buf, sizeof buf);
    std::string family = family_name(p.family);
    r.fields.set("family", p.family)
        .set("family_name", family)
        .set("byte_len", p.byte_len)
        .set("bytes", hex_bytes(bytes, p.byte_len))
        .set("bit_len", p.bit_len)
        .set("flags", p.flags)
        .set("length_given", (p.flags & PREFIX_LEN_GIVEN) != 0)
        .set("prints_as", printed ? json(printed) : json());
    r.summary = "family " + std::to_string(p.family) + (family.empty() ? "" : " " + family) +
                ", " + std::to_string(p.byte_len) + " bytes";
    if (p.byte_len) r.summary += " " + hex_bytes(bytes, p.byte_len);
    r.summary += ", bit_len " + std::to_string(p.bit_len) +
                 ((p.flags & PREFIX_LEN_GIVEN) ? " (PREFIX_LEN_GIVEN)" : " (no flags)") +
                 ", prints as " + (printed ? std::string(printed) : "nothing (refused)");
}

void read_addr(const char *word, const read_options &o, reading &r) {
    net_prefix p;
    if (get_addr_1(&p, word, o.family) != 0) return;
    r.ok = true;
    describe(p, r);
}

void read_prefix(const char *word, const read_options &o, reading &r) {
    std::string text(word);  // the reader writes into its text
    net_prefix p;
    if (get_prefix_1(&p, text.data(), o.family) != 0) return;
    r.ok = true;
    describe(p, r);
}

// get_addr32 ends the process on a bad word; its quiet reading is an IPv4
// get_addr_1 whose first four bytes are the value.
void read_addr32(const char *word, const read_options &, reading &r) {
    net_prefix p;
    if (get_addr_1(&p, word, AF_INET) != 0) return;
    r.ok = true;
    const auto *b = reinterpret_cast<const uint8_t *>(p.data);
    uint32_t value = uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
    char buf[16];
    const char *printed = rt_addr_n2a(AF_INET, 4, p.data, buf, sizeof buf);
    r.fields.set("bytes", hex_bytes(b, 4)).set("value", value).set("prints_as", printed);
    r.summary = "bytes " + hex_bytes(b, 4) + " (" + hex_of(value) + "), prints as " + printed;
}

void read_lladdr(const char *word, const read_options &o, reading &r) {
    std::string text(word);  // the reader cuts its text at each ':'
    int size = o.len < 0 ? 32 : o.len;  // the longest hardware address
    std::vector<unsigned char> out(size_t(size) + 1);
    int n = ll_addr_a2n(out.data(), size, text.data());
    if (n < 0) return;
    r.ok = true;
    std::vector<char> buf(3 * size_t(n) + 1, '\0');
    const char *printed = ll_addr_n2a(out.data(), n, 1 /* ARPHRD_ETHER */, buf.data(),
                                      int(buf.size()));
    std::string bytes = printed ? printed : "";
    r.fields.set("byte_len", n).set("bytes", bytes);
    r.summary = std::to_string(n) + " bytes" + (n ? " " + bytes : "");
}

void read_hex(const char *word, const read_options &o, reading &r) {
    int len = o.len;
    if (len < 0) {  // as many bytes as the word has components
        len = 1;
        for (const char *c = word; *c; ++c) len += *c == ':';
    }
    std::vector<uint8_t> out(size_t(len) + 1);
    if (hexstring_a2n(word, out.data(), len) == nullptr) return;
    r.ok = true;
    std::vector<char> buf(3 * size_t(len) + 1, '\0');
    hexstring_n2a(out.data(), len, buf.data(), int(buf.size()));
    r.fields.set("byte_len", len).set("bytes", buf.data());
    r.summary = std::to_string(len) + " bytes" + (len ? std::string(" ") + buf.data() : "");
}

void read_jiffies(const char *word, const read_options &o, reading &r) {
    unsigned int ticks;
    int raw = -1;
    if (get_jiffies(&ticks, word, o.base, &raw) != 0) return;
    r.ok = true;
    r.fields.set("ticks", ticks).set("raw", raw == 1).set("hz", __velmarch_hz_internal);
    r.summary = std::to_string(ticks) + " ticks" +
                (raw == 1 ? " (a bare number counts ticks)"
                          : " (a unit was given; clock rate " +
                                std::to_string(__velmarch_hz_internal) + ")");
}

void read_dnet(const char *word, const read_options &, reading &r) {
    decnet_addr a{};
    if (dnet_pton(AF_DECnet, word, &a) != 1) return;
    r.ok = true;
    unsigned v = a.bytes[0] + 256u * a.bytes[1];
    char buf[16];
    const char *printed = dnet_ntop(AF_DECnet, &a, buf, sizeof buf);
    r.fields.set("area", v >> 10)
        .set("node", v & 1023)
        .set("bytes", hex_bytes(a.bytes, 2))
        .set("prints_as", printed ? json(printed) : json());
    r.summary = "area " + std::to_string(v >> 10) + ", node " + std::to_string(v & 1023) +
                ", bytes " + hex_bytes(a.bytes, 2) + ", prints as " + (printed ? printed : "?");
}

void read_ipx(const char *word, const read_options &, reading &r) {
    ipx_addr a{};
    if (ipx_pton(AF_IPX, word, &a) != 1) return;
    r.ok = true;
    const auto *net = reinterpret_cast<const uint8_t *>(&a.net);
    char buf[32];
    const char *printed = ipx_ntop(AF_IPX, &a, buf, sizeof buf);
    r.fields.set("net", hex_bytes(net, 4))
        .set("node", hex_bytes(a.node, 6))
        .set("prints_as", printed ? json(printed) : json());
    r.summary = "net " + hex_bytes(net, 4) + ", node " + hex_bytes(a.node, 6) +
                ", prints as " + (printed ? printed : "?");
}

// --- names ------------------------------------------------------------------

// The number a name reads as, and the name it prints back as.
void number_and_name(reading &r, long long number, const char *name, const char *buf) {
    r.ok = true;
    bool named = name != buf;
    r.fields.set("number", number).set("name", name).set("named", named);
    r.summary = std::to_string(number) + ", prints back as " + quote(name) +
                (named ? "" : " (no name)");
}

// Id is the number type of the table's number-to-name conversion.
template <class Id, int (*a2n)(uint32_t *, const char *), const char *(*n2a)(Id, char *, int)>
void read_table_name(const char *word, const read_options &, reading &r) {
    uint32_t id;
    if (a2n(&id, word) != 0) return;
    char buf[64];
    number_and_name(r, id, n2a(Id(id), buf, sizeof buf), buf);
}

template <class Id, const char *(*n2a)(Id, char *, int)>
void name_of_table_number(long long number, reading &r) {
    char buf[64];
    number_and_name(r, number, n2a(Id(number), buf, sizeof buf), buf);
}

void read_llproto(const char *word, const read_options &, reading &r) {
    uint16_t id;
    if (ll_proto_a2n(&id, word) != 0) return;
    char buf[64];
    number_and_name(r, id, ll_proto_n2a(id, buf, sizeof buf), buf);
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%04x", id);
    r.summary = hex + (" " + r.summary);
}

// inet_proto_n2a copies a name it finds into buf, so whether the number has
// a name shows only in the text.
void ip_protocol(reading &r, long long number) {
    char buf[64];
    const char *name = inet_proto_n2a(int(number), buf, sizeof buf);
    r.ok = true;
    r.fields.set("number", number).set("name", name);
    r.summary = std::to_string(number) + ", prints back as " + quote(name);
}

void read_ipproto(const char *word, const read_options &, reading &r) {
    int n = inet_proto_a2n(word);
    if (n >= 0) ip_protocol(r, n);
}

void name_of_ipproto(long long number, reading &r) { ip_protocol(r, number); }

// --- the tables -------------------------------------------------------------

const std::vector<word_kind> all_word_kinds = {
    {"integer", "a signed 32-bit number", takes_base, read_integer<int, get_integer>},
    {"unsigned", "an unsigned 32-bit number", takes_base, read_integer<unsigned, get_unsigned>},
    {"u64", "an unsigned 64-bit number (but not 18446744073709551615)", takes_base,
     read_integer<uint64_t, get_u64>},
    {"u32", "an unsigned 32-bit number", takes_base, read_integer<uint32_t, get_u32>},
    {"u16", "an unsigned 16-bit number (0..65535)", takes_base,
     read_integer<uint16_t, get_u16>},
    {"u8", "an unsigned 8-bit number (0..255)", takes_base, read_integer<uint8_t, get_u8>},
    {"s16", "a signed 16-bit number (-32768..32767)", takes_base,
     read_integer<int16_t, get_s16>},
    {"s8", "a signed 8-bit number (-128..127)", takes_base, read_integer<int8_t, get_s8>},
    {"addr", "an address (IPv4, IPv6, DECnet, \"default\", \"all\", \"any\")", takes_family,
     read_addr},
    {"prefix", "a prefix (an address with an optional /LENGTH or /NETMASK)", takes_family,
     read_prefix},
    {"addr32", "an IPv4 address", 0, read_addr32},
    {"lladdr", "a link-layer address (hex bytes joined by ':', or dotted IPv4)",
     takes_len | refusal_from_library, read_lladdr},
    {"hex", "a string of hex bytes joined by ':'", takes_len, read_hex},
    {"jiffies", "a time value (a number with an optional unit)", takes_base, read_jiffies},
    {"dnet", "a DECnet address (AREA.NODE)", 0, read_dnet},
    {"ipx", "an IPX address (NET.NODE in hex)", 0, read_ipx},
    {"rttable", "a routing table name or number", 0,
     read_table_name<uint32_t, rtnl_rttable_a2n, rtnl_rttable_n2a>},
    {"rtprot", "a route protocol name or number (0..255)", 0,
     read_table_name<int, rtnl_rtprot_a2n, rtnl_rtprot_n2a>},
    {"scope", "a route scope name or number (0..255)", 0,
     read_table_name<int, rtnl_rtscope_a2n, rtnl_rtscope_n2a>},
    {"realm", "a realm name or number (0..255)", 0,
     read_table_name<int, rtnl_rtrealm_a2n, rtnl_rtrealm_n2a>},
    {"dsfield", "a DS field name or hex number (0..ff)", 0,
     read_table_name<int, rtnl_dsfield_a2n, rtnl_dsfield_n2a>},
    {"llproto", "a link-layer protocol name or number (0..65535)", 0, read_llproto},
    {"ipproto", "an IP protocol name or decimal number (0..255)", 0, read_ipproto},
};

const std::vector<number_kind> all_number_kinds = {
    {"rttable", "a routing table number", true,
     name_of_table_number<uint32_t, rtnl_rttable_n2a>},
    {"rtprot", "a route protocol number", false, name_of_table_number<int, rtnl_rtprot_n2a>},
    {"scope", "a route scope number", false, name_of_table_number<int, rtnl_rtscope_n2a>},
    {"realm", "a realm number", false, name_of_table_number<int, rtnl_rtrealm_n2a>},
    {"dsfield", "a DS field number", false, name_of_table_number<int, rtnl_dsfield_n2a>},
    {"lltype", "a link-layer hardware type number", false, name_of_table_number<int, ll_type_n2a>},
    {"llproto", "a link-layer protocol number", false, name_of_table_number<int, ll_proto_n2a>},
    {"ipproto", "an IP protocol number", false, name_of_ipproto},
};

}  // namespace

const std::vector<word_kind> &word_kinds() { return all_word_kinds; }
const std::vector<number_kind> &number_kinds() { return all_number_kinds; }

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

reading read_word(const word_kind &kind, const char *word, const read_options &o) {
    reading r;
    r.diagnostic = capture_stderr([&] { kind.read(word, o, r); });
    if (!r.ok && r.reason.empty()) {
        if ((kind.options & refusal_from_library) && !r.diagnostic.empty()) {
            r.reason = r.diagnostic;
            while (!r.reason.empty() && r.reason.back() == '\n') r.reason.pop_back();
            r.diagnostic.clear();
        } else {
            r.reason = std::string("not ") + kind.what;
            if (kind.options & takes_base) r.reason += " in base " + std::to_string(o.base);
        }
    }
    return r;
}

reading name_number(const number_kind &kind, const char *word) {
    reading r;
    long long number;
    if (kind.unsigned32) {
        uint32_t v;
        if (get_u32(&v, word, 0) != 0) {
            r.reason = "not an unsigned 32-bit number";
            return r;
        }
        number = v;
    } else {
        int v;
        if (get_integer(&v, word, 0) != 0) {
            r.reason = "not a signed 32-bit number";
            return r;
        }
        number = v;
    }
    r.diagnostic = capture_stderr([&] { kind.name_of(number, r); });
    return r;
}

void print_refusal(const char *kind, const char *word, const reading &r) {
    print_error(std::string(kind) + ": " + quote(word) + " refused: " + r.reason);
}

}  // namespace kestova_tool
