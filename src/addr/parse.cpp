// SPDX-License-Identifier: MIT
// Copyright the kestova developers
// The address and prefix readers: IPv4 dotted numbers, IPv6 by the C
// library's inet_pton rules, DECnet, the keywords, prefix lengths and
// netmasks.
#include "addr/addr.h"
#include "addr/inet_text.h"

#include "internal/bytes.h"
#include "internal/diag.h"
#include "internal/scan.h"

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <sys/socket.h>

namespace kestova {

namespace {

// "default", "all" or "any", the whole text, lower case.
bool is_keyword(const char *text) noexcept {
    if (text[0] == 'd') return std::strcmp(text + 1, "efault") == 0;
    if (text[0] == 'a')
        return (text[1] == 'l' && text[2] == 'l' && text[3] == '\0') ||
               (text[1] == 'n' && text[2] == 'y' && text[3] == '\0');
    return false;
}

// One to four parts separated by ".", each one number by the strtoul
// rules in base 0 with 32-bit arithmetic (so white space and a sign may
// lead a part), each at most 255, written to the bytes of out in order.
// Bytes of the parts not written are left alone.  The text ends at its NUL.
// Returns whether the text is such an address; *end is then the byte where
// it ended, and otherwise the byte where reading stopped, before which only
// white space, signs, digits, "0x" and dots stand.  With d, the parts read
// (count), the first part read in octal or hex, and why the text is no such
// address.
[[gnu::always_inline]] inline bool read_dotted(const char *text, uint8_t *out, const char **end,
                                               diag *d) noexcept {
    const char *p = text;
    for (int part = 0;; ++part) {
        const uint32_t before = d != nullptr ? d->notes : 0;
        const uint32_t v = scan_u32(p, end, 0, d);
        if (d != nullptr) {
            if (d->part < 0 && ((d->notes & ~before) & (note_octal | note_hex))) d->part = part;
            d->count = part + 1;
        }
        if (*end == p) {
            if (d != nullptr) d->offset += int(p - text);
            return false;
        }
        if (v > 255) {
            if (d != nullptr) d->part = part;
            return refuse(d, refusal::part_above_255, v, 255);
        }
        out[part] = uint8_t(v);
        if (**end == '\0') return true;
        if (part == 3 || **end != '.') {
            if (d != nullptr) d->offset = int(*end - text);
            return refuse(d, part == 3 && **end == '.' ? refusal::too_many_parts
                                                       : refusal::text_after);
        }
        p = *end + 1;
    }
}

// Whether read_dotted can take anything of text: its first part begins
// with a digit, or with white space or a sign that the number rules pass
// over.  Other text (IPv6 that begins with a letter or ":", a name) is no
// dotted address, and where nothing asks why, it is not read as one.
bool may_be_dotted(const char *text) noexcept {
    const auto c = static_cast<unsigned char>(text[0]);
    return unsigned(c) - '0' < 10u || c == '+' || c == '-' || is_c_space(c);
}

// Contiguous from the top: no 0 bit stands above a 1 bit.
int mask_length(uint32_t mask) noexcept {
    if ((-mask & ~mask) != 0) return -1;
    return std::popcount(mask);
}

uint8_t *bytes_of(net_prefix *dst) noexcept { return reinterpret_cast<uint8_t *>(dst->data); }

// The first four bytes of data as a number, the first byte most
// significant.
uint32_t first_word(const net_prefix &p) noexcept {
    return big_endian_word(reinterpret_cast<const uint8_t *>(p.data));
}

void set_inet(net_prefix *dst) noexcept {
    dst->family = AF_INET;
    dst->byte_len = 4;
    dst->bit_len = -1;
}

// get_addr_1's whole reading, with what it met in *d when d is not null
// (inline in both of its callers: see internal/diag.h).
[[gnu::always_inline]] inline int address(net_prefix *dst, const char *text, int family,
                                          diag *d) noexcept {
    *dst = net_prefix{};
    const bool ipv4 = family == AF_UNSPEC || family == AF_INET;
    if (is_keyword(text)) {
        if (family == AF_DECnet) return refuse(d, refusal::keyword_family), -1;
        if (d != nullptr) d->notes |= note_keyword;
        dst->family = uint8_t(family);
        dst->byte_len = family == AF_INET6 ? 16 : 4;
        dst->bit_len = -1;
        return 0;
    }
    // Dotted text never holds a ":", so where IPv4 is acceptable it is tried
    // first, and the search for ":" starts where that reading stopped (in
    // IPv6 text, at most a group before the first ":").  What the dotted
    // reading met counts only when the text is taken for IPv4.
    const char *colon = text;
    diag dotted;
    if (ipv4 && (d != nullptr || may_be_dotted(text)) &&
        read_dotted(text, bytes_of(dst), &colon, d != nullptr ? &dotted : nullptr)) {
        if (d != nullptr) {
            *d = dotted;
            if (dotted.count < 4) d->notes |= note_short_ipv4;
        }
        set_inet(dst);
        return 0;
    }
    while (*colon != '\0' && *colon != ':') ++colon;
    if (*colon == ':') {
        dst->family = AF_INET6;
        if (family != AF_UNSPEC && family != AF_INET6)
            return refuse(d, refusal::other_family, AF_INET6), -1;
        if (parse_ipv6(text, dst->data) <= 0) return refuse(d, refusal::not_ipv6), -1;
        dst->byte_len = 16;
        dst->bit_len = -1;
        return 0;
    }
    if (family == AF_DECnet) {
        dst->family = AF_DECnet;
        decnet_addr dn;
        if (!read_decnet(text, &dn)) return refuse(d, refusal::not_decnet), -1;
        bytes_of(dst)[0] = dn.bytes[0];
        bytes_of(dst)[1] = dn.bytes[1];
        dst->byte_len = 2;
        dst->bit_len = -1;
        return 0;
    }
    dst->family = AF_INET;  // IPv4 text, refused or of another family
    if (d != nullptr) {
        // Text with no number where the first part stands is no IPv4 text
        // at all; a later part's fault is worth its own reason.
        if (ipv4 && dotted.why != refusal::none &&
            !(dotted.why == refusal::no_number && dotted.count == 1))
            *d = dotted;
        else
            refuse(d, family == AF_INET6 ? refusal::not_ipv6 : refusal::not_ipv4);
    }
    return -1;
}

// The whole reading for the exported path, out of line: the usual forms
// in read_address below run without its frame (saved registers, a
// guarded stack).  Inline there, it takes get_addr_1 on IPv4 words from
// 119 to 136 instructions a call and the compressed IPv6 words to 0.61
// of inet_pton's time, above their target of 0.6.
[[gnu::noinline]] int other_address(net_prefix *dst, const char *text, int family) noexcept {
    return address(dst, text, family, nullptr);
}

// The prefix length of an address already read into dst: the family's full
// length without length text, else the length or netmask written there.
[[gnu::always_inline]] inline int read_length(net_prefix *dst, const char *length,
                                              diag *d) noexcept {
    const int full = dst->family == AF_INET6 ? 128 : dst->family == AF_DECnet ? 16 : 32;
    dst->bit_len = int16_t(full);
    if (length == nullptr) return 0;
    uint32_t n;
    diag number, mask_read;  // what the length met as a number and as a netmask
    if (*length == '\0' || !read_whole_u32(length, 0, &n, d != nullptr ? &number : nullptr)) {
        net_prefix mask;
        if ((d != nullptr ? address(&mask, length, AF_INET, &mask_read)
                          : read_address(&mask, length, AF_INET)) != 0 ||
            mask.family != AF_INET)
            return refuse(d, refusal::bad_length), -1;
        const int bits = mask_length(first_word(mask));
        if (bits < 0) return refuse(d, refusal::netmask_gap, first_word(mask)), -1;
        n = uint32_t(bits);
        number = mask_read;
    }
    if (d != nullptr) d->notes |= number.notes & ~uint32_t(note_short_ipv4 | note_keyword);
    if (n > uint32_t(full)) return refuse(d, refusal::length_above, n, full), -1;
    dst->bit_len = int16_t(n);
    dst->flags = PREFIX_LEN_GIVEN;
    return 0;
}

// The whole text a keyword, else the address part cut at the first "/",
// read once, and the length after it; the "/" is put back.
[[gnu::always_inline]] inline int prefix(net_prefix *dst, char *text, int family, diag *d) noexcept {
    if (is_keyword(text)) {
        *dst = net_prefix{};
        if (family == AF_DECnet) return refuse(d, refusal::keyword_family), -1;
        if (d != nullptr) d->notes |= note_keyword;
        dst->family = uint8_t(family);
        return 0;
    }
    char *slash = std::strchr(text, '/');
    if (slash != nullptr) *slash = '\0';
    int ret = d != nullptr ? address(dst, text, family, d) : read_address(dst, text, family);
    if (ret == 0) ret = read_length(dst, slash != nullptr ? slash + 1 : nullptr, d);
    if (slash != nullptr) *slash = '/';
    return ret;
}

[[noreturn]] void fail(const char *format, const char *text) noexcept {
    std::fprintf(stderr, format, text);
    std::exit(1);
}

}  // namespace

int read_prefix(net_prefix *dst, char *text, int family) noexcept {
    return prefix(dst, text, family, nullptr);
}

// Bits set past the length of an address read with one.
bool host_bits_set(const net_prefix &p) noexcept {
    if (!(p.flags & PREFIX_LEN_GIVEN)) return false;
    const auto *b = reinterpret_cast<const uint8_t *>(p.data);
    for (int bit = p.bit_len; bit < 8 * p.byte_len; ++bit)
        if (b[bit / 8] & (0x80u >> (bit % 8))) return true;
    return false;
}

// The usual forms first: four decimal parts without leading zeros read as
// the dotted reading reads them; text that the IPv6 reader takes holds a
// ":", which no dotted text does, so its reading settles it; a keyword is
// neither.
int read_address(net_prefix *dst, const char *text, int family) noexcept {
    *dst = net_prefix{};
    if ((family == AF_UNSPEC || family == AF_INET) &&
        parse_dotted4(reinterpret_cast<const unsigned char *>(text), bytes_of(dst))) {
        set_inet(dst);
        return 0;
    }
    if ((family == AF_UNSPEC || family == AF_INET6) && parse_ipv6(text, dst->data) > 0) {
        dst->family = AF_INET6;
        dst->byte_len = 16;
        dst->bit_len = -1;
        return 0;
    }
    return other_address(dst, text, family);
}

int noted_addr(net_prefix *dst, const char *text, int family, diag *d) noexcept {
    return address(dst, text, family, d);
}

int noted_prefix(net_prefix *dst, char *text, int family, diag *d) noexcept {
    const int ret = prefix(dst, text, family, d);
    if (ret == 0 && host_bits_set(*dst)) d->notes |= note_host_bits;
    return ret;
}

}  // namespace kestova

