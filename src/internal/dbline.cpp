// SPDX-License-Identifier: MIT
// Copyright the kestova developers
#include "internal/dbline.h"

#include "internal/bytesearch.h"
#include "internal/scan.h"

#include <array>
#include <bit>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace kestova::dbline {

namespace {

using kestova::is_c_space;

const char *skip_space(const char *s) noexcept {
    while (is_c_space(static_cast<unsigned char>(*s))) ++s;
    return s;
}

// "%x": white space, an optional sign, an optional "0x"/"0X" of its own and
// hexadecimal digits, converted as strtoul does with a 32-bit long.  The
// scanner takes "0x" as a prefix only when a digit follows; sscanf takes it
// in any case, so after a lone "0" it also consumes the "x".
const char *scan_hex(const char *s, int32_t *value) noexcept {
    s = skip_space(s);
    const char *end;
    uint32_t v = kestova::scan_u32(s, &end, 16);
    if (end == s) return nullptr;
    const char *digits = s + (*s == '+' || *s == '-');
    if (end == digits + 1 && *digits == '0' && (*end == 'x' || *end == 'X')) ++end;
    *value = int32_t(v);
    return end;
}

// "%d": white space, an optional sign and decimal digits, converted as
// strtol does with a 32-bit long (saturating).
const char *scan_dec(const char *s, int32_t *value) noexcept {
    s = skip_space(s);
    const char *end;
    int32_t v = kestova::scan_s32(s, &end, 10);
    if (end == s) return nullptr;
    *value = v;
    return end;
}

// The bytes that end a word: the terminator and white space.
constexpr std::array<bool, 256> make_word_end() noexcept {
    std::array<bool, 256> t{};
    for (int c = 0; c < 256; ++c)
        t[size_t(c)] = c == '\0' || is_c_space(static_cast<unsigned char>(c));
    return t;
}
constexpr std::array<bool, 256> word_end = make_word_end();

// " %s": white space, then a non-empty word.
bool scan_word(const char *s, line *out) noexcept {
    s = skip_space(s);
    if (*s == '\0') return false;
    const char *e = s;
    while (!word_end[static_cast<unsigned char>(*e)]) ++e;
    out->name = s;
    out->name_len = size_t(e - s);
    return true;
}

constexpr size_t most = dbline::piece_buffer_size - 1;

// The blanks between a number and its name: white space but a newline,
// which ends the piece (and so, in the piece, every name).
constexpr std::array<bool, 256> make_inner_space() noexcept {
    std::array<bool, 256> t{};
    for (int c = 0; c < 256; ++c) t[size_t(c)] = c != '\n' && is_c_space(static_cast<unsigned char>(c));
    return t;
}
constexpr std::array<bool, 256> inner_space = make_inner_space();

}  // namespace

void piece_reader::uncut() noexcept {
    if (cut_) {
        buf_[start_] = saved_;
        cut_ = false;
    }
}

void piece_reader::cut(size_t len) noexcept {
    start_ += len;
    length_ = len;
    saved_ = buf_[start_];
    buf_[start_] = '\0';
    cut_ = true;
}

// The usual entry line: a decimal number, blanks, a name and the rest of
// the line, all inside what was read, taken in one pass that finds the
// piece's end as it goes.  Each step reads what classify reads in the
// piece: nothing here goes past the piece's newline, and the NUL behind
// the bytes read ends every scan there.  Anything else (a sign, "0x", a
// number without a name, a line not read to its end or longer than a
// piece) is left to next and classify.
char *piece_reader::next_entry(line *out) noexcept {
    uncut();
    char *const piece = buf_ + start_;
    const size_t avail = end_ - start_;
    const char *const limit = piece + (avail < most ? avail : most);  // the newline lies before
    const char *p = piece;
    while (*p == ' ' || *p == '\t') ++p;
    if (unsigned(*p) - '0' >= 10 || (p[0] == '0' && p[1] == 'x')) return nullptr;
    const char *after;
    const int32_t number = kestova::scan_s32(p, &after, 10);
    while (inner_space[static_cast<unsigned char>(*after)]) ++after;
    if (*after == '\n' || *after == '\0') return nullptr;
    // Eight bytes at a time (the buffer has room behind the NUL): the
    // first byte below '!' is looked at alone; most are the blank or the
    // newline after the name.
    const char *name_end = after;
    for (;;) {
        const uint64_t low = kestova::below_bytes(kestova::load_first_low(name_end), '!');
        if (low == 0) {
            name_end += 8;
            continue;
        }
        name_end += std::countr_zero(low) / 8;
        if (word_end[static_cast<unsigned char>(*name_end)]) break;
        ++name_end;
    }
    if (name_end >= limit) return nullptr;
    const char *nl = *name_end == '\n' ? name_end
                                         : kestova::find_first_of<'\n'>(
                                               piece + (name_end - piece), size_t(limit - name_end));
    if (nl == limit) return nullptr;
    *out = {kind::entry, number, after, size_t(name_end - after), p};
    cut(size_t(nl - piece) + 1);
    return piece;
}

char *piece_reader::next_classified(line *out) noexcept {
    char *piece = next();
    if (piece != nullptr) *out = classify(piece);
    return piece;
}

char *piece_reader::next() noexcept {
    uncut();
    for (;;) {
        char *p = buf_ + start_;
        size_t avail = end_ - start_;
        size_t look = avail < most ? avail : most;
        // Lines are short: the inline search beats a call to memchr.
        char *nl = kestova::find_first_of<'\n'>(p, look);
        if (nl == p + look) nl = nullptr;
        if (nl == nullptr && avail < most && !eof_) {
            if (!fill()) return nullptr;
            continue;
        }
        size_t len = nl != nullptr ? size_t(nl - p) + 1 : look;
        if (len == 0) return nullptr;
        cut(len);
        return p;
    }
}

bool piece_reader::fill() noexcept {
    size_t avail = end_ - start_;
    memmove(buf_, buf_ + start_, avail);
    start_ = 0;
    end_ = avail;
    ssize_t n;
    do n = pread(fd_, buf_ + end_, capacity - end_, offset_);
    while (n < 0 && errno == EINTR);
    if (n < 0) {
        error_ = errno;
        return false;
    }
    eof_ = n == 0;
    end_ += size_t(n);
    offset_ += n;
    buf_[end_] = '\0';
    return true;
}

line classify(const char *piece) noexcept {
    const char *p = piece;
    while (*p == ' ' || *p == '\t') ++p;
    line r{kind::ignored, 0, nullptr, 0, p};
    if (*p == '#' || *p == '\n' || *p == '\0') return r;

    // What follows the name is never looked at: a format ending in "#"
    // assigns exactly what the same format ending in "\n" assigns, so the
    // four formats come down to two.
    const char *after;
    if (p[0] == '0' && p[1] == 'x' && (after = scan_hex(p + 2, &r.number)) != nullptr &&
        scan_word(after, &r)) {
        r.what = kind::entry;
        return r;
    }
    if ((after = scan_dec(p, &r.number)) != nullptr && scan_word(after, &r)) {
        r.what = kind::entry;
        return r;
    }
    r.what = kind::malformed;
    r.number = 0;
    return r;
}

}  // namespace kestova::dbline
