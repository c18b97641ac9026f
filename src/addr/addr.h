/* SPDX-License-Identifier: MIT */
/* Copyright the kestova developers */
// Internals shared by the address readers and printers.  The exported
// functions are thin wrappers over these, so that calls inside the library
// go straight to the code here and never through the dynamic symbol table.
#pragma once

#include <kestova.h>

#include "internal/text.h"

namespace kestova {

// get_addr_1.
[[gnu::visibility("hidden")]] int read_address(net_prefix *dst, const char *text, int family) noexcept;

// get_prefix_1.
[[gnu::visibility("hidden")]] int read_prefix(net_prefix *dst, char *text, int family) noexcept;

// Address bits set past the length of a prefix read with one.
[[gnu::visibility("hidden")]] bool host_bits_set(const net_prefix &p) noexcept;

// dnet_pton and dnet_ntop once the family is known to be AF_DECnet; both
// set errno to 0, as the exported forms do on these paths.
[[gnu::visibility("hidden")]] bool read_decnet(const char *text, decnet_addr *addr) noexcept;
[[gnu::visibility("hidden")]] const char *print_decnet(const decnet_addr *addr, char *buf, int buf_size) noexcept;

// ipx_ntop once the family is known to be AF_IPX; sets errno to 0.
[[gnu::visibility("hidden")]] const char *print_ipx(const void *addr, char *buf, int buf_size) noexcept;

}  // namespace kestova
