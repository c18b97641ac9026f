// SPDX-License-Identifier: MIT
// Copyright the kestova developers
#include "prefix.h"

#include "text.h"

#include "internal/bytes.h"

#include <arpa/inet.h>
#include <sys/socket.h>

#include <cstdio>

namespace kestova_tool {

namespace {

std::string ipv4_text(uint32_t v) {
    in_addr a{htonl(v)};
    char buf[INET_ADDRSTRLEN];
    return inet_ntop(AF_INET, &a, buf, sizeof buf);
}

// 2^n in decimal, for any n of an address length.
std::string power_of_two(int n) {
    std::string digits = "1";  // least significant first
    for (int i = 0; i < n; ++i) {
        int carry = 0;
        for (char &c : digits) {
            int d = (c - '0') * 2 + carry;
            c = char('0' + d % 10);
            carry = d / 10;
        }
        if (carry) digits += char('0' + carry);
    }
    return {digits.rbegin(), digits.rend()};
}

}  // namespace

prefix_facts facts_of(const net_prefix &p) {
    prefix_facts f;
    const int full = p.family == AF_INET ? 32 : p.family == AF_INET6 ? 128 : 0;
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
    if (full == 128) {
        char buf[INET6_ADDRSTRLEN];
        f.network = inet_ntop(AF_INET6, net, buf, sizeof buf);
        std::string x;
        for (int i = 0; i < 16; i += 2) {
            char g[8];
            std::snprintf(g, sizeof g, i ? ":%02x%02x" : "%02x%02x", b[i], b[i + 1]);
            x += g;
        }
        f.expanded = x;
        return f;
    }
    const uint32_t mask = len == 0 ? 0 : ~uint32_t(0) << (32 - len);
    const uint32_t network = kestova::big_endian_word(net);
    const uint32_t last = network | ~mask;
    f.network = ipv4_text(network);
    f.netmask = ipv4_text(mask);
    if (len == 32) {  // one host
        f.first_host = f.last_host = f.network;
    } else if (len == 31) {  // a point-to-point link: two hosts, no broadcast
        f.first_host = f.network;
        f.last_host = ipv4_text(last);
    } else {
        f.broadcast = ipv4_text(last);
        f.first_host = ipv4_text(network + 1);
        f.last_host = ipv4_text(last - 1);
    }
    return f;
}

void describe_address(const net_prefix &p, reading &r) {
    const auto *bytes = reinterpret_cast<const uint8_t *>(p.data);
    char buf[64];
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
    if (!f.known) return;
    const std::string len = std::to_string(p.bit_len);
    json o = json::object();
    o.set("network", f.network).set("length", p.bit_len);
    if (!f.netmask.empty()) o.set("netmask", f.netmask);
    if (!f.expanded.empty()) o.set("expanded", f.expanded);
    std::string line = "network " + f.network + "/" + len;
    if (!f.netmask.empty()) line += ", netmask " + f.netmask;
    if (!f.first_host.empty()) {
        o.set("broadcast", f.broadcast.empty() ? json() : json(f.broadcast))
            .set("first_host", f.first_host)
            .set("last_host", f.last_host);
        line += f.broadcast.empty() ? ", no broadcast" : ", broadcast " + f.broadcast;
    }
    r.lines.push_back(line);
    if (!f.expanded.empty()) r.lines.push_back("expanded " + f.expanded);
    std::string count = f.addresses + (f.addresses == "1" ? " address" : " addresses");
    if (!f.first_host.empty())
        count += f.first_host == f.last_host ? ", one host " + f.first_host
                                             : ", hosts " + f.first_host + " to " + f.last_host;
    r.lines.push_back(count);
    if (f.addresses.size() < 20) o.set("addresses", std::stoull(f.addresses));
    o.set("addresses_string", f.addresses);
    r.fields.set("prefix", std::move(o));
}

}  // namespace kestova_tool
