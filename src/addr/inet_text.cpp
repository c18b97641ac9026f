// SPDX-License-Identifier: MIT
// Copyright the kestova developers
#include "addr/inet_text.h"

#include "internal/scan.h"

#include <array>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace kestova {

namespace {

// 128 bits as two halves, for the groups of an address as they are read.
struct bits128 {
    uint64_t hi, lo;
};

// x << k for k in 0..128 (a leading "::" shifts its no groups by 128).
constexpr bits128 shift_left(bits128 x, unsigned k) noexcept {
    if (k == 0) return x;
    if (k >= 128) return {0, 0};
    if (k >= 64) return {x.lo << (k - 64), 0};
    return {x.hi << k | x.lo >> (64 - k), x.lo << k};
}

// v at p, most significant byte first.
void put_be64(uint8_t *p, uint64_t v) noexcept {
    if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
    memcpy(p, &v, 8);
}

// Decimal text of 0..255, three bytes each, and its length.
struct byte_text {
    char text[3];
    uint8_t len;
};

constexpr std::array<byte_text, 256> make_byte_texts() noexcept {
    std::array<byte_text, 256> t{};
    for (unsigned v = 0; v < 256; ++v) {
        auto &e = t[v];
        if (v >= 100) {
            e = {{char('0' + v / 100), char('0' + v / 10 % 10), char('0' + v % 10)}, 3};
        } else if (v >= 10) {
            e = {{char('0' + v / 10), char('0' + v % 10), 0}, 2};
        } else {
            e = {{char('0' + v), 0, 0}, 1};
        }
    }
    return t;
}

constexpr auto byte_texts = make_byte_texts();

char *put_byte(char *p, uint8_t v) noexcept {
    const byte_text &t = byte_texts[v];
    // Three bytes are always room in the caller's scratch buffer.
    p[0] = t.text[0];
    p[1] = t.text[1];
    p[2] = t.text[2];
    return p + t.len;
}

char *put_dotted(char *p, const uint8_t *a) noexcept {
    p = put_byte(p, a[0]);
    *p++ = '.';
    p = put_byte(p, a[1]);
    *p++ = '.';
    p = put_byte(p, a[2]);
    *p++ = '.';
    return put_byte(p, a[3]);
}

// A 16-bit group in lower-case hexadecimal without leading zeros.
char *put_group(char *p, unsigned w) noexcept {
    if (w >= 0x1000) *p++ = lower_hex[w >> 12];
    if (w >= 0x100) *p++ = lower_hex[(w >> 8) & 15];
    if (w >= 0x10) *p++ = lower_hex[(w >> 4) & 15];
    *p++ = lower_hex[w & 15];
    return p;
}

char *put_ipv6(char *p, const uint8_t *a) noexcept {
    unsigned words[8];
    for (int i = 0; i < 8; ++i) words[i] = unsigned(a[2 * i]) << 8 | a[2 * i + 1];
    // The first longest run of zero groups; one alone is not shortened.
    int best = -1, best_len = 0;
    for (int i = 0; i < 8;) {
        if (words[i] != 0) {
            ++i;
            continue;
        }
        int j = i;
        while (j < 8 && words[j] == 0) ++j;
        if (j - i > best_len) {
            best = i;
            best_len = j - i;
        }
        i = j;
    }
    if (best_len < 2) best = -1;

    for (int i = 0; i < 8; ++i) {
        if (best >= 0 && i >= best && i < best + best_len) {
            if (i == best) *p++ = ':';
            continue;
        }
        if (i != 0) *p++ = ':';
        // An IPv4 address after "::" or "::ffff:".
        if (i == 6 && best == 0 && (best_len == 6 || (best_len == 5 && words[5] == 0xffff)))
            return put_dotted(p, a + 12);
        p = put_group(p, words[i]);
    }
    if (best >= 0 && best + best_len == 8) *p++ = ':';
    return p;
}

}  // namespace

template <char stop>
int parse_ipv6_to(const char *text, void *out) noexcept {
    auto s = reinterpret_cast<const unsigned char *>(text);
    // The groups go into a 128-bit register as they are read, each new one
    // at the bottom: kept in registers, they need no memory until the end.
    // At the "::" the groups before it are set aside in head, and acc
    // starts again for the groups after it.
    bits128 acc{0, 0}, head{0, 0};
    int n = 0;     // groups read
    int gap = -1;  // where "::" stands, in groups
    if (*s == ':' && *++s != ':') return 0;  // a leading ":" only as "::"
    for (;;) {
        // One group: up to four digits, each byte read only after a digit,
        // then the byte that ends it.
        const unsigned char *const group = s;
        unsigned value = 0;
        unsigned c = *s;
        if (unsigned d = digit_value[c]; d < 16) {
            value = d;
            if (d = digit_value[c = *++s]; d < 16) {
                value = value << 4 | d;
                if (d = digit_value[c = *++s]; d < 16) {
                    value = value << 4 | d;
                    if (d = digit_value[c = *++s]; d < 16) {
                        value = value << 4 | d;
                        if (digit_value[c = *++s] < 16) return 0;  // a fifth digit
                    }
                }
            }
        }
        const bool empty = s == group;
        ++s;
        if (c == ':') {
            if (empty) {
                if (gap >= 0) return 0;
                gap = n;
                head = acc;
                acc = {0, 0};
                continue;
            }
            if (n == 8) return 0;
            acc = {acc.hi << 16 | acc.lo >> 48, acc.lo << 16 | value};
            ++n;
            continue;
        }
        if (c == '.') {
            // The group read so far begins a dotted IPv4 address, which
            // stands for the last two groups: six before it, or a gap.
            uint8_t v4[4];
            if ((gap >= 0 ? n > 6 : n != 6) || !parse_dotted4<stop>(group, v4)) return 0;
            acc = {acc.hi << 32 | acc.lo >> 32, acc.lo << 32 | big_endian_word(v4)};
            n += 2;
            break;
        }
        if (c != static_cast<unsigned char>(stop)) return 0;
        if (!empty) {
            if (n == 8) return 0;
            acc = {acc.hi << 16 | acc.lo >> 48, acc.lo << 16 | value};
            ++n;
        } else if (gap != n) {
            return 0;  // a ":" ends the text, and is not the end of "::"
        }
        break;
    }
    if (gap >= 0 ? n == 8 : n != 8) return 0;  // "::" must stand for at least one group
    if (gap >= 0) {
        // The groups before the gap go to the top, zeros between.
        const bits128 top = shift_left(head, 16 * unsigned(8 - gap));
        acc = {top.hi | acc.hi, top.lo | acc.lo};
    }
    put_be64(static_cast<uint8_t *>(out), acc.hi);
    put_be64(static_cast<uint8_t *>(out) + 8, acc.lo);
    return 1;
}

template int parse_ipv6_to<'\0'>(const char *, void *) noexcept;
template int parse_ipv6_to<'/'>(const char *, void *) noexcept;

const char *format_inet(int family, const void *addr, char *buf, socklen_t size) noexcept {
    char text[sizeof "ffff:ffff:ffff:ffff:ffff:ffff:255.255.255.255" + 2];
    const auto *a = static_cast<const uint8_t *>(addr);
    char *end;
    if (family == AF_INET) {
        end = put_dotted(text, a);
    } else if (family == AF_INET6) {
        end = put_ipv6(text, a);
    } else {
        errno = EAFNOSUPPORT;
        return nullptr;
    }
    *end = '\0';
    const size_t len = size_t(end - text);
    if (len >= size) {
        errno = ENOSPC;
        return nullptr;
    }
    memcpy(buf, text, len + 1);
    return buf;
}

}  // namespace kestova
