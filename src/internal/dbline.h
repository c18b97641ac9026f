/* SPDX-License-Identifier: MIT */
/* Copyright the kestova developers */
// One line piece of a name database file, classified.
//
// The name database files (rt_protos, rt_scopes, rt_realms, rt_dsfield,
// rt_tables) are read in pieces of at most 511 bytes, as fgets reads them
// into a 512-byte buffer.  Each piece is either ignored (blank or comment),
// an entry (a number and a name) or malformed.  The rules are those of the
// C library's sscanf with the formats "0x%x %s\n", "0x%x %s #", "%d %s\n"
// and "%d %s #" tried in this order on a 32-bit target, where "%d" and "%x"
// saturate as strtol/strtoul do with a 32-bit long.
//
// This file pair depends on nothing but the shared number scanner and the
// C library, so that every reader of these files reads and classifies
// lines the same way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <sys/types.h>

namespace kestova::dbline {

// fgets buffer size of the readers: pieces hold at most 511 bytes.
inline constexpr int piece_buffer_size = 512;

enum class kind { ignored, entry, malformed };

struct line {
    kind what;
    // entry: the number as the target's sscanf stores it into an int
    // (hexadecimal values of 0x80000000 and above are negative).
    int32_t number;
    // entry: the name, a run of non-white-space bytes inside the piece (not
    // terminated there).
    const char *name;
    size_t name_len;
    // entry and malformed: the piece from its first byte that is neither a
    // space nor a tab, as a database reader reports it.
    const char *text;
};

// Reads the file open at fd (which the caller closes) from its start in
// the pieces that an fgets loop with a piece_buffer_size buffer reads,
// straight from large reads, each terminated in place.  The reads are at
// an offset of the reader's own (pread), so a descriptor shared with
// another process, as after a fork, cannot move under it.
class [[gnu::visibility("hidden")]] piece_reader {
public:
    explicit piece_reader(int fd) noexcept : fd_(fd) {}

    // The next piece, or null at the end of the file or on a read error
    // (which, as with fgets, drops a piece not complete yet).
    char *next() noexcept;
    // The same, with *out set to classify's line of the piece: the usual
    // entry lines are cut and classified in one pass.
    char *next(line *out) noexcept {
        if (char *piece = next_entry(out)) return piece;
        return next_classified(out);
    }
    // The length of the piece next() returned last (it may hold NUL bytes).
    size_t length() const noexcept { return length_; }
    // The errno of a failed read that ended the pieces, else 0.
    int error() const noexcept { return error_; }

private:
    // Moves the unread rest to the front and reads more behind it.
    bool fill() noexcept;
    // The usual entry line, or null (nothing taken) for next and classify.
    char *next_entry(line *out) noexcept;
    char *next_classified(line *out) noexcept;
    // Puts back the byte the last piece's terminator took; ends the next
    // piece len bytes on.
    void uncut() noexcept;
    void cut(size_t len) noexcept;

    static constexpr size_t capacity = 16 * 1024;
    int fd_;
    int error_ = 0;
    off_t offset_ = 0;
    size_t start_ = 0, end_ = 0, length_ = 0;
    bool eof_ = false, cut_ = false;
    char saved_ = '\0';
    // The bytes read, then the NUL kept behind them (also the terminator
    // of a last piece), and room for a word read at any byte up to it.
    static constexpr size_t padding = 8;
    char buf_[capacity + padding] = {};
};

// Classifies the NUL-terminated piece.  Leading spaces and tabs are
// skipped; a piece that then starts with '#', '\n' or ends is ignored.
[[gnu::visibility("hidden")]] line classify(const char *piece) noexcept;

}  // namespace kestova::dbline
