// SPDX-License-Identifier: MIT
// Copyright the kestova developers
#include "prefix.h"

#include "text.h"

#include "internal/bytes.h"

#include <arpa/inet.h>
#include <sys/socket.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kestova_tool {

namespace {

// Works out what a network prefix covers and reports it twice, as JSON fields and as text lines in
// the same reading. describe_address shows the value as stored, while describe_prefix formats the
// result of facts_of, which clears the host bits, finds the bounds and asks address_type_of for
// the narrowest special-purpose block. IPv4 bounds are computed on 32-bit integers in host byte
// order, which the function below converts back to network order for printing; IPv6 is handled
// byte by byte. Fields left empty in the facts tell the formatter what does not apply.
std::string ipv4_text(uint32_t v) {
    in_addr a{htonl(v)};
    char buf[INET_ADDRSTRLEN];
    return inet_ntop(AF_INET, &a, buf, sizeof buf);
}

// 2^n in decimal, for any n of an address length.
std::string power_of_two(int n) {
    // Decimal doubling on text, since 2^128 fits no standard integer type. For n = 4 the digits go
    // 1, 2, 4, 8, and then 8 doubles to 16: the digit becomes 6, the carry is appended, and "61"
    // is reversed to "16".
    std::string digits = "1";  // least significant first
    for (int i = 0; i < n; ++i) {
        int carry = 0;
        for (char &c : digits) {
            int d = (c - '0') * 2 + carry;
            c = char('0' + d % 10);
            carry = d / 10;
        }
        // The carry is at most 1, as 9 * 2 + 1 is 19, so one new digit suffices.
        if (carry) digits += char('0' + carry);
    }
    return {digits.rbegin(), digits.rend()};
}

// The blocks of the special-purpose registries and the multicast spaces,
// each with its name and the RFC that sets it aside.
const address_type address_types[] = {
    {AF_INET, "0.0.0.0/8", "This network", "RFC 791"},
    {AF_INET, "0.0.0.0/32", "This host on this network", "RFC 1122"},
    {AF_INET, "10.0.0.0/8", "Private-Use", "RFC 1918"},
    {AF_INET, "100.64.0.0/10", "Shared Address Space", "RFC 6598"},
    {AF_INET, "127.0.0.0/8", "Loopback", "RFC 1122"},
    {AF_INET, "169.254.0.0/16", "Link Local", "RFC 3927"},
    {AF_INET, "172.16.0.0/12", "Private-Use", "RFC 1918"},
    {AF_INET, "192.0.0.0/24", "IETF Protocol Assignments", "RFC 6890"},
    {AF_INET, "192.0.0.0/29", "IPv4 Service Continuity Prefix", "RFC 7335"},
    {AF_INET, "192.0.0.8/32", "IPv4 dummy address", "RFC 7600"},
    {AF_INET, "192.0.0.9/32", "Port Control Protocol Anycast", "RFC 7723"},
    {AF_INET, "192.0.0.10/32", "Traversal Using Relays around NAT Anycast", "RFC 8155"},
    {AF_INET, "192.0.0.170/32", "NAT64/DNS64 Discovery", "RFC 8880"},
    {AF_INET, "192.0.0.171/32", "NAT64/DNS64 Discovery", "RFC 8880"},
    {AF_INET, "192.0.2.0/24", "Documentation (TEST-NET-1)", "RFC 5737"},
    {AF_INET, "192.31.196.0/24", "AS112-v4", "RFC 7535"},
    {AF_INET, "192.52.193.0/24", "AMT", "RFC 7450"},
    {AF_INET, "192.88.99.0/24", "Deprecated (6to4 Relay Anycast)", "RFC 7526"},
    {AF_INET, "192.168.0.0/16", "Private-Use", "RFC 1918"},
    {AF_INET, "192.175.48.0/24", "Direct Delegation AS112 Service", "RFC 7534"},
    {AF_INET, "198.18.0.0/15", "Benchmarking", "RFC 2544"},
    {AF_INET, "198.51.100.0/24", "Documentation (TEST-NET-2)", "RFC 5737"},
    {AF_INET, "203.0.113.0/24", "Documentation (TEST-NET-3)", "RFC 5737"},
    {AF_INET, "224.0.0.0/4", "Multicast", "RFC 5771"},
    {AF_INET, "224.0.0.0/24", "Multicast: Local Network Control Block", "RFC 5771"},
    {AF_INET, "224.0.1.0/24", "Multicast: Internetwork Control Block", "RFC 5771"},
    {AF_INET, "232.0.0.0/8", "Multicast: Source-Specific Multicast Block", "RFC 4607"},
    {AF_INET, "233.0.0.0/8", "Multicast: GLOP Block", "RFC 3180"},
    {AF_INET, "234.0.0.0/8", "Multicast: Unicast-Prefix-based IPv4 Multicast Addresses",
     "RFC 6034"},
    {AF_INET, "239.0.0.0/8", "Multicast: Administratively Scoped Block", "RFC 2365"},
    {AF_INET, "240.0.0.0/4", "Reserved", "RFC 1112"},
    {AF_INET, "255.255.255.255/32", "Limited Broadcast", "RFC 919"},
    {AF_INET6, "::1/128", "Loopback Address", "RFC 4291"},
    {AF_INET6, "::/128", "Unspecified Address", "RFC 4291"},
    {AF_INET6, "::ffff:0:0/96", "IPv4-mapped Address", "RFC 4291"},
    {AF_INET6, "64:ff9b::/96", "IPv4-IPv6 Translation", "RFC 6052"},
    {AF_INET6, "64:ff9b:1::/48", "IPv4-IPv6 Translation (local use)", "RFC 8215"},
    {AF_INET6, "100::/64", "Discard-Only Address Block", "RFC 6666"},
    {AF_INET6, "2001::/23", "IETF Protocol Assignments", "RFC 2928"},
    {AF_INET6, "2001::/32", "TEREDO", "RFC 4380"},
    {AF_INET6, "2001:1::1/128", "Port Control Protocol Anycast", "RFC 7723"},
    {AF_INET6, "2001:1::2/128", "Traversal Using Relays around NAT Anycast", "RFC 8155"},
    {AF_INET6, "2001:2::/48", "Benchmarking", "RFC 5180"},
    {AF_INET6, "2001:3::/32", "AMT", "RFC 7450"},
    {AF_INET6, "2001:4:112::/48", "AS112-v6", "RFC 7535"},
    {AF_INET6, "2001:10::/28", "Deprecated (previously ORCHID)", "RFC 4843"},
    {AF_INET6, "2001:20::/28", "ORCHIDv2", "RFC 7343"},
    {AF_INET6, "2001:db8::/32", "Documentation", "RFC 3849"},
    {AF_INET6, "2002::/16", "6to4", "RFC 3056"},
    {AF_INET6, "2620:4f:8000::/48", "Direct Delegation AS112 Service", "RFC 7534"},
    {AF_INET6, "3fff::/20", "Documentation", "RFC 9637"},
    {AF_INET6, "5f00::/16", "Segment Routing (SRv6) SIDs", "RFC 9602"},
    {AF_INET6, "fc00::/7", "Unique-Local", "RFC 4193"},
    {AF_INET6, "fe80::/10", "Link-Local Unicast", "RFC 4291"},
    {AF_INET6, "ff00::/8", "Multicast", "RFC 4291"},
    {AF_INET6, "ff01::/16", "Multicast: Interface-Local scope", "RFC 4291"},
    {AF_INET6, "ff02::/16", "Multicast: Link-Local scope", "RFC 4291"},
    {AF_INET6, "ff05::/16", "Multicast: Site-Local scope", "RFC 4291"},
    {AF_INET6, "ff08::/16", "Multicast: Organization-Local scope", "RFC 4291"},
    {AF_INET6, "ff0e::/16", "Multicast: Global scope", "RFC 4291"},
};

// Whether the first `bits` bits of a and b agree.
bool same_leading_bits(const uint8_t *a, const uint8_t *b, int bits) {
    for (int i = 0; bits > 0; ++i, bits -= 8) {
        // For 20 bits, two bytes are compared whole and the third under 0xf0. Bytes past the last
        // needed bit are not read, and 0 bits always agree.
        const uint8_t mask = bits >= 8 ? 0xff : uint8_t(0xff << (8 - bits));
        if ((a[i] ^ b[i]) & mask) return false;
    }
    return true;
}

}  // namespace

