// SPDX-License-Identifier: MIT
// Copyright the kestova developers
// The checked address readers: the readings of get_addr_1 and
// get_prefix_1, or inet_pton's forms alone, with the reason of a refusal
// and without a write into the word.
#include "addr/addr.h"
#include "addr/inet_text.h"

#include "internal/checked.h"
#include "internal/diag.h"
#include "internal/scan.h"

#include <cstring>
#include <sys/socket.h>

namespace kestova {

namespace {

constexpr unsigned known_flags = KESTOVA_ADDR_STRICT | KESTOVA_ADDR_NETWORK;

// The longest prefix word read: get_prefix_1 cuts its text at the "/",
// which the checked reader does in a copy of the word.
constexpr size_t longest_prefix = 255;

// The longest address part of the strict forms ("ffff:...:255.255.255.255"
// has 45 bytes).
constexpr size_t longest_strict = 63;

int full_length(int family) noexcept { return family == AF_INET6 ? 128 : family == AF_DECnet ? 16 : 32; }

bool strict_family(int family) noexcept {
    return family == AF_UNSPEC || family == AF_INET || family == AF_INET6;
}

int check_flags(unsigned flags, int family, kestova_error *err) noexcept {
    if ((flags & ~known_flags) != 0 || ((flags & KESTOVA_ADDR_STRICT) && !strict_family(family)))
        return refused(err, refusal::bad_flags, flags);
    return 0;
}

// The len bytes at text (no keyword) as inet_pton reads an address of
// family (AF_UNSPEC: either) into *dst, as get_addr_1 records it.
bool strict_address(net_prefix *dst, const char *text, size_t len, int family, diag *d) noexcept {
    char part[longest_strict + 1];
    if (len > longest_strict) return refuse(d, refusal::not_inet_pton);
    std::memcpy(part, text, len);
    part[len] = '\0';
    if ((len == 3 && (std::strcmp(part, "all") == 0 || std::strcmp(part, "any") == 0)) ||
        std::strcmp(part, "default") == 0)
        return refuse(d, refusal::keyword_strict);
    net_prefix p{};
    const bool v4 = parse_dotted4(reinterpret_cast<const unsigned char *>(part),
                                  reinterpret_cast<uint8_t *>(p.data));
    if (!v4) p = net_prefix{};
    const bool v6 = !v4 && parse_ipv6(part, p.data) > 0;
    if (!v4 && !v6) return refuse(d, refusal::not_inet_pton);
    const int found = v4 ? AF_INET : AF_INET6;
    if (family != AF_UNSPEC && family != found) return refuse(d, refusal::other_family, found);
    p.family = uint8_t(found);
    p.byte_len = v4 ? 4 : 16;
    p.bit_len = -1;
    *dst = p;
    return true;
}

// The strict length after the "/": decimal digits, no leading zero.
bool strict_length(net_prefix *p, const char *word, const char *length, diag *d) noexcept {
    const int full = full_length(p->family);
    unsigned n = 0;
    const char *q = length;
    for (; unsigned(*q) - '0' < 10u && q - length < 4; ++q) n = n * 10 + unsigned(*q - '0');
    if (q == length || *q != '\0' || (length[0] == '0' && q - length > 1)) {
        d->offset = int(length - word);
        return refuse(d, refusal::length_strict);
    }
    if (n > unsigned(full)) return refuse(d, refusal::length_above, n, full);
    p->bit_len = int16_t(n);
    p->flags = PREFIX_LEN_GIVEN;
    return true;
}

// The reason get_addr_1 or get_prefix_1 refused the word, into err.
[[gnu::noinline, gnu::cold]] int address_refused(const char *text, int family, bool prefix,
                                                 const char *word, kestova_error *err) noexcept {
    if (err == nullptr) return -1;
    diag d;
    net_prefix p;
    if (prefix)
        noted_prefix(&p, const_cast<char *>(text), family, &d);
    else
        noted_addr(&p, text, family, &d);
    if (d.why == refusal::none) d.why = prefix ? refusal::bad_length : refusal::not_ipv4;
    return refused(err, d, word);
}

[[gnu::noinline, gnu::cold]] int host_bits_refused(const net_prefix &p, kestova_error *err) noexcept {
    diag d;
    refuse(&d, refusal::host_bits, p.bit_len);
    return refused(err, d, nullptr);
}

[[gnu::noinline, gnu::cold]] int strict_refused(const diag &d, const char *word,
                                                kestova_error *err) noexcept {
    return refused(err, d, word);
}

}  // namespace

}  // namespace kestova

