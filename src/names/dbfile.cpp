// SPDX-License-Identifier: MIT
// Copyright the kestova developers
// Reading the name database files, shared by the indexed tables and the
// routing table names.
#include "internal/dbline.h"
#include "names/internal.h"

#include <cerrno>
#include <cstdio>

namespace kestova::names {

load_result read_name_database(const regular_file &file, const char *path,
                               entry_handler on_entry, void *context, line_listener listener,
                               void *listener_context) noexcept {
    load_result r{file_outcome::missing, 0, 0, 0, 0};
    if (file.fd < 0) {
        r.error = file.error;
        r.outcome = file.not_regular                              ? file_outcome::not_regular
                    : file.error == ENOENT || file.error == ENOTDIR ? file_outcome::missing
                                                                  : file_outcome::unopenable;
        return r;
    }
    dbline::piece_reader pieces(file.fd);
    int line = 1, piece = 0;  // of the piece at hand
    int malformed_at = 0;
    dbline::line l;
    bool stop = false;
    // After the malformed line the pieces are only counted.
    while (char *text = malformed_at == 0 ? pieces.next(&l) : pieces.next()) {
        const size_t len = pieces.length();
        if (malformed_at == 0) {
            if (l.what == dbline::kind::entry) {
                const entry_outcome o = on_entry(context, l.number, l.name, l.name_len);
                r.entries += o.taken;
                stop = o.stop;
                if (listener != nullptr)
                    listener(listener_context,
                             {o.taken ? line_event::entry : line_event::out_of_range, line, piece,
                              l.number, l.name, l.name_len, o.stored, o.previous, nullptr});
            } else if (l.what == dbline::kind::malformed) {
                malformed_at = line;
                if (listener == nullptr) {
                    fprintf(stderr, "Database %s is corrupted at %s\n", path, l.text);
                    break;
                }
                listener(listener_context, {line_event::malformed, line, piece, 0, nullptr, 0,
                                            nullptr, nullptr, l.text});
            }
        }
        // A piece ends its line at a newline, and at the end of the file,
        // where a piece is shorter than the most a piece holds.
        if (len < size_t(dbline::piece_buffer_size - 1) || text[len - 1] == '\n') {
            ++line;
            piece = 0;
        } else {
            ++piece;
        }
        if (stop) break;
    }
    const int lines = line - 1 + (piece > 0);
    r.lines = malformed_at != 0 ? malformed_at : lines;
    if (malformed_at != 0 && listener != nullptr) r.unread_lines = lines - malformed_at;
    r.outcome = pieces.error() != 0 ? file_outcome::read_error : file_outcome::read;
    r.error = pieces.error();
    return r;
}

}  // namespace kestova::names