const address_type *address_type_of(int family, const uint8_t *bytes, int length) {
    const address_type *best = nullptr;
    // Below any real length, so the first block that fits is taken.
    int best_length = -1;
    for (const auto &t : address_types) {
        if (t.family != family) continue;
        // Each entry must contain a slash: the address length and the number after it are both
        // taken from this pointer.
        const char *slash = std::strchr(t.block, '/');
        char text[INET6_ADDRSTRLEN];
        // inet_pton accepts no "/length", so the address part is copied out first.
        std::snprintf(text, sizeof text, "%.*s", int(slash - t.block), t.block);
        uint8_t block[16];
        if (inet_pton(family, text, block) != 1) continue;
        const int block_length = std::atoi(slash + 1);
        if (block_length <= length && block_length > best_length &&
            same_leading_bits(bytes, block, block_length)) {
            best = &t;
            best_length = block_length;
        }
    }
    return best;
}

prefix_facts facts_of(const net_prefix &p) {
    prefix_facts f;
    const int full = p.family == AF_INET ? 32 : p.family == AF_INET6 ? 128 : 0;
    // Other families and lengths out of range return before known is set. Past this point len is
    // within 0 to full, which the shifts below rely on.
    if (full == 0 || p.bit_len < 0 || p.bit_len > full) return f;
    f.known = true;
    const int len = p.bit_len;
    uint8_t net[16] = {};
    const auto *b = reinterpret_cast<const uint8_t *>(p.data);
    for (int i = 0; i < full / 8; ++i) {
        int bits = len - 8 * i;  // of this byte that belong to the network
        uint8_t mask = bits >= 8 ? 0xff : bits <= 0 ? 0 : uint8_t(0xff << (8 - bits));
        net[i] = b[i] & mask;
    }
    f.addresses = power_of_two(full - len);
    // The masked bytes are passed, so stray host bits have no say in the type.
    f.type = address_type_of(p.family, net, len);
    if (full == 128) {
        char buf[INET6_ADDRSTRLEN];
        f.network = inet_ntop(AF_INET6, net, buf, sizeof buf);
        f.first = f.network;
        uint8_t last[16];
        for (int i = 0; i < 16; ++i) {
            const int bits = len - 8 * i;
            // The inverse of the network mask fills the host bits with ones. For 2001:db8::/44,
            // byte 5 has 4 network bits and gets 0x0f, so the last address starts 2001:db8:f:ffff.
            last[i] = net[i] | (bits >= 8 ? 0 : bits <= 0 ? 0xff : uint8_t(0xff >> bits));
        }
        f.last = inet_ntop(AF_INET6, last, buf, sizeof buf);
        std::string x;
        for (int i = 0; i < 16; i += 2) {
            char g[8];
            // Written from b, not net, so the host bits of the given address are kept. All eight
            // groups have four digits, with no "::".
            std::snprintf(g, sizeof g, i ? ":%02x%02x" : "%02x%02x", b[i], b[i + 1]);
            x += g;
        }
        f.expanded = x;
        // IPv6 leaves here with the netmask, broadcast and host fields unset, and describe_prefix
        // skips those parts.
        return f;
    }
    // Shifting a 32-bit value by 32 is undefined, so length 0 has its own case. A /20 gives
    // 255.255.240.0.
    const uint32_t mask = len == 0 ? 0 : ~uint32_t(0) << (32 - len);
    const uint32_t network = kestova::big_endian_word(net);
    const uint32_t last = network | ~mask;
    f.network = f.first = ipv4_text(network);
    f.last = ipv4_text(last);
    f.netmask = ipv4_text(mask);
    f.wildcard = ipv4_text(~mask);
    if (len == 32) {  // one host
        f.first_host = f.last_host = f.network;
        f.hosts = "1";
    } else if (len == 31) {  // a point-to-point link: two hosts, no broadcast
        f.first_host = f.network;
        f.last_host = f.last;
        f.hosts = "2";
    } else {
        f.broadcast = f.last;
        f.first_host = ipv4_text(network + 1);
        f.last_host = ipv4_text(last - 1);
        // The network and broadcast addresses are not hosts: a /20 has 4096 - 2 = 4094, a /30 has
        // 2. The shift is done in 64 bits because a /0 needs 2^32.
        f.hosts = std::to_string((uint64_t(1) << (32 - len)) - 2);
    }
    return f;
}

