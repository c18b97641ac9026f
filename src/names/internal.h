/* SPDX-License-Identifier: MIT */
/* Copyright the kestova developers */
// Internals shared by the name database sources and the loader interface.
#pragma once

#include "internal/regular_file.h"
#include "internal/text.h"
#include "names/loader.h"
#include "names/nameindex.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <pthread.h>

namespace kestova::names {

// Build settings, defined in settings.cpp alone.
extern const char configured_dir[];
extern const char configured_vendor_dir[];
extern const uint32_t routing_table_max_entries;

// The directories the loads read from (vendor "": none), fixed at the first.
struct name_dirs {
    const char *conf, *vendor;
};
name_dirs fixed_dirs() noexcept;

// Each table loads under a mutex of its own (what a fork does with them:
// lock.cpp); a loaded table is read without it, through a pointer
// published with release.
enum lock_id : unsigned { protocol_lock = 5, dirs_lock, lock_count };  // else a table_kind
struct table_lock {
    pthread_mutex_t mutex{};
    unsigned generation = 0;  // one more in a child for each load given up there
    int fd = -1;              // the descriptor of the load under way, or -1
    bool skipped = false;     // the fork under way does not hold it
};

// A table's lock for a scope; not held() by a thread that holds it
// already (a signal handler that interrupted its load).
class held_lock {
public:
    explicit held_lock(lock_id id) noexcept;
    ~held_lock();
    held_lock(const held_lock &) = delete;
    bool held() const noexcept { return held_; }
    // This is the child of a fork that cut the load off: publish nothing.
    bool abandoned() const noexcept {
        return __atomic_load_n(&lock_.generation, __ATOMIC_RELAXED) != generation_;
    }
    // open_regular_file, its descriptor known to the fork handler.
    regular_file open(const char *path) noexcept;
    void close() noexcept;

private:
    table_lock &lock_;
    bool held_;
    unsigned generation_;
};

// What a table did with an entry line (see line_report); stop: reading
// ends at this line.
struct entry_outcome {
    bool taken;
    const char *stored, *previous;
    bool stop;
};
using entry_handler = entry_outcome (*)(void *context, int32_t number, const char *name,
                                        size_t name_len) noexcept;

// Where a load's lines go: entries to on_entry, each file's size as it
// opens to on_open (when not null), and reports to listener (see
// load_table).
struct line_sink {
    entry_handler on_entry;
    void (*on_open)(void *context, off_t size) noexcept;
    void *context;
    line_listener listener;
    void *listener_context;
};

// An indexed table: 256 names by number.
using names_array = std::array<const char *, 256>;
using name_index = std::array<index_slot, 512>;  // at most 256 names in 512 slots
struct indexed_store {
    names_array names;
    name_index index;                // names to their lowest number
    std::array<char *, 256> copies;  // by number, the file's copy of its name, or null
};
struct indexed_table {
    table_kind kind;
    const names_array &builtins;
    const indexed_store &before_file;  // the names a load starts from, constant
    const indexed_store *loaded;       // atomic; null until loaded
    const char *const *cache;          // a slot of loaded->names; atomic
};
extern indexed_table *const indexed_tables[4];

// Routing tables: entries by ordinal, the built-in ones first, then the
// files' lines; each in one of 256 buckets (the number's low 8 bits),
// linked to the entry before it there.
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
    bool digit_names;             // some name begins with a decimal digit
};
extern const routing_store builtin_routing_store;
extern const routing_store *routing_loaded;  // atomic; null until loaded
extern const table_name_entry *routing_cache;  // atomic

// path alone when given; else the configuration directory's file (or the
// vendor directory's where it does not exist), then the drop-ins: the main
// file's result with the entries of all (unopenable at a passing failure).
load_result read_table_files(const database &db, held_lock &lock, const char *path,
                             const line_sink &to) noexcept;

// Releases a store a load made and nothing answers from any more.
void discard_store(const indexed_store *s) noexcept;
void discard_store(const routing_store *s) noexcept;

// Loads the table unless it is loaded: whether it is.
bool ensure_indexed_table(table_kind kind) noexcept;
bool ensure_routing_tables() noexcept;

// The store a table answers from, loaded by fill when no thread has yet;
// null while the file cannot be opened for a passing reason, or in a
// signal handler amid this thread's load.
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

// Under the table's lock: the store made from the files published, unless
// an open failed for a passing reason or the load was abandoned.
load_result fill_indexed_table(indexed_table &t, held_lock &lock, const char *path,
                               line_listener listener, void *context) noexcept;
load_result fill_routing_tables(held_lock &lock, const char *path, line_listener listener,
                                void *context) noexcept;

}  // namespace kestova::names
