// SPDX-License-Identifier: MIT
// Copyright the kestova developers
// Leading-bit comparison of two address records, and printing an address
// by family.
#include "addr/addr.h"
#include "addr/inet_text.h"
#include "internal/bytes.h"

#include <sys/socket.h>

namespace {

const uint8_t *bytes_of(const net_prefix *p) noexcept { return reinterpret_cast<const uint8_t *>(p->data); }

constexpr auto &word_at = kestova::big_endian_word;

const char *print_address(int family, const void *addr, char *buf, int buf_size) noexcept {
    switch (family) {
    case AF_INET:
    case AF_INET6:
        // A negative size is no room at all, not a huge socklen_t.
        return kestova::format_inet(family, addr, buf, socklen_t(buf_size < 0 ? 0 : buf_size));
    case AF_IPX:
        return kestova::print_ipx(addr, buf, buf_size);
    case AF_DECnet: {
        decnet_addr dn{};  // the two bytes of a DECnet address
        dn.length = 2;
        std::memcpy(dn.bytes, addr, 2);
        return kestova::print_decnet(&dn, buf, buf_size);
    }
    default:
        return "???";
    }
}

}  // namespace

extern "C" {

int inet_addr_match(const net_prefix *addr1, const net_prefix *addr2, int bits) noexcept {
    const uint8_t *a = bytes_of(addr1);
    const uint8_t *b = bytes_of(addr2);
    // A negative count is the whole of data, as the bit_len of -1 that a
    // plain address carries stands for a full address; a count above what
    // data holds is all of it.
    constexpr int all_bits = 8 * sizeof(net_prefix::data);
    if (bits < 0 || bits > all_bits) bits = all_bits;
    const int words = bits / 32;
    const int rest = bits % 32;
    if (words > 0 && std::memcmp(a, b, size_t(4 * words)) != 0) return -1;
    if (rest == 0) return 0;
    const uint32_t mask = ~uint32_t(0) << (32 - rest);
    return ((word_at(a + 4 * words) ^ word_at(b + 4 * words)) & mask) != 0 ? 1 : 0;
}

const char *rt_addr_n2a(int family, int, const void *addr, char *buf, int buf_size) noexcept {
    return print_address(family, addr, buf, buf_size);
}

const char *format_host(int family, int, const void *addr, char *buf, int buf_size) noexcept {
    return print_address(family, addr, buf, buf_size);
}

}  // extern "C"
