// SPDX-License-Identifier: MIT
// Copyright the kestova developers
// hexstring_a2n against a small model of the colon-separated form, and
// hexstring_n2a with every buffer size, read back by hexstring_a2n.
#include <kestova.h>

#include "fuzz_support.h"

#include <initializer_list>

namespace {

using kestova_fuzz::heap_block;
using kestova_fuzz::untouched;
using kestova_fuzz::hex_digit;

// What the text gives in out_len bytes: ok, and the bytes written (the
// stored components, then zeros on success).
bool model(const char *text, int out_len, unsigned char *want, int *written) {
    int stored = 0;
    const unsigned char *s = reinterpret_cast<const unsigned char *>(text);
    for (;;) {
        unsigned value = 0;
        for (; *s != '\0' && *s != ':'; ++s) {
            int d = hex_digit(*s);
            if (d < 0) {
                *written = stored;
                return false;
            }
            value = value * 16 + unsigned(d);
            if (value > 255) {
                *written = stored;
                return false;
            }
        }
        if (stored < out_len) want[stored++] = static_cast<unsigned char>(value);
        if (*s == '\0') break;
        ++s;
    }
    for (int i = stored; i < out_len; ++i) want[i] = 0;
    *written = out_len > 0 ? out_len : 0;
    return true;
}

void text_to_bytes(const char *text, int out_len) {
    size_t n = out_len > 0 ? size_t(out_len) : 0;
    heap_block out(n), want(n > 0 ? n : 1);
    memset(out.data(), untouched, n);
    int written;
    bool ok = model(text, out_len, want.bytes(), &written);
    uint8_t *ret = hexstring_a2n(text, out.bytes(), out_len);
    FUZZ_CHECK(ret == (ok ? out.bytes() : nullptr));
    FUZZ_CHECK(memcmp(out.data(), want.data(), size_t(written)) == 0);
    for (size_t i = size_t(written); i < n; ++i) FUZZ_CHECK(out.bytes()[i] == untouched);
}

// The whole text of n bytes: "%02x" pairs joined by ':'.
void full_text(const unsigned char *bytes, size_t n, char *text) {
    static const char digits[] = "0123456789abcdef";
    for (size_t i = 0; i < n; ++i) {
        text[3 * i] = digits[bytes[i] >> 4];
        text[3 * i + 1] = digits[bytes[i] & 15];
        text[3 * i + 2] = i + 1 < n ? ':' : '\0';
    }
}

void bytes_to_text(const uint8_t *data, size_t n) {
    heap_block in(n);
    memcpy(in.data(), data, n);
    heap_block whole(3 * n);
    full_text(in.bytes(), n, whole.data());

    for (size_t size = 0; size <= 3 * n + 1; ++size) {
        heap_block out(size);
        memset(out.data(), untouched, size);
        char *ret = hexstring_n2a(in.bytes(), int(n), out.data(), int(size));
        FUZZ_CHECK(ret == out.data());
        size_t pairs = size / 3 < n ? size / 3 : n;
        if (pairs == 0) {
            // No pair fits: nothing, or at most an empty text.
            for (size_t i = 0; i < size; ++i)
                FUZZ_CHECK(out.bytes()[i] == untouched || (i == 0 && out.data()[0] == '\0'));
            continue;
        }
        size_t len = 3 * pairs - 1;
        FUZZ_CHECK(memcmp(out.data(), whole.data(), len) == 0);
        // Ends there, or (when a byte is left over and there is room)
        // with one more colon before the NUL.
        FUZZ_CHECK(out.data()[len] == '\0' ||
                   (pairs < n && len + 1 < size && out.data()[len] == ':' && out.data()[len + 1] == '\0'));
    }

    // No byte to convert: the buffer gets nothing, or an empty text.
    for (int none : {0, -1}) {
        heap_block out(3);
        memset(out.data(), untouched, 3);
        FUZZ_CHECK(hexstring_n2a(in.bytes(), none, out.data(), 3) == out.data());
        FUZZ_CHECK(out.bytes()[0] == untouched || out.data()[0] == '\0');
        FUZZ_CHECK(out.bytes()[1] == untouched && out.bytes()[2] == untouched);
    }

    // Read back, into exactly n bytes.
    heap_block back(n);
    FUZZ_CHECK(hexstring_a2n(whole.data(), back.bytes(), int(n)) == back.bytes());
    FUZZ_CHECK(memcmp(back.data(), in.data(), n) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    kestova_fuzz::heap_text text(data, size);
    static const int lengths[] = {-1, 0, 1, 2, 3, 4, 6, 8, 16, 33};
    for (int len : lengths) text_to_bytes(text.data(), len);
    if (size > 0) bytes_to_text(data, size < 16 ? size : 16);
    return 0;
}
