// The indexed name tables (route protocols, scopes, realms, DS fields)
// loaded from a database file holding the input, checked through their
// conversions against the file's lines as dbline_model.h reads them: the
// entries of the lines before the first malformed one, numbers 0..255
// only, the later line winning; by name the lowest number.
//
// The tables load once per process, so this target is built with the
// tables' source itself and puts each table back to its state at process
// start after every input.  The files are in confdir.h's directory.
//
// A name that a later line replaces is kept for the life of the process,
// with nothing pointing to it.  The blocks allocated while a table loads
// are followed through the allocator's hooks: what is left of them must be
// the table's names and exactly the replaced ones, which are then released
// here, so that any other block left behind is a leak.
#include "names/tables.cpp"

#include "alloc_follow.h"
#include "confdir.h"
#include "dbline_model.h"

namespace {

using kestova_fuzz::alloc_follow;

struct subject {
    const family &f;
    name_table &table;
    int (*a2n)(uint32_t *, const char *) noexcept;
    const char *(*n2a)(int, char *, int) noexcept;
    name_table initial;
};

subject subjects[] = {
    {dsfield, dsfield_names, rtnl_dsfield_a2n, rtnl_dsfield_n2a, {}},
    {realm, realm_names, rtnl_rtrealm_a2n, rtnl_rtrealm_n2a, {}},
    {scope, scope_names, rtnl_rtscope_a2n, rtnl_rtscope_n2a, {}},
    {route_protocol, route_protocol_names, rtnl_rtprot_a2n, rtnl_rtprot_n2a, {}},
};

// The scope load step's own names, seen once with no file present.
const char *scope_load_names[table_size];

bool kept_by_the_library(const subject &s, size_t i, const char *name) {
    return name == s.initial.names[i] || name == scope_load_names[i];
}

// Puts a table back as it was at process start, releasing the names the
// loader copied.
void reset(subject &s) {
    for (size_t i = 0; i < size_t(table_size); ++i) {
        const char *n = s.table.names[i];
        if (n != nullptr && !kept_by_the_library(s, i, n)) free(const_cast<char *>(n));
    }
    s.table = s.initial;
}

// Releases the names of the load that no table entry holds any more; they
// must be the replaced ones, by content and number.
void release_replaced(const subject &s, const char *const *replaced, size_t replaced_count) {
    bool used[4096] = {};
    for (size_t k = 0; k < alloc_follow::count(); ++k) {
        char *p = static_cast<char *>(alloc_follow::blocks()[k]);
        if (p == nullptr) continue;
        bool in_table = false;
        for (size_t i = 0; i < size_t(table_size); ++i) in_table |= s.table.names[i] == p;
        if (in_table) continue;
        size_t r = 0;
        while (r < replaced_count && (used[r] || strcmp(replaced[r], p) != 0)) ++r;
        FUZZ_CHECK(r < replaced_count);  // else: a block the load left behind
        used[r] = true;
        free(p);
    }
    for (size_t r = 0; r < replaced_count; ++r) FUZZ_CHECK(used[r]);
}

void check(subject &s, const char *(&want)[table_size], const char *const *replaced,
           size_t replaced_count) {
    uint32_t id = 77;
    // No name is empty and "" is no number: this only loads the table.
    alloc_follow::start();
    FUZZ_CHECK(s.a2n(&id, "") == -1 && id == 77);
    alloc_follow::stop();
    FUZZ_CHECK(s.table.loaded);
    release_replaced(s, replaced, replaced_count);

    char buf[16];
    for (int i = 0; i < table_size; ++i) {
        // Every named number; of the others, a few (they all take the
        // same path).
        if (want[i] == nullptr && i % 37 != 5) continue;
        const char *got = s.n2a(i, buf, sizeof buf);
        if (want[i] != nullptr) {
            FUZZ_CHECK(got != buf && strcmp(got, want[i]) == 0);
        } else {
            char text[16];
            snprintf(text, sizeof text, s.f.hex_text ? "0x%02x" : "%d", i);
            FUZZ_CHECK(got == buf && strcmp(got, text) == 0);
        }
    }
    for (int i = 0; i < table_size; ++i) {
        if (want[i] == nullptr) continue;
        int lowest = 0;
        while (want[lowest] == nullptr || strcmp(want[lowest], want[i]) != 0) ++lowest;
        for (int twice = 0; twice < 2; ++twice) {  // the second from the cache
            FUZZ_CHECK(s.a2n(&id, want[i]) == 0);
            FUZZ_CHECK(id == uint32_t(lowest));
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    kestova_fuzz::confdir::make({"rt_dsfield", "rt_realms", "rt_scopes", "rt_protos"});
    alloc_follow::install();
    for (subject &s : subjects) s.initial = s.table;
    // The scope table's load step with no file there.
    subjects[2].f.table.loaded = false;
    load(scope);
    for (size_t i = 0; i < size_t(table_size); ++i)
        if (scope_names.names[i] != subjects[2].initial.names[i]) scope_load_names[i] = scope_names.names[i];
    scope_names = subjects[2].initial;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // The entries the file's lines give, in order.
    struct entry {
        int32_t number;
        char name[kestova_fuzz::db_piece_size];
    };
    static entry entries[4096];
    size_t count = 0;
    kestova_fuzz::db_pieces(data, size, [&](const char *piece) {
        kestova_fuzz::db_line l;
        kestova_fuzz::db_model(piece, &l);
        if (l.what == kestova_fuzz::db_kind::malformed) return false;
        if (l.what == kestova_fuzz::db_kind::entry) {
            entries[count].number = l.number;
            memcpy(entries[count].name, l.name, sizeof l.name);
            ++count;
        }
        return count < sizeof entries / sizeof entries[0];
    });
    if (count == sizeof entries / sizeof entries[0]) return 0;  // longer than the model keeps

    kestova_fuzz::confdir::write_input(data, size);
    for (subject &s : subjects) {
        const char *want[table_size];
        for (size_t i = 0; i < size_t(table_size); ++i)
            want[i] = s.initial.names[i] != nullptr ? s.initial.names[i] : nullptr;
        if (&s.table == &scope_names)
            for (size_t i = 0; i < size_t(table_size); ++i)
                if (scope_load_names[i] != nullptr) want[i] = scope_load_names[i];
        static const char *replaced[4096];
        size_t replaced_count = 0;
        const char *from_file[table_size] = {};
        for (size_t e = 0; e < count; ++e) {
            int32_t n = entries[e].number;
            if (n < 0 || n >= table_size) continue;
            if (from_file[n] != nullptr) replaced[replaced_count++] = from_file[n];
            from_file[n] = want[n] = entries[e].name;
        }
        check(s, want, replaced, replaced_count);
        reset(s);
    }
    return 0;
}
