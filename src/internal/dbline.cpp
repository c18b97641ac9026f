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

}  // namespace

char *piece_reader::next() noexcept {
    if (cut_) {
        buf_[start_] = saved_;
        cut_ = false;
    }
    constexpr size_t most = dbline::piece_buffer_size - 1;
    for (;;) {
        char *p = buf_ + start_;
        size_t avail = end_ - start_;
        size_t look = avail < most ? avail : most;
        // Lines are short: the inline search beats a call to memchr.  Its
        // first byte was just written back (above): a wide load over it
        // would wait for that store, so the search begins behind it.
        char *nl = nullptr;
        if (look > 0) {
            nl = *p == '\n' ? p : kestova::find_first_of<'\n'>(p + 1, look - 1);
            if (nl == p + look) nl = nullptr;
        }
        if (nl == nullptr && avail < most && !eof_) {
            if (!fill()) return nullptr;
            continue;
        }
        size_t len = nl != nullptr ? size_t(nl - p) + 1 : look;
        if (len == 0) return nullptr;
        start_ += len;
        length_ = len;
        saved_ = buf_[start_];
        buf_[start_] = '\0';
        cut_ = true;
        return p;
    }
}

bool piece_reader::fill() noexcept {
    size_t avail = end_ - start_;
    memmove(buf_, buf_ + start_, avail);
    start_ = 0;
    end_ = avail;
    ssize_t n;
    do n = read(fd_, buf_ + end_, capacity - end_);
    while (n < 0 && errno == EINTR);
    if (n < 0) {
        error_ = errno;
        return false;
    }
    eof_ = n == 0;
    end_ += size_t(n);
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
