// SPDX-License-Identifier: MIT
// Copyright the kestova developers
#include "prefix_set.h"

#include "readers.h"
#include "text.h"

#include "internal/bytes.h"

#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace kestova_tool {

// The bytes go into a zeroed 16-byte buffer and are folded in with the first byte highest, so
// zeros follow a short address: the two bytes 04 05 give high = 0x0405000000000000 and low = 0.
wide_address wide_of(const uint8_t *bytes, int byte_len) {
    uint8_t b[16] = {};
    std::memcpy(b, bytes, size_t(std::clamp(byte_len, 0, 16)));
    wide_address w;
    for (int i = 0; i < 8; ++i) w.high = w.high << 8 | b[i];
    for (int i = 8; i < 16; ++i) w.low = w.low << 8 | b[i];
    return w;
}

namespace {

const uint8_t *bytes_of(const net_prefix &p) { return reinterpret_cast<const uint8_t *>(p.data); }

uint32_t ipv4_of(const net_prefix &p) { return kestova::big_endian_word(bytes_of(p)); }

// The bits of a 64-bit half that lie past the first `bits` of it.
uint64_t past(int bits) {
    // Both ends are tested first because shifting a 64-bit value by 64 or by a negative count is
    // undefined. past(48) is 0xffff, past(64) is 0, and past(-16), which add() needs for the low
    // half of a /48, is all ones.
    return bits <= 0 ? ~uint64_t(0) : bits >= 64 ? 0 : ~uint64_t(0) >> bits;
}

}  // namespace

const prefix_set::family_ranges *prefix_set::ranges_of(int family) const {
    for (const auto &f : wide_)
        if (f.family == family) return &f;
    return nullptr;
}

prefix_set::family_ranges &prefix_set::ranges_for(int family) {
    for (auto &f : wide_)
        if (f.family == family) return f;
    // A family gets its entry with its first pattern. push_back may move the other entries, so a
    // returned reference must not be kept across calls.
    wide_.push_back({family, {}});
    return wide_.back();
}

void prefix_set::add(const net_prefix &p) {
    if (p.family == AF_UNSPEC) {
        // A record without a family counts when its length is 0; with another length it adds
        // nothing.
        every_family_ = every_family_ || p.bit_len == 0;
        return;
    }
    if (p.family == AF_INET) {
        const uint32_t host = p.bit_len >= 32 ? 0 : p.bit_len <= 0 ? ~uint32_t(0)
                                                                   : ~uint32_t(0) >> p.bit_len;
        const uint32_t a = ipv4_of(p);
        v4_.push_back({a & ~host, a | host});
        return;
    }
    wide_address a = wide_of(bytes_of(p), p.byte_len);
    // The host mask is split at bit 64: a /72 leaves high as it is and masks low with past(8),
    // while a /48 masks the last 16 bits of high and the whole of low.
    const uint64_t host_high = past(p.bit_len), host_low = past(p.bit_len - 64);
    ranges_for(p.family).ranges.push_back(
        {{a.high & ~host_high, a.low & ~host_low}, {a.high | host_high, a.low | host_low}});
}

// The ends are stored as given, so the caller must have checked that they share a family and stand
// in order, as pattern_reader::word does.
void prefix_set::add_range(const net_prefix &first, const net_prefix &last) {
    if (first.family == AF_INET) {
        v4_.push_back({ipv4_of(first), ipv4_of(last)});
        return;
    }
    ranges_for(first.family)
        .ranges.push_back({wide_of(bytes_of(first), first.byte_len),
                           wide_of(bytes_of(last), last.byte_len)});
}

namespace {

// Sorts the ranges by their first address and joins those that overlap or
// touch; next(x) is the address after x (false for the family's last).
template <class R, class Next>
void merge(std::vector<R> &ranges, Next next) {
    std::sort(ranges.begin(), ranges.end(),
              [](const R &a, const R &b) { return a.first < b.first; });
    size_t out = 0;
    for (size_t i = 0; i < ranges.size(); ++i) {
        if (out > 0) {
            R &prev = ranges[out - 1];
            auto after = prev.last;
            const bool ends_at_top = !next(after);
            if (ends_at_top || !(after < ranges[i].first)) {
                if (prev.last < ranges[i].last) prev.last = ranges[i].last;
                continue;
            }
        }
        ranges[out++] = ranges[i];
    }
    ranges.resize(out);
    ranges.shrink_to_fit();
}

}  // namespace

