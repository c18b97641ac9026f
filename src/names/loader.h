/* SPDX-License-Identifier: MIT */
/* Copyright the kestova developers */
// For the tests, the fuzz targets and the kestova command (in their private
// archive): load a table from a given file with a report of each line,
// forget a load, list a table's names.  No conversion of the same table may
// run meanwhile; every name it returned before is released.
#pragma once

#include "names/builtin.h"

#include <cstddef>
#include <cstdint>

namespace kestova::names {

enum class table_kind : uint8_t { dsfield, realm, scope, route_protocol, routing_tables };

inline constexpr table_kind all_table_kinds[] = {table_kind::dsfield, table_kind::realm,
                                                 table_kind::scope, table_kind::route_protocol,
                                                 table_kind::routing_tables};

constexpr const database &database_of(table_kind kind) noexcept {
    return *all_databases[static_cast<size_t>(kind)];
}
static_assert(&database_of(table_kind::scope) == &scope_database);
static_assert(&database_of(table_kind::routing_tables) == &rttable_database);

// What the loader made of one piece of a file that is no comment or blank:
// an entry the table took, one whose number it does not hold (ignored),
// the malformed line that ends its file; and, after each file read or
// tried, the file itself (file_read: path and file set, the rest empty).
enum class line_event : uint8_t { entry, out_of_range, malformed, file_read };

struct load_result;
struct line_report {
    line_event what;
    const char *path;  // the file, as it was opened
    int line;   // the physical line, from 1
    int piece;  // 0: the line's first 511 bytes; 1, 2, ...: further pieces, each read as a line
    // entry and out_of_range: the number and name (in the piece, not terminated).
    int32_t number;
    const char *name;
    size_t name_len;
    // entry: the table's copy of the name, null without memory (an indexed
    // table then holds no name for the number; a routing table skips the
    // line); and the name the number had before this line, or null.
    const char *stored;
    const char *previous;
    // malformed: the piece from its first byte that is neither a space
    // nor a tab, as the message "Database PATH is corrupted at TEXT" shows it.
    const char *text;
    const load_result *file;  // file_read: how that file was read
};

using line_listener = void (*)(void *context, const line_report &report) noexcept;

// No file at the path (ENOENT or ENOTDIR), an open that failed otherwise
// (error: errno), no regular file, a read that failed part way (error:
// errno), or read to its end or to the malformed line.
enum class file_outcome : uint8_t { missing, unopenable, not_regular, read_error, read };

struct load_result {
    file_outcome outcome;
    int error;
    int lines;          // physical lines read, the malformed one included (of the main file)
    int entries;        // entry lines the table took (of every file)
    int unread_lines;   // after the malformed line (counted only for a listener)
};

// Forgets the table's load and releases what it allocated: the next
// conversion that needs the file reads it again.
void reset_table(table_kind kind) noexcept;
void reset_all_tables() noexcept;

// reset_table, then the load a conversion makes: of the configured files,
// or of path alone (not fixing the directories).  The table then counts as
// loaded unless an open failed for a passing reason (outcome unopenable).
// The message for a malformed line goes to standard error only without a
// listener.
load_result load_table(table_kind kind, const char *path, line_listener listener,
                       void *context) noexcept;

// The table's names as it stands, in the order a name is searched:
// indexed tables by number; routing tables by bucket, each from its head.
using name_visitor = void (*)(void *context, uint32_t number, const char *name) noexcept;
void for_each_name(table_kind kind, name_visitor visit, void *context) noexcept;

}  // namespace kestova::names
