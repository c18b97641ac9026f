/* SPDX-License-Identifier: MIT */
/* Copyright the kestova developers */
// Bytes read as numbers, whatever the host's byte order.
#pragma once

#include <cstdint>

namespace kestova {

// The four bytes at p as a number, the first byte the most significant
// (an IPv4 address as its dotted text reads).
constexpr uint32_t big_endian_word(const uint8_t *p) noexcept {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

}  // namespace kestova