void describe_address(const net_prefix &p, reading &r) {
    const auto *bytes = reinterpret_cast<const uint8_t *>(p.data);
    char buf[64];
    // A null result is allowed for: it becomes JSON null in the fields and "nothing (refused)" in
    // the text.
    const char *printed = rt_addr_n2a(p.family, p.byte_len, p.data, buf, sizeof buf);
    std::string family = family_name(p.family);
    const bool given = (p.flags & PREFIX_LEN_GIVEN) != 0;
    r.fields.set("family", p.family)
        .set("family_name", family)
        .set("byte_len", p.byte_len)
        .set("bytes", hex_bytes(bytes, p.byte_len))
        .set("bit_len", p.bit_len)
        .set("flags", p.flags)
        .set("length_given", given)
        .set("prints_as", printed ? json(printed) : json());
    r.lines.push_back("prints as " + (printed ? std::string(printed) : "nothing (refused)"));
    r.lines.push_back("family " + std::to_string(p.family) +
                      (family.empty() ? "" : " (" + family + ")") + ", bit_len " +
                      std::to_string(p.bit_len) + (given ? " (PREFIX_LEN_GIVEN)" : ""));
    r.lines.push_back(std::to_string(p.byte_len) + (p.byte_len == 1 ? " byte" : " bytes") +
                      (p.byte_len ? ": " + hex_bytes(bytes, p.byte_len) : ""));
}

