// SPDX-License-Identifier: MIT
// Copyright the kestova developers
// The fixed link-layer tables: hardware types and protocol numbers.
#include <kestova.h>

#include "internal/bytesearch.h"
#include "internal/scan.h"
#include "names/internal.h"
#include "names/nameindex.h"

#include <array>
#include <iterator>
#include <string>

namespace {

// One row of a fixed table. The names are string literals, so a pointer handed out from a row
// stays valid for the life of the process.
struct ll_name {
    int id;
    const char *name;
};

// Scanned from the first row; the first row with a number wins.
constexpr ll_name link_type_names[] = {
    {0, "generic"}, {1, "ether"}, {2, "eether"}, {3, "ax25"}, {4, "pronet"}, {5, "chaos"},
    {6, "ieee802"}, {7, "arcnet"}, {8, "atalk"}, {15, "dlci"}, {19, "atm"}, {23, "metricom"},
    {24, "ieee1394"}, {32, "infiniband"}, {256, "slip"}, {257, "cslip"}, {258, "slip6"},
    {259, "cslip6"}, {260, "rsrvd"}, {264, "adapt"}, {270, "rose"}, {271, "x25"}, {272, "hwx25"},
    {280, "can"}, {512, "ppp"}, {513, "hdlc"}, {516, "lapb"}, {517, "ddcmp"}, {518, "rawhdlc"},
    {768, "ipip"}, {769, "tunnel6"}, {770, "frad"}, {771, "skip"}, {772, "loopback"},
    {773, "ltalk"}, {774, "fddi"}, {775, "bif"}, {776, "sit"}, {777, "ip/ddp"}, {778, "gre"},
    {779, "pimreg"}, {780, "hippi"}, {781, "ash"}, {782, "econet"}, {783, "irda"}, {784, "fcpp"},
    {785, "fcal"}, {786, "fcpl"}, {787, "fcfb0"}, {788, "fcfb1"}, {789, "fcfb2"}, {790, "fcfb3"},
    {791, "fcfb4"}, {792, "fcfb5"}, {793, "fcfb6"}, {794, "fcfb7"}, {795, "fcfb8"}, {796, "fcfb9"},
    {797, "fcfb10"}, {798, "fcfb11"}, {799, "fcfb12"}, {800, "tr"}, {801, "ieee802.11"},
    {802, "ieee802.11/prism"}, {803, "ieee802.11/radiotap"}, {65535, "void"},
};
static_assert(std::size(link_type_names) == 66);

// 0x0800 is both "ip" (row 4) and "ipv4" (row 46): numbers convert to "ip".
constexpr ll_name link_protocol_names[] = {
    {0x0060, "loop"}, {0x0200, "pup"}, {0x0201, "pupat"}, {0x0800, "ip"}, {0x0805, "x25"},
    {0x0806, "arp"}, {0x08ff, "bpq"}, {0x0a00, "ieeepup"}, {0x0a01, "ieeepupat"}, {0x6000, "dec"},
    {0x6001, "dna_dl"}, {0x6002, "dna_rc"}, {0x6003, "dna_rt"}, {0x6004, "lat"}, {0x6005, "diag"},
    {0x6006, "cust"}, {0x6007, "sca"}, {0x8035, "rarp"}, {0x809b, "atalk"}, {0x80f3, "aarp"},
    {0x8137, "ipx"}, {0x86dd, "ipv6"}, {0x8863, "ppp_disc"}, {0x8864, "ppp_ses"},
    {0x884c, "atmmpoa"}, {0x8884, "atmfate"}, {0x0001, "802_3"}, {0x0002, "ax25"}, {0x0003, "all"},
    {0x0004, "802_2"}, {0x0005, "snap"}, {0x0006, "ddcmp"}, {0x0007, "wan_ppp"},
    {0x0008, "ppp_mp"}, {0x0009, "localtalk"}, {0x000c, "can"}, {0x0010, "ppptalk"},
    {0x0011, "tr_802_2"}, {0x0015, "mobitex"}, {0x0016, "control"}, {0x0017, "irda"},
    {0x0018, "econet"}, {0x88ca, "tipc"}, {0x88a2, "aoe"}, {0x8100, "802.1Q"}, {0x0800, "ipv4"},
};
static_assert(std::size(link_protocol_names) == 46);

// Protocol names to numbers: the index of the names folded to ASCII small
// letters, made at compile time, a name finding its first row.
constexpr size_t protocol_slots = 128;
// For 46 rows index_slots_for gives 46 + 30 + 2 = 78, so 128 slots suffice. Free slots must
// remain, because a probe for an unknown name ends only at an empty one.
static_assert(protocol_slots >= kestova::names::index_slots_for(std::size(link_protocol_names)));

// Folding here has to agree with the ascii_case_equal checks below: two spellings that compare
// equal must hash alike, or the probe would miss the entry.
constexpr uint32_t folded_hash(const char *name) noexcept {
    return kestova::names::name_hash(name, std::char_traits<char>::length(name), true);
}

using protocol_index_slots = std::array<kestova::names::index_slot, protocol_slots>;
// Building and searching must pass this same count, since it sets how a slot is split: 46 needs 6
// bits for the ordinal plus one, leaving 26 for the hash tag.
constexpr auto protocol_rows = std::size(link_protocol_names);

// Runs in constant evaluation, where name_hash assembles its words byte by byte in the host's
// order, so the slots match the hashes computed from memory at run time.
constexpr protocol_index_slots make_protocol_index() {
    protocol_index_slots index{};
    for (uint32_t row = 0; row < std::size(link_protocol_names); ++row) {
        const char *name = link_protocol_names[row].name;
        // The search meets the rows from the first.
        kestova::names::index_for(index, protocol_rows).add(
            folded_hash(name), row,
            [&](uint32_t other) {
                return kestova::ascii_case_equal(link_protocol_names[other].name, name);
            },
            [](uint32_t a, uint32_t b) { return a < b; });
    }
    return index;
}

constexpr auto protocol_index = make_protocol_index();

// Returns either the table's own string, leaving buf untouched, or the number formatted through
// buf. Callers must therefore use the result and not read buf. Type 1 gives "ether"; type 9 has no
// row and gives "[9]".
template <size_t N>
const char *number_to_name(const ll_name (&rows)[N], int id, char *buf, int len) noexcept {
    for (const auto &r : rows)
        if (r.id == id) return r.name;
    return kestova::put_format(buf, len, "[%d]", id);
}

}  // namespace

