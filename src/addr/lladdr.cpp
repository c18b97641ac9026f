// SPDX-License-Identifier: MIT
// Copyright the kestova developers
// Hardware addresses: colon-separated hexadecimal bytes, or for the IP
// tunnel link types the tunnel's IPv4 or IPv6 endpoint.
#include "addr/addr.h"
#include "addr/inet_text.h"

#include "internal/checked.h"
#include "internal/diag.h"
#include "internal/scan.h"

#include <cstdio>
#include <sys/socket.h>

namespace {

// Link types whose 4-byte addresses are IPv4 endpoints, and the one whose
// 16-byte addresses are IPv6 endpoints.
constexpr int link_tunnel = 768;
constexpr int link_tunnel6 = 769;
constexpr int link_sit = 776;
constexpr int link_ipgre = 778;

void complain(const char *text) noexcept { std::fprintf(stderr, "\"%s\" is invalid lladdr.\n", text); }

// Reads the components from text into out, at most out_size of them.  Each
// is read as sscanf("%x") reads it into an unsigned int on the 32-bit
// target: white space, a sign and "0x" may lead; what follows the digits
// is ignored; no digit at all (an empty component, "x1", a lone sign) does
// not convert, and "0x" not followed by a hex digit is the number 0, as
// with strtoul.  Beyond 32 bits strtoul with a 32-bit long saturates, and
// so does this reader, where a 64-bit host's sscanf would keep only the
// low 32 bits.  A ":" cannot be part of a number, so the scanner stops at
// the one that ends the component and the component is read in place; the
// ":" is cut off all the same, as the caller may see (in_place: the
// reading of ll_addr_a2n, which also says what it refused on standard
// error; otherwise the text is neither written nor quoted).
// With d: the first component whose text after the number is skipped
// (note_text_ignored, offset of that text), components left over when the
// output is full (note_cut), and the component refused (part).
template <bool in_place, class Text>
[[gnu::always_inline]] inline int read_colon_form(unsigned char *out, int out_size, Text *text,
                                                  kestova::diag *d) noexcept {
    using kestova::refusal;
    if (out_size <= 0) return 0;
    int stored = 0;
    for (Text *p = text;;) {
        const char *end;
        const uint32_t v = kestova::scan_u32(p, &end, 16, d);
        const bool converted = end != p;
        Text *q = converted ? const_cast<Text *>(end) : p;
        if (d != nullptr && converted && *q != '\0' && *q != ':' &&
            !(d->notes & kestova::note_text_ignored)) {
            d->notes |= kestova::note_text_ignored;
            d->offset = int(q - text);
            d->part = stored;
        }
        while (*q != '\0' && *q != ':') ++q;
        const bool last = *q == '\0';
        if constexpr (in_place) *q = '\0';
        if (!converted || v > 255) {
            if constexpr (in_place) complain(p);
            if (d != nullptr) {
                d->part = stored;
                d->offset = int(p - text);
                refuse(d, converted ? refusal::part_above_255 : refusal::no_number, v, 255);
            }
            return -1;
        }
        out[stored++] = uint8_t(v);
        if (last) return stored;
        if (stored == out_size) {
            if (d != nullptr) {
                d->notes |= kestova::note_cut;
                d->count = stored;
            }
            return out_size;
        }
        p = q + 1;
    }
}

// The usual forms, six components of one or two hexadecimal digits each
// ("hh:hh:hh:hh:hh:hh", and as "%x" prints them), read in one go with the
// result of the steps above: the six bytes, the five colons cut.  For any
// other text nothing is written (and no byte after the first one that does
// not fit the form is read); it is left to read_colon_form.  Inline: out
// of line it leaves ll_addr_a2n:copy at 0.79 to 0.80 of the C library's
// time, at its target of 0.8, instead of 0.74.
template <bool in_place, class Text>
[[gnu::always_inline]] inline bool read_six_short(unsigned char *out, Text *text) noexcept {
    auto s = reinterpret_cast<const unsigned char *>(text);
    uint64_t bytes = 0;  // byte i in bits 8i to 8i + 7
    const unsigned char *colons[5];
    for (int i = 0; i < 6; ++i, ++s) {
        unsigned v = kestova::digit_value[s[0]];
        if (v >= 16) return false;
        if (const unsigned lo = kestova::digit_value[*++s]; lo < 16) {
            v = v << 4 | lo;
            ++s;
        }
        if (*s != (i < 5 ? ':' : '\0')) return false;
        if (i < 5) colons[i] = s;
        bytes |= uint64_t(v) << 8 * i;
    }
    for (int i = 0; i < 6; ++i) out[i] = uint8_t(bytes >> 8 * i);
    if constexpr (in_place)
        for (const unsigned char *colon : colons) *const_cast<unsigned char *>(colon) = '\0';
    return true;
}

// Any text but the usual forms: colon-separated components, or an IPv4
// endpoint.
template <bool in_place, class Text>
[[gnu::always_inline]] inline int other_address(unsigned char *out, int out_size, Text *text,
                                                kestova::diag *d) noexcept {
    if (std::strchr(text, '.') == nullptr) return read_colon_form<in_place>(out, out_size, text, d);
    net_prefix addr;
    if ((d != nullptr ? kestova::noted_addr(&addr, text, AF_INET, d)
                      : kestova::read_address(&addr, text, AF_INET)) != 0) {
        if constexpr (in_place) complain(text);
        return -1;
    }
    if (out_size < 4) return kestova::refuse(d, kestova::refusal::no_room, 4, out_size), -1;
    std::memcpy(out, addr.data, 4);
    return 4;
}

// Out of line, so that the usual forms are read without the frame that
// the other readings need (without it, ll_addr_a2n:copy takes 0.79 to
// 0.80 of the C library's time, at its target of 0.8, instead of 0.74).
[[gnu::noinline]] int other_address_plain(unsigned char *out, int out_size, char *text) noexcept {
    return other_address<true>(out, out_size, text, nullptr);
}

[[gnu::always_inline]] inline int link_address(unsigned char *out, int out_size, char *text,
                                               kestova::diag *d) noexcept {
    if (out_size >= 6 && read_six_short<true>(out, text)) return 6;
    return d != nullptr ? other_address<true>(out, out_size, text, d)
                        : other_address_plain(out, out_size, text);
}

}  // namespace