// The lookups test a single range, the last one beginning at or before the address. That is enough
// only when the ranges are sorted and disjoint, which they are after this call.
void prefix_set::finish() {
    merge(v4_, [](uint32_t &a) { return a++ != ~uint32_t(0); });
    for (auto &f : wide_)
        merge(f.ranges, [](wide_address &a) {
            if (a.high == ~uint64_t(0) && a.low == ~uint64_t(0)) return false;
            if (++a.low == 0) ++a.high;
            return true;
        });
}

bool prefix_set::contains_ipv4(uint32_t a) const {
    if (every_family_) return true;
    // The last range that begins at or before a.
    auto it = std::upper_bound(v4_.begin(), v4_.end(), a,
                               [](uint32_t x, const v4_range &r) { return x < r.first; });
    // begin() means that each range starts after a, or that there are none, so there is no earlier
    // range to look at.
    return it != v4_.begin() && a <= (it - 1)->last;
}

bool prefix_set::contains_ipv6(const uint8_t *bytes) const {
    if (every_family_) return true;
    const family_ranges *f = ranges_of(AF_INET6);
    if (f == nullptr) return false;
    const wide_address a = wide_of(bytes, 16);
    auto it = std::upper_bound(f->ranges.begin(), f->ranges.end(), a,
                               [](const wide_address &x, const wide_range &r) { return x < r.first; });
    return it != f->ranges.begin() && !((it - 1)->last < a);
}

// Only the address bytes are looked up; the record's bit_len plays no part.
bool prefix_set::contains(const net_prefix &a) const {
    if (every_family_) return true;
    if (a.family == AF_INET) return contains_ipv4(ipv4_of(a));
    if (a.family == AF_INET6) return contains_ipv6(bytes_of(a));
    const family_ranges *f = ranges_of(a.family);
    if (f == nullptr) return false;
    const wide_address w = wide_of(bytes_of(a), a.byte_len);
    auto it = std::upper_bound(f->ranges.begin(), f->ranges.end(), w,
                               [](const wide_address &x, const wide_range &r) { return x < r.first; });
    return it != f->ranges.begin() && !((it - 1)->last < w);
}

bool prefix_set::holds_family(int family) const {
    if (every_family_) return true;
    if (family == AF_INET) return !v4_.empty();
    return ranges_of(family) != nullptr;
}

// --- patterns -----------------------------------------------------------------

void pattern_reader::refuse(const std::string &word, const std::string &code,
                            const std::string &text, const std::string &where) {
    reading r;
    r.refuse(code, text);
    print_refusal(command_, word.c_str(), r, where);
    if (!failed_) first_error_ = error_object(code, text);
    failed_ = true;
    if (listed_) {
        json o = json::object();
        o.set("word", word).set("ok", false).set("error", error_object(code, text));
        if (!where.empty()) o.set("where", where);
        listed_->push(std::move(o));
    }
}

