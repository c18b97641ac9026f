// SPDX-License-Identifier: MIT
// Copyright the kestova developers
// Reading the name database files of every table.
#include "internal/dbline.h"
#include "names/internal.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>

namespace kestova::names {

namespace {

// One file opened (or not) from path: read, closed and told to the
// listener; false when its open failed for a passing reason.  Pieces of
// at most 511 bytes; after the malformed line they are only counted.
bool read_file(held_lock &lock, const char *path, const regular_file &file, const line_sink &to,
               load_result *r) noexcept {
    *r = {file_outcome::missing, file.error, 0, 0, 0};
    if (file.failed_for_now()) {
        r->outcome = file_outcome::unopenable;
        return false;
    }
    if (file.fd < 0) {
        r->outcome = file.not_regular                              ? file_outcome::not_regular
                     : file.error == ENOENT || file.error == ENOTDIR ? file_outcome::missing
                                                                   : file_outcome::unopenable;
    } else {
        if (to.on_open != nullptr) to.on_open(to.context, file.size);
        dbline::piece_reader pieces(file.fd);
        int line = 1, piece = 0;  // of the piece at hand
        int malformed_at = 0;
        dbline::line l;
        bool stop = false;
        while (char *text = malformed_at == 0 ? pieces.next(&l) : pieces.next()) {
            const size_t len = pieces.length();
            if (malformed_at == 0) {
                if (l.what == dbline::kind::entry) {
                    const entry_outcome o = to.on_entry(to.context, l.number, l.name, l.name_len);
                    r->entries += o.taken;
                    stop = o.stop;
                    if (to.listener != nullptr)
                        to.listener(to.listener_context,
                                    {o.taken ? line_event::entry : line_event::out_of_range, path,
                                     line, piece, l.number, l.name, l.name_len, o.stored,
                                     o.previous, nullptr, nullptr});
                } else if (l.what == dbline::kind::malformed) {
                    malformed_at = line;
                    if (to.listener == nullptr) {
                        fprintf(stderr, "Database %s is corrupted at %s\n", path, l.text);
                        break;
                    }
                    to.listener(to.listener_context, {line_event::malformed, path, line, piece, 0,
                                                      nullptr, 0, nullptr, nullptr, l.text,
                                                      nullptr});
                }
            }
            // A piece ends its line at a newline, and at the end of the
            // file, where a piece is shorter than the most a piece holds.
            if (len < size_t(dbline::piece_buffer_size - 1) || text[len - 1] == '\n') {
                ++line;
                piece = 0;
            } else {
                ++piece;
            }
            if (stop) break;
        }
        const int lines = line - 1 + (piece > 0);
        r->lines = malformed_at != 0 ? malformed_at : lines;
        if (malformed_at != 0 && to.listener != nullptr) r->unread_lines = lines - malformed_at;
        r->error = pieces.error();
        r->outcome = r->error != 0 ? file_outcome::read_error : file_outcome::read;
    }
    lock.close();
    if (to.listener != nullptr)
        to.listener(to.listener_context, {line_event::file_read, path, 0, 0, 0, nullptr, 0,
                                          nullptr, nullptr, nullptr, r});
    return true;
}

// dir/name (and more) into path, or false when it does not fit.
bool join(char (&path)[4096], const char *dir, const char *name, const char *more = "",
          const char *last = "") noexcept {
    const int n = snprintf(path, sizeof path, "%s/%s%s%s", dir, name, more, last);
    return n > 0 && size_t(n) < sizeof path;
}

// The drop-ins of dir's NAME.d/: the names ending in ".conf" and not
// beginning with ".", in strcmp order; -1 after a passing failure (its
// errno in *error: listing again may do).
int list_dropins(const char *dir, const char *file, dirent ***list, int *error) noexcept {
    char path[4096];
    *list = nullptr;
    if (*dir == '\0' || !join(path, dir, file, ".d")) return 0;
    const int n = scandir(
        path, list,
        [](const dirent *e) {
            const size_t len = strlen(e->d_name);
            return int(e->d_name[0] != '.' && len >= 5 && strcmp(e->d_name + len - 5, ".conf") == 0);
        },
        [](const dirent **a, const dirent **b) { return strcmp((*a)->d_name, (*b)->d_name); });
    if (n < 0 && passing_error(errno)) *error = errno;
    return n >= 0 || *error != 0 ? n : 0;
}

}  // namespace

load_result read_table_files(const database &db, held_lock &lock, const char *path,
                             const line_sink &to) noexcept {
    load_result r;
    if (path != nullptr) {
        read_file(lock, path, lock.open(path), to, &r);
        return r;
    }
    const name_dirs dirs = fixed_dirs();
    char main[4096];
    regular_file file{-1, ENAMETOOLONG, false, 0};
    if (join(main, dirs.conf, db.file)) file = lock.open(main);
    // The vendor directory's file stands in for one that does not exist.
    if (file.fd < 0 && !file.not_regular && file.error == ENOENT && *dirs.vendor != '\0' &&
        join(main, dirs.vendor, db.file))
        file = lock.open(main);
    if (!read_file(lock, main, file, to, &r)) return r;
    // Both directories' drop-ins merged in name order, a name of both read
    // from the configuration directory alone.
    dirent **lists[2];
    int error = 0;
    const int counts[2] = {list_dropins(dirs.conf, db.file, &lists[0], &error),
                           list_dropins(dirs.vendor, db.file, &lists[1], &error)};
    if (error != 0) r = {file_outcome::unopenable, error, 0, 0, 0};
    for (int i = 0, j = 0; error == 0 && !lock.abandoned() && (i < counts[0] || j < counts[1]);) {
        const int c = i == counts[0]   ? 1
                      : j == counts[1] ? -1
                                       : strcmp(lists[0][i]->d_name, lists[1][j]->d_name);
        const char *name = c <= 0 ? lists[0][i++]->d_name : lists[1][j++]->d_name;
        if (c == 0) ++j;
        char at[4096];
        if (!join(at, c <= 0 ? dirs.conf : dirs.vendor, db.file, ".d/", name)) continue;
        load_result one;
        if (!read_file(lock, at, lock.open(at), to, &one)) {
            r = one;
            break;
        }
        r.entries += one.entries;
    }
    for (int d = 0; d < 2; ++d) {
        for (int i = 0; i < counts[d]; ++i) free(lists[d][i]);
        free(lists[d]);
    }
    return r;
}

}  // namespace kestova::names
