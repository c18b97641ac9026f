// SPDX-License-Identifier: MIT
// Copyright the kestova developers
// loader.h's calls, by kind of table.
#include "names/internal.h"
#include "names/loader.h"

namespace kestova::names {

void reset_table(table_kind kind) noexcept {
    if (kind == table_kind::routing_tables)
        reset_routing_tables();
    else
        reset_indexed_table(kind);
}

void reset_all_tables() noexcept {
    for (table_kind kind : all_table_kinds) reset_table(kind);
}

load_result load_table(table_kind kind, const char *path, line_listener listener,
                       void *context) noexcept {
    return kind == table_kind::routing_tables ? load_routing_tables(path, listener, context)
                                              : load_indexed_table(kind, path, listener, context);
}

void for_each_name(table_kind kind, name_visitor visit, void *context) noexcept {
    if (kind == table_kind::routing_tables)
        for_each_routing_table_name(visit, context);
    else
        for_each_indexed_name(kind, visit, context);
}

}  // namespace kestova::names
