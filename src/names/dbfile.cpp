// SPDX-License-Identifier: MIT
// Copyright the kestova developers
// Reading the name database files, shared by the indexed tables and the
// routing table names.
#include "internal/dbline.h"
#include "names/internal.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>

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
                             {o.taken ? line_event::entry : line_event::out_of_range, path, line,
                              piece, l.number, l.name, l.name_len, o.stored, o.previous, nullptr,
                              nullptr});
            } else if (l.what == dbline::kind::malformed) {
                malformed_at = line;
                if (listener == nullptr) {
                    fprintf(stderr, "Database %s is corrupted at %s\n", path, l.text);
                    break;
                }
                listener(listener_context, {line_event::malformed, path, line, piece, 0, nullptr,
                                            0, nullptr, nullptr, l.text, nullptr});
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

namespace {

// dir/name into path, or false when it does not fit.
bool join(char (&path)[4096], const char *dir, const char *name, const char *more = "") noexcept {
    const int n = snprintf(path, sizeof path, "%s/%s%s", dir, name, more);
    return n > 0 && size_t(n) < sizeof path;
}

// One file: opened (a passing failure leaves the table unloaded: false),
// read, closed, and told to the listener.
bool read_file(held_lock &lock, const char *path, const regular_file &file, entry_handler on_entry,
               void *context, line_listener listener, void *listener_context,
               load_result *r) noexcept {
    if (file.failed_for_now()) {
        *r = {file_outcome::unopenable, file.error, 0, 0, 0};
        return false;
    }
    *r = read_name_database(file, path, on_entry, context, listener, listener_context);
    lock.close();
    if (listener != nullptr)
        listener(listener_context, {line_event::file_read, path, 0, 0, 0, nullptr, 0, nullptr,
                                    nullptr, nullptr, r});
    return true;
}

// The drop-ins of a table: the names in its NAME.d/ of each directory
// ending in ".conf" and not beginning with ".", in strcmp order, a name of
// both directories only once (the first directory's).
struct dropin {
    char *name;
    int dir;  // 0: the configuration directory, 1: the vendor directory
};
struct dropins {
    dropin *items = nullptr;
    size_t count = 0, room = 0;
    int error = 0;  // a passing failure: listing again may do
};

void list_dropins(dropins &l, const char *dir, int which, const char *file) noexcept {
    char path[4096];
    if (*dir == '\0' || !join(path, dir, file, ".d")) return;
    DIR *d = opendir(path);
    if (d == nullptr) {
        if (passing_error(errno)) l.error = errno;
        return;
    }
    while (const dirent *e = readdir(d)) {
        const size_t len = strlen(e->d_name);
        if (e->d_name[0] == '.' || len < 5 || strcmp(e->d_name + len - 5, ".conf") != 0) continue;
        if (l.count == l.room) {
            const size_t room = l.room == 0 ? 16 : 2 * l.room;
            void *grown = realloc(l.items, room * sizeof(dropin));
            if (grown == nullptr) {
                l.error = ENOMEM;
                break;
            }
            l.items = static_cast<dropin *>(grown);
            l.room = room;
        }
        char *name = strdup(e->d_name);
        if (name == nullptr) {
            l.error = ENOMEM;
            break;
        }
        l.items[l.count++] = {name, which};
    }
    closedir(d);
}

}  // namespace

load_result read_table_files(const database &db, held_lock &lock, const char *path,
                             entry_handler on_entry, void *context, line_listener listener,
                             void *listener_context) noexcept {
    load_result r{file_outcome::missing, 0, 0, 0, 0};
    if (path != nullptr) {
        read_file(lock, path, lock.open(path), on_entry, context, listener, listener_context, &r);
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
    if (!read_file(lock, main, file, on_entry, context, listener, listener_context, &r)) return r;
    dropins l;
    list_dropins(l, dirs.conf, 0, db.file);
    list_dropins(l, dirs.vendor, 1, db.file);
    if (l.count > 1) qsort(l.items, l.count, sizeof(dropin), [](const void *a, const void *b) {
        const auto &x = *static_cast<const dropin *>(a), &y = *static_cast<const dropin *>(b);
        const int c = strcmp(x.name, y.name);
        return c != 0 ? c : x.dir - y.dir;
    });
    if (l.error != 0) r = {file_outcome::unopenable, l.error, 0, 0, 0};
    for (size_t i = 0; i < l.count && l.error == 0 && !lock.abandoned(); ++i) {
        char dir[4096], at[4096];
        if ((i > 0 && strcmp(l.items[i].name, l.items[i - 1].name) == 0) ||
            !join(dir, l.items[i].dir == 0 ? dirs.conf : dirs.vendor, db.file, ".d") ||
            !join(at, dir, l.items[i].name))
            continue;
        load_result one;
        if (!read_file(lock, at, lock.open(at), on_entry, context, listener, listener_context, &one)) {
            r = one;
            break;
        }
        r.entries += one.entries;
    }
    for (size_t i = 0; i < l.count; ++i) free(l.items[i].name);
    free(l.items);
    return r;
}

}  // namespace kestova::names
