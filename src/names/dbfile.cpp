// Reading the name database files, shared by the indexed tables and the
// routing table names.
#include "internal/dbline.h"
#include "names/internal.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace kestova::names {

void read_name_database(const char *path, entry_handler on_entry, void *context) noexcept {
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    dbline::piece_reader pieces(fd);
    while (char *piece = pieces.next()) {
        dbline::line l = dbline::classify(piece);
        if (l.what == dbline::kind::ignored) continue;
        if (l.what == dbline::kind::malformed) {
            fprintf(stderr, "Database %s is corrupted at %s\n", path, l.text);
            break;
        }
        on_entry(context, l.number, l.name, l.name_len);
    }
    close(fd);
}

namespace {

struct table_target {
    const char **table;
    int size;
};

void set_table_entry(void *context, int32_t number, const char *name, size_t len) noexcept {
    auto *t = static_cast<table_target *>(context);
    if (number < 0 || number >= t->size) return;
    char *copy = static_cast<char *>(malloc(len + 1));
    if (copy != nullptr) {
        memcpy(copy, name, len);
        copy[len] = '\0';
    }
    // Without memory the entry becomes absent; the name it had is kept
    // alive all the same, since callers may still hold it.
    t->table[number] = copy;
}

}  // namespace

void load_name_table(const char *path, const char **table, int size) noexcept {
    table_target t{table, size};
    read_name_database(path, set_table_entry, &t);
}

}  // namespace kestova::names
