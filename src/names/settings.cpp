// SPDX-License-Identifier: MIT
// Copyright the kestova developers
// The build settings of the name tables, in this file alone: a test build
// that changes them recompiles this file and links every other object as
// it is.
#include "names/internal.h"

namespace kestova::names {

constinit const char configured_dir[] = KESTOVA_CONFDIR;
constinit const char configured_vendor_dir[] = KESTOVA_VENDORDIR;
constinit const uint32_t routing_table_max_entries = KESTOVA_RTTABLE_MAX_ENTRIES;

}  // namespace kestova::names
