/* SPDX-License-Identifier: MIT */
/* Copyright the kestova developers */
// Shared pieces of the fuzz targets: the input as an exactly sized heap
// text, exactly sized output buffers, and a check that stops the run.
//
// Every buffer handed to the library is a heap block of exactly the size
// the call is told, so that AddressSanitizer sees a one-byte overrun.
#pragma once

#include <cctype>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sanitizer/common_interface_defs.h>

// A failed check is a finding: libFuzzer records the input and stops.  The
// line goes through the sanitizers' report channel as well, which stays
// open when fuzz-run closes the target's standard error.
#define FUZZ_CHECK(cond)                                                                  \
    do {                                                                                  \
        if (!(cond)) {                                                                    \
            __sanitizer_report_error_summary(__FILE__ ":" FUZZ_LINE_ ": check failed: " #cond); \
            abort();                                                                      \
        }                                                                                 \
    } while (0)
#define FUZZ_STR_(x) #x
#define FUZZ_XSTR_(x) FUZZ_STR_(x)
#define FUZZ_LINE_ FUZZ_XSTR_(__LINE__)

namespace kestova_fuzz {

// A heap block of exactly n bytes (malloc(0) for 0, which ASan treats as
// a block with no byte in it).
class heap_block {
public:
    explicit heap_block(size_t n) : size_(n), data_(static_cast<char *>(malloc(n))) {
        if (data_ == nullptr && n != 0) abort();
    }
    heap_block(const heap_block &) = delete;
    heap_block &operator=(const heap_block &) = delete;
    ~heap_block() { free(data_); }

    char *data() { return data_; }
    unsigned char *bytes() { return reinterpret_cast<unsigned char *>(data_); }
    size_t size() const { return size_; }

private:
    size_t size_;
    char *data_;
};

// The input as a writable text: its bytes and a terminating NUL, the NUL
// being the last byte of the block.  The text ends at the first NUL of the
// input when it holds one.
class heap_text : public heap_block {
public:
    heap_text(const uint8_t *data, size_t n) : heap_block(n + 1) {
        memcpy(this->data(), data, n);
        this->data()[n] = '\0';
    }
    heap_text(const char *text) : heap_text(reinterpret_cast<const uint8_t *>(text), strlen(text)) {}
};

// What buffers are filled with before a call, to see which bytes it wrote.
constexpr unsigned char untouched = 0xa5;

// The value of a hexadecimal digit of either case, or -1.
inline int hex_digit(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The host's strtoul (64-bit long) turned into what a C library with a
// 32-bit unsigned long returns: the same syntax and end, a magnitude above
// 4294967295 saturated whatever the sign, "-" negating modulo 2^32.  base
// must be 0 or 2..36.
inline uint32_t strtoul32(const char *text, const char **end, int base) {
    char *stop;
    errno = 0;
    unsigned long h = strtoul(text, &stop, base);
    bool range = errno == ERANGE;
    *end = stop;
    const char *s = text;
    while (isspace(static_cast<unsigned char>(*s))) ++s;
    bool neg = *s == '-';
    unsigned long magnitude = neg ? 0 - h : h;
    if (range || magnitude > UINT32_MAX) return UINT32_MAX;
    return neg ? uint32_t(0u - uint32_t(magnitude)) : uint32_t(magnitude);
}

}  // namespace kestova_fuzz