extern "C" {

int mask2bits(uint32_t mask) noexcept { return kestova::mask_length(mask); }

int get_addr_1(net_prefix *dst, const char *text, int family) noexcept {
    return kestova::read_address(dst, text, family);
}

int get_prefix_1(net_prefix *dst, char *text, int family) noexcept {
    return kestova::prefix(dst, text, family, nullptr);
}

int get_addr(net_prefix *dst, const char *text, int family) noexcept {
    if (family == AF_PACKET)
        kestova::fail("Error: \"%s\" may be inet address, but it is not allowed in this context.\n", text);
    if (kestova::read_address(dst, text, family) != 0)
        kestova::fail("Error: an inet address is expected rather than \"%s\".\n", text);
    return 0;
}

int get_prefix(net_prefix *dst, char *text, int family) noexcept {
    if (family == AF_PACKET)
        kestova::fail("Error: \"%s\" may be inet prefix, but it is not allowed in this context.\n", text);
    if (kestova::prefix(dst, text, family, nullptr) != 0)
        kestova::fail("Error: an inet prefix is expected rather than \"%s\".\n", text);
    return 0;
}

uint32_t get_addr32(const char *text) noexcept {
    net_prefix addr;
    if (kestova::read_address(&addr, text, AF_INET) != 0)
        kestova::fail("Error: an IP address is expected rather than \"%s\"\n", text);
    return addr.data[0];  // the four address bytes as they lie in memory
}

}  // extern "C"
