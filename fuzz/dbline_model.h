/* SPDX-License-Identifier: MIT */
/* Copyright the kestova developers */
// What the C library's sscanf makes of a name database line, for the fuzz
// targets of the line classifier and of the loaders.
//
// The host's sscanf, tried with the four formats, gives the structure:
// which format assigns both fields, where the number and the name lie.
// The number is then converted from the bytes sscanf took as a 32-bit long
// holds it (the host's sscanf keeps the low 32 bits of a 64-bit
// conversion instead).
#pragma once

#include "fuzz_support.h"

#include <climits>
#include <cstdio>
#include <cstdlib>

namespace kestova_fuzz {

// fgets buffer of the readers: pieces of at most 511 bytes.
constexpr size_t db_piece_size = 512;

enum class db_kind { ignored, entry, malformed };

struct db_line {
    db_kind what;
    int32_t number;
    const char *text;  // from the first byte that is neither space nor tab
    char name[db_piece_size];
};

inline int32_t strtol32(const char *text) {
    char *end;
    long v = strtol(text, &end, 10);
    return v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : int32_t(v);
}

inline void db_model(const char *piece, db_line *e) {
    const char *p = piece;
    while (*p == ' ' || *p == '\t') ++p;
    e->text = p;
    if (*p == '#' || *p == '\n' || *p == '\0') {
        e->what = db_kind::ignored;
        return;
    }
    struct format {
        const char *with_positions;
        bool hex;
    };
    // The forms ending in " #" accept no line that the ones ending in
    // "\n" refuse; they are tried all the same, as the readers do.
    static const format formats[] = {{"0x%n%x%n %s\n", true},
                                     {"0x%n%x%n %s #", true},
                                     {"%n%d%n %s\n", false},
                                     {"%n%d%n %s #", false}};
    for (const format &f : formats) {
        int from = -1, to = -1;
        int ignored;
        if (sscanf(p, f.with_positions, &from, &ignored, &to, e->name) != 2) continue;
        char number[db_piece_size];
        memcpy(number, p + from, size_t(to - from));
        number[to - from] = '\0';
        const char *end;
        e->number = f.hex ? int32_t(strtoul32(number, &end, 16)) : strtol32(number);
        e->what = db_kind::entry;
        return;
    }
    e->what = db_kind::malformed;
}

// The pieces fgets cuts from a file's bytes, with a 512-byte buffer: up to
// and including a newline, at most 511 bytes.  Calls on_piece with each,
// NUL-terminated (a NUL byte in the file ends the piece's text early, as
// it does for the readers); stops when on_piece returns false.
template <class F>
void db_pieces(const uint8_t *data, size_t size, F on_piece) {
    char piece[db_piece_size];
    for (size_t at = 0; at < size;) {
        size_t n = 0;
        while (at + n < size && n < db_piece_size - 1) {
            if (data[at + n++] == '\n') break;
        }
        memcpy(piece, data + at, n);
        piece[n] = '\0';
        at += n;
        if (!on_piece(piece)) return;
    }
}

}  // namespace kestova_fuzz
