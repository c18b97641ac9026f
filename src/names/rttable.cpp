// Routing table names: three built-in entries and the entries of the
// routing table file, in 256 buckets by the number's low 8 bits.
#include <kestova.h>

#include "args/scan.h"
#include "names/internal.h"
#include "names/rttable.h"

#include <array>
#include <cstdlib>
#include <cstring>

namespace {

using kestova::names::table_index;
using kestova::names::table_match;
using kestova::names::table_name_entry;

constexpr const char rt_tables_path[] = KESTOVA_CONFDIR "/rt_tables";

constexpr table_name_entry builtin_default{nullptr, "default", 253};
constexpr table_name_entry builtin_main{nullptr, "main", 254};
constexpr table_name_entry builtin_local{nullptr, "local", 255};
constexpr size_t builtin_count = 3;

using bucket_array = std::array<const table_name_entry *, kestova::names::table_bucket_count>;

constexpr bucket_array make_buckets() {
    bucket_array b{};
    b[253] = &builtin_default;
    b[254] = &builtin_main;
    b[255] = &builtin_local;
    return b;
}

constinit bucket_array table_name_buckets = make_buckets();
constinit bool loaded = false;
constinit const char *cached_name = nullptr;
constinit uint32_t cached_id = 0;

// Built at the end of the load; without it (no memory) the walks answer.
constinit table_index lookup{nullptr, nullptr, 0};
constinit bool indexed = false;

struct load_state {
    size_t entries;
};

// Each line becomes one allocation holding the entry and its name.  When
// that allocation fails the line is skipped and reading goes on.
void add_entry(void *context, int32_t number, const char *name, size_t len) noexcept {
    if (number < 0) return;
    void *block = malloc(sizeof(table_name_entry) + len + 1);
    if (block == nullptr) return;
    char *copy = static_cast<char *>(block) + sizeof(table_name_entry);
    memcpy(copy, name, len);
    copy[len] = '\0';
    // malloc's block holds the entry (an implicit-lifetime type).
    auto *e = static_cast<table_name_entry *>(block);
    const table_name_entry *&head = table_name_buckets[kestova::names::bucket_of(uint32_t(number))];
    e->next = head;
    e->name = copy;
    e->id = uint32_t(number);
    head = e;
    ++static_cast<load_state *>(context)->entries;
}

void load() noexcept {
    loaded = true;
    load_state s{builtin_count};
    kestova::names::read_name_database(rt_tables_path, add_entry, &s);
    indexed = kestova::names::build_table_index(&lookup, table_name_buckets.data(), s.entries);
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
    if (indexed ? kestova::names::index_by_name(lookup, name, &m)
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
    const char *n = indexed ? kestova::names::index_by_id(lookup, id)
                            : kestova::names::walk_by_id(table_name_buckets.data(), id);
    return n != nullptr ? n : kestova::names::put_format(buf, len, "%u", unsigned(id));
}

}  // extern "C"
