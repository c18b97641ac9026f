// Routing table names: three built-in entries and the entries of the
// routing table file, in 256 buckets by the number's low 8 bits.
#include <kestova.h>

#include "internal/scan.h"
#include "names/builtin.h"
#include "names/internal.h"
#include "names/rttable.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <sys/stat.h>

namespace {

using kestova::names::entry_list;
using kestova::names::table_index;
using kestova::names::table_match;
using kestova::names::table_name_entry;

constexpr const char rt_tables_path[] = KESTOVA_CONFDIR "/rt_tables";
static_assert(std::string_view(rt_tables_path).ends_with(kestova::names::rttable_database.file));

// Alone in their buckets until the file puts entries in front of them.
constexpr auto &builtins = kestova::names::rttable_builtins;
constexpr table_name_entry builtin_entries[] = {
    {nullptr, builtins[0].name, builtins[0].id},
    {nullptr, builtins[1].name, builtins[1].id},
    {nullptr, builtins[2].name, builtins[2].id},
};
static_assert(std::size(builtin_entries) == std::size(builtins));

using bucket_array = std::array<const table_name_entry *, kestova::names::table_bucket_count>;

constexpr bucket_array make_buckets() {
    bucket_array b{};
    for (const auto &e : builtin_entries) b[kestova::names::bucket_of(e.id)] = &e;
    return b;
}

constinit bucket_array table_name_buckets = make_buckets();
constinit bool loaded = false;
constinit const char *cached_name = nullptr;
constinit uint32_t cached_id = 0;

// Every entry in the order it was linked: the built-ins, then the file's.
constinit entry_list entries{builtin_entries, std::size(builtin_entries), nullptr, 0, 0};

// Built once at the end of the load; without it (no memory) the walks
// answer.
constinit table_index lookup{nullptr, nullptr, 0};
constinit bool indexed = false;

// The names of the file's entries, packed into blocks of the heap.  Each
// block begins with a link to the one before, so that every block stays
// reachable from here, also one whose first name went to no entry (its
// line was skipped for want of memory).
struct name_space {
    void *last;  // the newest block
    char *next;
    size_t left;
};
constinit name_space names{nullptr, nullptr, 0};
constexpr size_t name_block_size = 64 * 1024;  // more than any name piece

char *copy_name(const char *name, size_t len) noexcept {
    if (names.left <= len) {
        void *block = kestova::names::take_block(entries.pool, name_block_size);
        if (block == nullptr) return nullptr;
        *static_cast<void **>(block) = names.last;
        names = {block, static_cast<char *>(block) + sizeof(void *), name_block_size - sizeof(void *)};
    }
    char *copy = names.next;
    memcpy(copy, name, len);
    copy[len] = '\0';
    names.next += len + 1;
    names.left -= len + 1;
    return copy;
}

// When no memory is left for a line's entry or its name, the line is
// skipped and reading goes on.
void add_entry(void *, int32_t number, const char *name, size_t len) noexcept {
    if (number < 0) return;
    // The name first, then the entry: once the entry has room nothing can
    // fail, so no entry is linked without its name.
    const char *copy = copy_name(name, len);
    if (copy == nullptr) return;
    table_name_entry *e = kestova::names::reserve_entry(&entries);
    if (e == nullptr) return;
    const table_name_entry *&head = table_name_buckets[kestova::names::bucket_of(uint32_t(number))];
    *e = {head, copy, uint32_t(number)};
    head = e;
    kestova::names::commit_entry(&entries);
}

constinit kestova::names::block_pool pool{nullptr, 0, nullptr, nullptr};

void load() noexcept {
    loaded = true;
    // A large file's entries, names and index from one pool, so that its
    // fresh pages cost few faults.  Typical lines need about 2.5 bytes for
    // each byte of the file; shorter ones more, and what does not fit comes
    // from malloc.
    struct stat st;
    if (stat(rt_tables_path, &st) == 0 && st.st_size >= 256 * 1024 &&
        uintmax_t(st.st_size) <= SIZE_MAX / 4) {
        kestova::names::reserve_pool(&pool, size_t(st.st_size) * 3);
        entries.pool = &pool;
    }
    kestova::names::read_name_database(rt_tables_path, add_entry, nullptr);
    indexed = kestova::names::build_table_index(&lookup, entries);
}

}  // namespace

extern "C" {

int rtnl_rttable_a2n(uint32_t *id, const char *name) noexcept {
    if (cached_name != nullptr && strcmp(cached_name, name) == 0) {
        *id = cached_id;
        return 0;
    }
    if (!loaded) load();
    table_match m;
    if (indexed ? kestova::names::index_by_name(lookup, entries, name, &m)
                : kestova::names::walk_by_name(table_name_buckets.data(), name, &m)) {
        cached_name = m.name;
        cached_id = m.id;
        *id = m.id;
        return 0;
    }
    uint32_t v;
    if (!kestova::read_whole_u32(name, 0, &v)) return -1;
    *id = v;
    return 0;
}

const char *rtnl_rttable_n2a(uint32_t id, char *buf, int len) noexcept {
    if (!loaded) load();
    const char *n = indexed ? kestova::names::index_by_id(lookup, entries, id)
                            : kestova::names::walk_by_id(table_name_buckets.data(), id);
    return n != nullptr ? n : kestova::names::put_decimal(buf, len, id);
}

}  // extern "C"
