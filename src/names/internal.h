// Internals shared by the name database sources.
#pragma once

#include "internal/text.h"

#include <cstddef>
#include <cstdint>

// KESTOVA_CONFDIR, the directory of the name database files, is a build
// setting defined for the sources that name those files.

namespace kestova::names {

// Called for each entry line of a name database file, in file order, with
// the line's number and its name (not terminated).
using entry_handler = void (*)(void *context, int32_t number, const char *name, size_t name_len);

// Reads the name database file at path: pieces of at most 511 bytes,
// comments and blank lines skipped, every entry line handed to on_entry.
// A file that cannot be opened is silently no file.  At the first
// malformed line, "Database PATH is corrupted at LINE\n" goes to standard
// error and reading ends there.
[[gnu::visibility("hidden")]] void read_name_database(const char *path, entry_handler on_entry,
                                                      void *context) noexcept;

// Reads path into table[0..size-1]: each entry line numbered 0..size-1
// replaces its entry with a heap copy of its name (an absent entry when no
// memory is left); other numbers are ignored.
[[gnu::visibility("hidden")]] void load_name_table(const char *path, const char **table,
                                                   int size) noexcept;

// The buffer writers, shared with the rest of the library.
using kestova::put_decimal;
using kestova::put_format;

}  // namespace kestova::names
