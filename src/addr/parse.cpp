// The address and prefix readers: IPv4 dotted numbers, IPv6 by the C
// library's inet_pton rules, DECnet, the keywords, prefix lengths and
// netmasks.
#include "addr/addr.h"
#include "addr/inet_text.h"

#include "internal/scan.h"

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <sys/socket.h>

namespace kestova {

namespace {

// "default", "all" or "any", the whole text, lower case.
[[gnu::always_inline]] inline bool is_keyword(const char *text) noexcept {
    if (text[0] == 'd') return std::strcmp(text + 1, "efault") == 0;
    if (text[0] == 'a')
        return (text[1] == 'l' && text[2] == 'l' && text[3] == '\0') ||
               (text[1] == 'n' && text[2] == 'y' && text[3] == '\0');
    return false;
}

// One to four parts separated by ".", each one number by the strtoul
// rules in base 0 with 32-bit arithmetic (so white space and a sign may
// lead a part), each at most 255, written to the bytes of out in order.
// Bytes of the parts not written are left alone.  The text ends at its NUL
// or, after a part, at the first stop byte.  Returns whether the text is
// such an address; *end is then the byte where it ended, and otherwise the
// byte where reading stopped, before which only white space, signs, digits,
// "0x" and dots stand.
[[gnu::always_inline]] inline bool read_dotted(const char *text, uint8_t *out, char stop,
                                               const char **end) noexcept {
    const char *p = text;
    for (int part = 0;; ++part) {
        const uint32_t v = scan_u32(p, end, 0);
        if (*end == p || v > 255) return false;
        out[part] = uint8_t(v);
        if (**end == '\0' || **end == stop) return true;
        if (part == 3 || **end != '.') return false;
        p = *end + 1;
    }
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
    const auto *b = reinterpret_cast<const uint8_t *>(p.data);
    return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
}

void set_inet(net_prefix *dst) noexcept {
    dst->family = AF_INET;
    dst->byte_len = 4;
    dst->bit_len = -1;
}

// The prefix length of an address already read into dst: the family's full
// length without length text, else the length or netmask written there.
int read_length(net_prefix *dst, const char *length) noexcept {
    const int full = dst->family == AF_INET6 ? 128 : dst->family == AF_DECnet ? 16 : 32;
    dst->bit_len = int16_t(full);
    if (length == nullptr) return 0;
    uint32_t n;
    if (*length == '\0' || !read_whole_u32(length, 0, &n)) {
        net_prefix mask;
        if (read_address(&mask, length, AF_INET) != 0 || mask.family != AF_INET) return -1;
        const int bits = mask_length(first_word(mask));
        if (bits < 0) return -1;
        n = uint32_t(bits);
    }
    if (n > uint32_t(full)) return -1;
    dst->bit_len = int16_t(n);
    dst->flags = PREFIX_LEN_GIVEN;
    return 0;
}

int read_prefix(net_prefix *dst, char *text, int family) noexcept {
    *dst = net_prefix{};
    if (is_keyword(text)) {
        if (family == AF_DECnet) return -1;
        dst->family = uint8_t(family);
        return 0;
    }
    // A dotted address part ends at the "/" as it would at the NUL put
    // there, so it is read in place, without cutting the text.
    const char *end = text;
    if ((family == AF_UNSPEC || family == AF_INET) && read_dotted(text, bytes_of(dst), '/', &end)) {
        set_inet(dst);
        return read_length(dst, *end == '/' ? end + 1 : nullptr);
    }
    char *slash = std::strchr(text + (end - text), '/');  // none stands before end
    if (slash == nullptr) return read_address(dst, text, family) == 0 ? read_length(dst, nullptr) : -1;
    *slash = '\0';
    const int ret = read_address(dst, text, family) == 0 ? read_length(dst, slash + 1) : -1;
    *slash = '/';
    return ret;
}

[[noreturn]] void fail(const char *format, const char *text) noexcept {
    std::fprintf(stderr, format, text);
    std::exit(1);
}

}  // namespace

int read_address(net_prefix *dst, const char *text, int family) noexcept {
    *dst = net_prefix{};
    if (is_keyword(text)) {
        if (family == AF_DECnet) return -1;
        dst->family = uint8_t(family);
        dst->byte_len = family == AF_INET6 ? 16 : 4;
        dst->bit_len = -1;
        return 0;
    }
    // Dotted text never holds a ":", so where IPv4 is acceptable it is tried
    // first, and the search for ":" starts where that reading stopped (in
    // IPv6 text, at most a group before the first ":").
    const char *colon = text;
    if ((family == AF_UNSPEC || family == AF_INET) && read_dotted(text, bytes_of(dst), '\0', &colon)) {
        set_inet(dst);
        return 0;
    }
    while (*colon != '\0' && *colon != ':') ++colon;
    if (*colon == ':') {
        dst->family = AF_INET6;
        if (family != AF_UNSPEC && family != AF_INET6) return -1;
        if (parse_ipv6(text, dst->data) <= 0) return -1;
        dst->byte_len = 16;
    } else if (family == AF_DECnet) {
        dst->family = AF_DECnet;
        decnet_addr dn;
        if (!read_decnet(text, &dn)) return -1;
        bytes_of(dst)[0] = dn.bytes[0];
        bytes_of(dst)[1] = dn.bytes[1];
        dst->byte_len = 2;
    } else {
        dst->family = AF_INET;  // IPv4 text, refused or of another family
        return -1;
    }
    dst->bit_len = -1;
    return 0;
}

}  // namespace kestova

extern "C" {

int mask2bits(uint32_t mask) noexcept { return kestova::mask_length(mask); }

int get_addr_1(net_prefix *dst, const char *text, int family) noexcept {
    return kestova::read_address(dst, text, family);
}

int get_prefix_1(net_prefix *dst, char *text, int family) noexcept {
    return kestova::read_prefix(dst, text, family);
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
    if (kestova::read_prefix(dst, text, family) != 0)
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
