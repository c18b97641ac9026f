/* SPDX-License-Identifier: MIT */
/* Copyright the kestova developers */
// Internals shared by the name database sources and the loader interface
// (hidden, as everything the library does not export).
#pragma once

#include "internal/regular_file.h"
#include "internal/text.h"
#include "names/loader.h"
#include "names/nameindex.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace kestova::names {

// The directory of the name database files and the most entries a
// routing table holds (see rtnl_rttable_a2n in kestova.h): build settings,
// defined in settings.cpp alone.
extern const char configured_dir[];
extern const char configured_vendor_dir[];
extern const uint32_t routing_table_max_entries;

// The directories the loads read from (vendor "": none), fixed by the
// first call (kestova_set_confdir and kestova_set_vendordir fail from
// then on).
struct name_dirs {
    const char *conf, *vendor;
};
name_dirs fixed_dirs() noexcept;

// Each table loads under a mutex of its own (the IP protocol lookups of a
// C library without reentrant ones take the last); a loaded table is read
// without it, through a pointer published with release and read with
// acquire.  A fork waits for the loads under way on other threads, so a
// child never holds half a load.  A fork from a signal handler that
// interrupted a load of its own thread does not wait for itself: the
// parent's load goes on (its reads are at offsets of its own, so the
// descriptor's position is shared with no one), and the child gives that
// load up, closes its descriptor and loads again at its next call.
enum lock_id : unsigned { protocol_lock = 5, dirs_lock, lock_count };  // else a table_kind
struct table_lock;

// A table's lock for a scope.  Not had (held() false) by a thread that
// holds it already, in a signal handler that interrupted its load: that
// load cannot be waited for.
class held_lock {
public:
    explicit held_lock(lock_id id) noexcept;
    ~held_lock();
    held_lock(const held_lock &) = delete;
    bool held() const noexcept { return held_; }
    // A fork from a signal handler cut this load off, and this is the
    // child: nothing of it may be published.
    bool abandoned() const noexcept {
        return __atomic_load_n(live_generation_, __ATOMIC_RELAXED) != generation_;
    }
    // open_regular_file, its descriptor known to the fork handler; close
    // closes it unless the fork handler did.
    regular_file open(const char *path) noexcept;
    void close() noexcept;

private:
    table_lock &lock_;
    bool held_;
    const unsigned *live_generation_;  // the lock's
    unsigned generation_;
};

// What a table did with one entry line: taken (the number is one the table
// holds), its copy of the name (null without memory), the name the number
// had before (for a listener), and whether reading ends at this line.
struct entry_outcome {
    bool taken;
    const char *stored, *previous;
    bool stop;
};
using entry_handler = entry_outcome (*)(void *context, int32_t number, const char *name,
                                        size_t name_len) noexcept;

// Reads the name database file opened (or not) from path: pieces of at
// most 511 bytes, comments and blank lines skipped, every entry line
// handed to on_entry.  A file that cannot be opened or is no regular file
// is silently no file.  At the first malformed line reading ends there,
// with the message "Database PATH is corrupted at LINE\n" on standard
// error, or with a report to listener when one is given (which then also
// hears of every other piece that is no comment, and has the lines after
// the malformed one counted).  The caller closes the file.
load_result read_name_database(const regular_file &file, const char *path, entry_handler on_entry,
                               void *context, line_listener listener,
                               void *listener_context) noexcept;

// An indexed table: 256 names by number.  Until its load, the constant
// built-in names; a load makes a store of its own and publishes it whole.
using names_array = std::array<const char *, 256>;
using name_index = std::array<index_slot, 512>;  // at most 256 names in 512 slots
struct indexed_store {
    names_array names;
    name_index index;                // names to their lowest number
    std::array<char *, 256> copies;  // by number, the file's copy of its name, or null
};
struct indexed_table {
    table_kind kind;
    const database &db;
    const names_array &builtins;
    const indexed_store &before_file;  // the names a load starts from, constant
    bool hex_text;                     // _n2a writes an unnamed 0..255 as "0x%02x", else "%d"
    const indexed_store *loaded;       // atomic; null until loaded
    const char *const *cache;          // a slot of loaded->names; atomic
};
extern indexed_table *const indexed_tables[4];

// Routing tables: entries numbered (their ordinals) in the order they
// were linked, the built-in ones first, then the file's lines; each in
// one of 256 buckets (by the number's low 8 bits), linked to the entry
// before it there.
struct table_name_entry {
    const char *name;
    uint32_t id;
    uint32_t older;  // ordinal + 1 of the next entry of the bucket, 0: none
};
struct routing_store {
    std::array<uint32_t, 256> buckets;  // ordinal + 1 of the newest entry, 0: empty
    const table_name_entry *entries;
    uint32_t count;
    index_layout by_name, by_id;  // in one block; by_name.slots null: no index (the walks answer)
    void *names;                  // the newest block of names, each headed by a link to the one before
};
extern const routing_store builtin_routing_store;
extern const routing_store *routing_loaded;  // atomic; null until loaded
extern const table_name_entry *routing_cache;  // atomic

// A table's files, read as the library reads them: path alone when it is
// given; else the configuration directory's file (or, where it does not
// exist, the vendor directory's) and then the drop-ins.  The result is the
// main file's, with the entries of all; a passing failure of any open
// leaves it unopenable with that errno (the table then stays unloaded).
load_result read_table_files(const database &db, held_lock &lock, const char *path,
                             entry_handler on_entry, void *context, line_listener listener,
                             void *listener_context) noexcept;

// Releases a store a load made and nothing answers from any more.
void discard_store(const indexed_store *s) noexcept;
void discard_store(const routing_store *s) noexcept;

// Loads the table now unless it is loaded: whether it is.
bool ensure_indexed_table(table_kind kind) noexcept;
bool ensure_routing_tables() noexcept;

// The store a table answers from once its file is needed, loaded (by
// fill) when no thread has yet; null while the file cannot be opened for
// a passing reason, or in a signal handler amid this thread's load.
template <class Store, class Fill>
const Store *need_loaded(const Store *const &loaded, table_kind kind, Fill fill) noexcept {
    if (const Store *s = __atomic_load_n(&loaded, __ATOMIC_ACQUIRE)) return s;
    for (;;) {
        held_lock lock{lock_id(kind)};
        if (!lock.held()) return nullptr;
        if (const Store *s = __atomic_load_n(&loaded, __ATOMIC_ACQUIRE)) return s;
        fill(lock);
        if (!lock.abandoned()) return __atomic_load_n(&loaded, __ATOMIC_ACQUIRE);
    }
}

// Under the table's lock: the store made from the file at path (the
// configured one when path is null) published, unless the open failed for
// a passing reason (the outcome unopenable, that errno) or the load was
// abandoned.
load_result fill_indexed_table(indexed_table &t, held_lock &lock, const char *path,
                               line_listener listener, void *context) noexcept;
load_result fill_routing_tables(held_lock &lock, const char *path, line_listener listener,
                                void *context) noexcept;

}  // namespace kestova::names