int kestova::noted_lladdr(unsigned char *out, int out_size, char *text, diag *d) noexcept {
    return link_address(out, out_size, text, d);
}

namespace {

// The most bytes a hardware address may have for the checked reader (the
// kernel's have 32 at most).
constexpr int longest_lladdr = 64;

// Every word but the usual six bytes: read into a buffer of its own, one
// byte longer than the room, so that an address too long for buf shows
// as one, and stored only when accepted.
[[gnu::noinline]] int checked_lladdr(unsigned char *buf, int buf_len, const char *word,
                                     int want_len, kestova_error *err) noexcept {
    using namespace kestova;
    if (buf_len < 1) return refused(err, refusal::bad_size, buf_len, 1);
    if (word == nullptr) return refused(err, refusal::empty);
    unsigned char bytes[longest_lladdr + 1];
    const int room = buf_len < longest_lladdr ? buf_len : longest_lladdr;
    diag d;
    const int n = other_address<false>(bytes, room + 1, word, &d);
    if (n < 0) {
        if (d.why == refusal::no_room) d.limit = room;
        if (err != nullptr) {
            err->code = error_code(d.why);
            err->offset = d.offset;
            describe_lladdr_refusal(d, word, err->text, sizeof err->text);
        }
        return -1;
    }
    if (n > room) {
        refuse(&d, refusal::no_room, n, room);
        d.offset = -1;
        return refused(err, d, word);
    }
    if (want_len > 0 && n != want_len) {
        refuse(&d, refusal::count_other, n, want_len);
        d.offset = -1;
        return refused(err, d, word);
    }
    std::memcpy(buf, bytes, size_t(n));
    accepted(err);
    return n;
}

}  // namespace

extern "C" {

int kestova_parse_lladdr(unsigned char *buf, int buf_len, const char *word, int want_len,
                         kestova_error *err) noexcept {
    // The usual six bytes, written only once the whole word is read.
    if (buf_len >= 6 && (want_len <= 0 || want_len == 6) && word != nullptr &&
        read_six_short<false>(buf, word)) {
        kestova::accepted(err);
        return 6;
    }
    return checked_lladdr(buf, buf_len, word, want_len, err);
}

int ll_addr_a2n(unsigned char *out, int out_size, char *text) noexcept {
    return link_address(out, out_size, text, nullptr);
}

const char *ll_addr_n2a(const unsigned char *addr, int addr_len, int type, char *buf, int buf_size) noexcept {
    const socklen_t room = socklen_t(buf_size < 0 ? 0 : buf_size);
    if (addr_len == 4 && (type == link_tunnel || type == link_sit || type == link_ipgre))
        return kestova::format_inet(AF_INET, addr, buf, room);
    if (addr_len == 16 && type == link_tunnel6) return kestova::format_inet(AF_INET6, addr, buf, room);
    if (addr_len <= 0 || buf_size <= 0) return buf;
    // Whole "xx" or ":xx" groups while they and the NUL fit, then as much of
    // the next group as fits, then the NUL.
    char *p = buf;
    char *const last = buf + (buf_size - 1);
    for (int i = 0; i < addr_len && p < last; ++i) {
        const char group[3] = {':', kestova::lower_hex[addr[i] >> 4], kestova::lower_hex[addr[i] & 15]};
        for (int k = i == 0 ? 1 : 0; k < 3 && p < last; ++k) *p++ = group[k];
    }
    *p = '\0';
    return buf;
}

}  // extern "C"