// With ranges on, a word holding a '-' is split at the first one and read as two addresses; any
// other word is read as a prefix. Each refusal returns before set_ is touched, so a refused word
// adds nothing.
void pattern_reader::word(std::string_view word, const std::string &where) {
    std::string text(word);  // get_prefix_1 writes into its text
    read_options o;
    o.family = family_;
    const size_t dash = ranges_ ? text.find('-') : std::string::npos;
    if (dash != std::string::npos) {
        std::string first = text.substr(0, dash), last = text.substr(dash + 1);
        net_prefix a, b;
        for (const auto &[part, rec] : {std::pair{&first, &a}, std::pair{&last, &b}}) {
            if (get_addr_1(rec, part->c_str(), family_) != 0 || rec->family == AF_UNSPEC) {
                // The end is read a second time to learn the reason. If this reading succeeds, the
                // end was a keyword without a family, which get_addr_1 accepts but a range cannot
                // use.
                reading r = read_word(*find_word_kind("addr"), part->c_str(), o);
                pass_on(r.diagnostic);
                return refuse(text, r.ok ? "range_keyword" : r.reason.code,
                              r.ok ? "a range runs between two addresses, not a keyword"
                                   : "the range's end " + quote(*part) + " is no address: " +
                                         r.reason.text,
                              where);
            }
        }
        if (a.family != b.family)
            return refuse(text, "range_family", "the range's ends are of two families", where);
        if (wide_of(bytes_of(b), b.byte_len) < wide_of(bytes_of(a), a.byte_len))
            return refuse(text, "range_order", "the range's last address comes before its first",
                          where);
        set_.add_range(a, b);
        if (listed_) {
            json o2 = json::object();
            o2.set("word", text).set("ok", true).set("first", first).set("last", last);
            listed_->push(std::move(o2));
        }
        return;
    }
    net_prefix p;
    if (get_prefix_1(&p, text.data(), family_) != 0) {
        // The failed reading may have left text changed, so the word is restored before it is read
        // again and quoted.
        text.assign(word);
        reading r = read_word(*find_word_kind("prefix"), text.c_str(), o);
        pass_on(r.diagnostic);
        return refuse(text, r.reason.code, r.reason.text, where);
    }
    text.assign(word);
    if (strict_ && p.family != AF_UNSPEC) {
        net_prefix net = p;
        bool host_bits = false;
        for (int i = 0; i < p.byte_len; ++i) {
            const int bits = p.bit_len - 8 * i;
            const uint8_t mask = bits >= 8 ? 0xff : bits <= 0 ? 0 : uint8_t(0xff << (8 - bits));
            auto *b = reinterpret_cast<uint8_t *>(net.data);
            host_bits = host_bits || (b[i] & ~mask) != 0;
            b[i] &= mask;
        }
        if (host_bits) {
            char buf[64];
            const char *n = rt_addr_n2a(net.family, net.byte_len, net.data, buf, sizeof buf);
            return refuse(text, "host_bits",
                          "bits are set past the length " + std::to_string(p.bit_len) +
                              " (-s): the prefix is " + (n ? n : "?") + "/" +
                              std::to_string(p.bit_len),
                          where);
        }
    }
    set_.add(p);
    if (listed_) {
        // The second reading serves the JSON object alone, so a run without a list reads a good
        // prefix once.
        reading r = read_word(*find_word_kind("prefix"), text.c_str(), o);
        json pj = json::object();
        pj.set("word", text).set("ok", true).merge(r.fields);
        listed_->push(std::move(pj));
    }
}

void pattern_reader::list(std::string_view text, const std::string &where) {
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    for (size_t at = 0;;) {
        const size_t comma = std::min(text.find(',', at), text.size());
        std::string_view piece = text.substr(at, comma - at);
        bool any = false;
        for (size_t i = 0; i < piece.size();) {
            while (i < piece.size() && blank(piece[i])) ++i;
            size_t j = i;
            while (j < piece.size() && !blank(piece[j])) ++j;
            if (j > i) {
                word(piece.substr(i, j - i), where);
                any = true;
            }
            i = j;
        }
        // Nothing between two commas, or before or after one.
        if (!any && (comma < text.size() || at > 0)) word("", where);
        if (comma == text.size()) break;
        at = comma + 1;
    }
}

bool pattern_reader::file(const char *path) {
    const bool from_stdin = std::strcmp(path, "-") == 0;
    FILE *f = from_stdin ? stdin : std::fopen(path, "re");
    if (f == nullptr) {
        input_error(command_, "cannot_open",
                    "cannot open " + quote(path) + ": " + std::strerror(errno), status_usage);
        failed_ = true;
        return false;
    }
    line_reader own(f, quote(path));
    line_reader &in = from_stdin ? stdin_lines() : own;
    const std::string name = from_stdin ? "standard input" : quote(path);
    std::string_view line;
    while (in.next(line)) {
        const std::string where = name + " line " + std::to_string(in.number());
        // The readers take C strings, which would end at the NUL and accept a shortened word. The
        // test comes before the comment is cut off, so a NUL inside a comment refuses the line
        // too.
        if (line.find('\0') != std::string_view::npos) {
            refuse(std::string(line), "nul_byte", nul_reason(line), where);
            continue;
        }
        std::string_view t = line.substr(0, std::min(line.find('#'), line.size()));
        t = trimmed(t);
        if (!t.empty()) list(t, where);
    }
    bool ok = true;
    // The patterns of the lines read before the error stay in the set; failed_ and the result tell
    // the caller.
    if (in.error()) {
        input_error(command_, "read_error", in.error_text(), status_io);
        failed_ = true;
        ok = false;
    }
    if (!from_stdin) std::fclose(f);
    return ok;
}

}  // namespace kestova_tool