namespace kestova {

namespace {

// The usual forms, read as get_addr_1 and get_prefix_1 read them first
// (four plain decimal parts, then IPv6 text), each written into *dst only
// once the whole word is known to be accepted: the record is built in the
// caller's memory, no copy of it lives on the stack.  stop: the byte that
// ends the address ("/" before a length).  Returns whether the word was
// one of them (*dst then written, bit_len and flags left to the caller).
template <char stop>
[[gnu::always_inline]] inline bool usual_ipv4(net_prefix *dst, const char *text,
                                              int family) noexcept {
    if (family != AF_UNSPEC && family != AF_INET) return false;
    uint8_t b[4];
    if (!parse_dotted4<stop>(reinterpret_cast<const unsigned char *>(text), b)) return false;
    *dst = net_prefix{};
    dst->family = AF_INET;
    dst->byte_len = 4;
    std::memcpy(dst->data, b, 4);
    return true;
}

template <char stop>
[[gnu::always_inline]] inline bool usual_ipv6(net_prefix *dst, const char *text,
                                              int family) noexcept {
    if ((family != AF_UNSPEC && family != AF_INET6) || parse_ipv6_to<stop>(text, dst->data) <= 0)
        return false;
    dst->family = AF_INET6;
    dst->byte_len = 16;
    dst->flags = 0;
    for (int i = 4; i < 8; ++i) dst->data[i] = 0;
    return true;
}

template <char stop>
[[gnu::always_inline]] inline bool usual_form(net_prefix *dst, const char *text,
                                              int family) noexcept {
    return usual_ipv4<stop>(dst, text, family) || usual_ipv6<stop>(dst, text, family);
}

// An address word that is no plain dotted quad: IPv6 text out of line,
// so that the quads are read without the frame it needs; then the rest.
[[gnu::noinline]] int parse_addr_other(net_prefix *dst, const char *word, int family,
                                       unsigned flags, kestova_error *err) noexcept;

// The family of a prefix whose length only IPv6 has: AF_INET6 where it is
// allowed, else none (-1).
constexpr int ipv6_only(int family) noexcept {
    return family == AF_UNSPEC || family == AF_INET6 ? AF_INET6 : -1;
}

// Every other word and every flag: the record read into a copy, checked,
// then stored.
[[gnu::noinline]] int parse_addr_slow(net_prefix *dst, const char *word, int family,
                                      unsigned flags, kestova_error *err) noexcept {
    if (check_flags(flags, family, err) != 0) return -1;
    net_prefix p;
    if (word == nullptr) return refused(err, refusal::empty);
    if (flags & KESTOVA_ADDR_STRICT) {
        diag d;
        if (!strict_address(&p, word, std::strlen(word), family, &d)) return strict_refused(d, word, err);
    } else if (read_address(&p, word, family) != 0) {
        return address_refused(word, family, false, word, err);
    }
    *dst = p;
    accepted(err);
    return 0;
}

[[gnu::noinline]] int parse_prefix_slow(net_prefix *dst, const char *word, int family,
                                        unsigned flags, kestova_error *err) noexcept {
    if (check_flags(flags, family, err) != 0) return -1;
    if (word == nullptr) return refused(err, refusal::empty);
    net_prefix p;
    const char *slash = std::strchr(word, '/');
    if (flags & KESTOVA_ADDR_STRICT) {
        diag d;
        const size_t len = slash != nullptr ? size_t(slash - word) : std::strlen(word);
        if (!strict_address(&p, word, len, family, &d)) return strict_refused(d, word, err);
        if (slash == nullptr) {
            p.bit_len = int16_t(full_length(p.family));
        } else if (!strict_length(&p, word, slash + 1, &d)) {
            return strict_refused(d, word, err);
        }
    } else if (slash == nullptr) {
        // Without a "/" get_prefix_1 writes nothing into its text.
        if (read_prefix(&p, const_cast<char *>(word), family) != 0)
            return address_refused(word, family, true, word, err);
    } else {
        char copy[longest_prefix + 1];
        const size_t len = std::strlen(word);
        if (len > longest_prefix) {
            diag d;
            refuse(&d, refusal::part_too_long, int64_t(len), int64_t(longest_prefix));
            return strict_refused(d, word, err);
        }
        std::memcpy(copy, word, len + 1);
        if (read_prefix(&p, copy, family) != 0) return address_refused(copy, family, true, word, err);
    }
    if ((flags & KESTOVA_ADDR_NETWORK) && host_bits_set(p)) return host_bits_refused(p, err);
    *dst = p;
    accepted(err);
    return 0;
}

int parse_addr_other(net_prefix *dst, const char *word, int family, unsigned flags,
                     kestova_error *err) noexcept {
    if (flags == 0 && word != nullptr && usual_ipv6<'\0'>(dst, word, family)) {
        dst->bit_len = -1;
        accepted(err);
        return 0;
    }
    return parse_addr_slow(dst, word, family, flags, err);
}

}  // namespace

}  // namespace kestova

extern "C" {

int kestova_parse_addr(net_prefix *dst, const char *word, int family, unsigned flags,
                       kestova_error *err) noexcept {
    using namespace kestova;
    if (flags == 0 && word != nullptr && usual_ipv4<'\0'>(dst, word, family)) {
        dst->bit_len = -1;
        accepted(err);
        return 0;
    }
    return parse_addr_other(dst, word, family, flags, err);
}

int kestova_parse_prefix(net_prefix *dst, const char *word, int family, unsigned flags,
                         kestova_error *err) noexcept {
    using namespace kestova;
    if (flags == 0 && word != nullptr) {
        const char *slash = std::strchr(word, '/');
        if (slash == nullptr) {
            if (usual_form<'\0'>(dst, word, family)) {
                dst->bit_len = int16_t(dst->family == AF_INET6 ? 128 : 32);
                accepted(err);
                return 0;
            }
        } else {
            // The length first, so that the address is stored only for a
            // word that is accepted whole: a plain number within both
            // families' lengths (a netmask or anything else is read by
            // the general path).
            uint32_t n;
            if (slash[1] != '\0' && read_whole_u32(slash + 1, 0, &n) && n <= 128 &&
                usual_form<'/'>(dst, word, n <= 32 ? family : ipv6_only(family))) {
                dst->bit_len = int16_t(n);
                dst->flags = PREFIX_LEN_GIVEN;
                accepted(err);
                return 0;
            }
        }
    }
    return parse_prefix_slow(dst, word, family, flags, err);
}

}  // extern "C"
