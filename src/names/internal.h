/* SPDX-License-Identifier: MIT */
/* Copyright the kestova developers */
// Internals shared by the name database sources.
#pragma once

#include "internal/regular_file.h"
#include "internal/text.h"
#include "names/loader.h"

#include <cstddef>
#include <cstdint>
#include <sys/types.h>

// KESTOVA_CONFDIR, the directory of the name database files, is a build
// setting defined for the sources that name those files.

namespace kestova::names {

// What a table did with one entry line: taken (the number is one the table
// holds), the table's copy of the name (null without memory), when the
// handler was asked to say it, the name the number had before; and
// whether reading ends at this line.
struct entry_outcome {
    bool taken;
    const char *stored;
    const char *previous;
    bool stop;
};

// Called for each entry line of a name database file, in file order, with
// the line's number and its name (not terminated).  Reading ends after
// the line whose outcome says stop (its line counted as read).
using entry_handler = entry_outcome (*)(void *context, int32_t number, const char *name,
                                        size_t name_len) noexcept;

// Reads the name database file opened (or not) from path, which it
// closes: pieces of at most 511 bytes,
// comments and blank lines skipped, every entry line handed to on_entry.
// A file that cannot be opened or is no regular file is silently no file.
// At the first malformed line reading ends there, with the message
// "Database PATH is corrupted at LINE\n" on standard error, or with a
// report to listener when one is given (which then also hears of every
// other piece that is no comment, and has the lines after the malformed
// one counted).
[[gnu::visibility("hidden")]] load_result read_name_database(const regular_file &file,
                                                             const char *path,
                                                             entry_handler on_entry,
                                                             void *context,
                                                             line_listener listener,
                                                             void *listener_context) noexcept;

// Reads the file opened (or not) from path into table[0..size-1], closing
// it: each entry line numbered 0..size-1 replaces its entry with a heap
// copy of its name (an absent entry when no memory is left), also kept in
// copies[number], where the copy it replaced is released; other numbers
// are ignored.
[[gnu::visibility("hidden")]] load_result load_name_table(const regular_file &file,
                                                          const char *path, const char **table,
                                                          int size, char **copies,
                                                          line_listener listener,
                                                          void *context) noexcept;

// The halves of loader.h's calls that belong to the indexed tables and to
// the routing tables.
[[gnu::visibility("hidden")]] void reset_indexed_table(table_kind kind) noexcept;
[[gnu::visibility("hidden")]] load_result load_indexed_table(table_kind kind, const char *path,
                                                             line_listener listener,
                                                             void *context) noexcept;
[[gnu::visibility("hidden")]] void for_each_indexed_name(table_kind kind, name_visitor visit,
                                                         void *context) noexcept;
[[gnu::visibility("hidden")]] void reset_routing_tables() noexcept;
[[gnu::visibility("hidden")]] load_result load_routing_tables(const char *path,
                                                              line_listener listener,
                                                              void *context) noexcept;
[[gnu::visibility("hidden")]] void for_each_routing_table_name(name_visitor visit,
                                                               void *context) noexcept;

}  // namespace kestova::names