void describe_prefix(const net_prefix &p, reading &r) {
    prefix_facts f = facts_of(p);
    // Nothing is added to r in this case, so the "prefix" field is absent rather than null.
    if (!f.known) return;
    const std::string len = std::to_string(p.bit_len);
    json o = json::object();
    o.set("network", f.network).set("length", p.bit_len);
    // A netmask is present for IPv4 only and expanded for IPv6 only, so these tests stand in for
    // the family.
    if (!f.netmask.empty()) o.set("netmask", f.netmask).set("wildcard", f.wildcard);
    if (!f.expanded.empty()) o.set("expanded", f.expanded);
    std::string line = "network " + f.network + "/" + len;
    if (!f.netmask.empty()) line += ", netmask " + f.netmask;
    if (!f.first_host.empty()) {
        // Lengths 31 and 32 have no broadcast address; the member is then null, so the IPv4
        // objects keep the same keys.
        o.set("broadcast", f.broadcast.empty() ? json() : json(f.broadcast))
            .set("first_host", f.first_host)
            .set("last_host", f.last_host)
            .set("hosts", std::stoull(f.hosts));
        line += f.broadcast.empty() ? ", no broadcast" : ", broadcast " + f.broadcast;
    }
    o.set("first", f.first).set("last", f.last);
    r.lines.push_back(line);
    if (!f.wildcard.empty()) r.lines.push_back("wildcard " + f.wildcard);
    if (!f.expanded.empty()) {
        r.lines.push_back("expanded " + f.expanded);
        r.lines.push_back("first " + f.first);
        r.lines.push_back("last " + f.last);
    }
    std::string count = f.addresses + (f.addresses == "1" ? " address" : " addresses");
    if (!f.first_host.empty())
        count += f.first_host == f.last_host
                     ? ", one host " + f.first_host
                     : ", " + f.hosts + " hosts " + f.first_host + " to " + f.last_host;
    r.lines.push_back(count);
    // Any number of up to 19 digits fits 64 bits. An IPv6 /65 holds 2^63 addresses, 19 digits, and
    // gets the number; a /64 holds 2^64, 20 digits, which would make stoull throw, so it has only
    // the string.
    if (f.addresses.size() < 20) o.set("addresses", std::stoull(f.addresses));
    o.set("addresses_string", f.addresses);
    if (f.type) {
        r.lines.push_back(std::string("type ") + f.type->name + " (" + f.type->block + ", " +
                          f.type->rfc + ")");
        json t = json::object();
        t.set("name", f.type->name).set("block", f.type->block).set("rfc", f.type->rfc);
        o.set("type", std::move(t));
    } else {
        r.lines.push_back("type none: no special-purpose block holds the whole prefix");
        o.set("type", json());
    }
    // The object is moved in last, once all its members are set, as o is not to be used
    // afterwards.
    r.fields.set("prefix", std::move(o));
}

}  // namespace kestova_tool
