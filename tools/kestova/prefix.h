/* SPDX-License-Identifier: MIT */
/* Copyright the kestova developers */
// What an address or prefix record holds, and the facts of a prefix that
// administrators ask for: the network, netmask and length, the broadcast
// address, the first and last host and the number of addresses.
#pragma once

#include "readers.h"

#include <kestova.h>

#include <cstdint>
#include <string>

namespace kestova_tool {

struct prefix_facts {
    bool known = false;      // an IPv4 or IPv6 prefix: the facts below hold
    std::string network;     // the address with the bits past the length cleared
    std::string netmask;     // IPv4: the length as a netmask
    std::string broadcast;   // IPv4 below /31: all host bits set
    std::string first_host;  // IPv4: the first and last address a host may take
    std::string last_host;
    std::string addresses;   // how many addresses, in decimal
    std::string expanded;    // IPv6: eight groups of four digits
    std::string wildcard;    // IPv4: the netmask's complement, as access lists take it
    std::string hosts;       // IPv4: how many addresses a host may take
    std::string first, last; // the prefix's first and last address
    const struct address_type *type = nullptr;  // the smallest block holding the prefix
};

// A block of the IANA special-purpose address registries (IPv4, IPv6) or
// of the multicast address spaces.
struct address_type {
    int family;
    const char *block;  // "192.168.0.0/16"
    const char *name;   // "Private-Use"
    const char *rfc;    // "RFC 1918"
};

// The smallest block that holds every address of the prefix (family,
// bytes, length), or null when none does.
const address_type *address_type_of(int family, const uint8_t *bytes, int length);

prefix_facts facts_of(const net_prefix &p);

// The record's fields into r: the first line (how it prints, family,
// length) and the bytes.
void describe_address(const net_prefix &p, reading &r);
// The facts of a prefix into r, as lines and fields.
void describe_prefix(const net_prefix &p, reading &r);

}  // namespace kestova_tool