extern "C" {

const char *ll_type_n2a(int type, char *buf, int len) noexcept {
    return number_to_name(link_type_names, type, buf, len);
}

// The id is compared in host byte order, as the table holds it: 0x0800 gives "ip", and an unlisted
// 0x1234 gives "[4660]".
const char *ll_proto_n2a(int id, char *buf, int len) noexcept {
    return number_to_name(link_protocol_names, id, buf, len);
}

// Names are tried before numbers, so "802_3" is found as a name although it starts with a digit.
// Case is ignored: "IPv4" finds row 45, counted from 0, and stores 0x0800.
int ll_proto_a2n(uint16_t *id, const char *name) noexcept {
    const auto index = kestova::names::index_for(protocol_index, protocol_rows);
    const int64_t row = index.find(folded_hash(name), [name](uint32_t r) {
        return kestova::ascii_case_equal(link_protocol_names[r].name, name);
    });
    // Row 0 ("loop") is a valid hit; only -1 means that no name matched.
    if (row >= 0) {
        *id = uint16_t(link_protocol_names[row].id);
        return 0;
    }
    // get_u16 in base 0.
    uint32_t v;
    // On failure *id keeps its old value, as the number is parsed into v first.
    if (!kestova::read_whole_u32_at_most(name, 0, UINT16_MAX, &v)) return -1;
    *id = uint16_t(v);
    return 0;
}

}  // extern "C"
