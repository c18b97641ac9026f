// The indexed name tables (route protocols, scopes, realms, DS fields)
// loaded from a database file holding the input, checked through their
// conversions against the file's lines as dbline_model.h reads them: the
// entries of the lines before the first malformed one, numbers 0..255
// only, the later line winning; by name the lowest number.
//
// The tables load once per process, so this target is built with the
// tables' source itself and puts each table back to its state at process
// start after every input.  KESTOVA_CONFDIR names a directory that each
// fuzzing process makes for itself and holds open at a fixed descriptor.
//
// A name that a later line replaces is kept for the life of the process,
// with nothing pointing to it.  The blocks allocated while a table loads
// are followed through the allocator's hooks: what is left of them must be
// the table's names and exactly the replaced ones, which are then released
// here, so that any other block left behind is a leak.
#include "names/tables.cpp"

#include "dbline_model.h"

#include <fcntl.h>
#include <sanitizer/allocator_interface.h>
#include <unistd.h>

namespace {

constexpr size_t max_followed = 1 << 16;
void *followed[max_followed];
size_t followed_count = 0;
bool following = false;

void on_malloc(const volatile void *p, size_t) {
    if (following) {
        if (followed_count == max_followed) abort();
        followed[followed_count++] = const_cast<void *>(p);
    }
}

void on_free(const volatile void *p) {
    if (!following) return;
    for (size_t i = 0; i < followed_count; ++i)
        if (followed[i] == p) followed[i] = nullptr;
}

constexpr int confdir_fd = 1000;
// In memory where there is a tmpfs: a file system that writes the file
// back on every rewrite would set the pace.
char confdir_path[] = "/dev/shm/kestova-fuzz-tables-XXXXXX";
char confdir_fallback[] = "/tmp/kestova-fuzz-tables-XXXXXX";
const char *confdir = nullptr;

struct subject {
    const family &f;
    name_table &table;
    const char *file;
    int (*a2n)(uint32_t *, const char *) noexcept;
    const char *(*n2a)(int, char *, int) noexcept;
    name_table initial;
};

subject subjects[] = {
    {dsfield, dsfield_names, "rt_dsfield", rtnl_dsfield_a2n, rtnl_dsfield_n2a, {}},
    {realm, realm_names, "rt_realms", rtnl_rtrealm_a2n, rtnl_rtrealm_n2a, {}},
    {scope, scope_names, "rt_scopes", rtnl_rtscope_a2n, rtnl_rtscope_n2a, {}},
    {route_protocol, route_protocol_names, "rt_protos", rtnl_rtprot_a2n, rtnl_rtprot_n2a, {}},
};

// The scope load step's own names, seen once with no file present.
const char *scope_load_names[table_size];

// Every table's file is a link to the one file that holds the input.
constexpr char input_file[] = "input";

void remove_confdir() {
    for (const subject &s : subjects) unlinkat(confdir_fd, s.file, 0);
    unlinkat(confdir_fd, input_file, 0);
    rmdir(confdir);
}

void write_file(const char *file, const uint8_t *data, size_t size) {
    int fd = openat(confdir_fd, file, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0 || write(fd, data, size) != ssize_t(size) || close(fd) != 0) abort();
}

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
    for (size_t k = 0; k < followed_count; ++k) {
        char *p = static_cast<char *>(followed[k]);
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
    followed_count = 0;
    following = true;
    FUZZ_CHECK(s.a2n(&id, "") == -1 && id == 77);
    following = false;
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
    confdir = mkdtemp(confdir_path);
    if (confdir == nullptr) confdir = mkdtemp(confdir_fallback);
    if (confdir == nullptr) abort();
    int fd = open(confdir, O_RDONLY | O_DIRECTORY);
    if (fd < 0 || dup2(fd, confdir_fd) != confdir_fd) abort();
    close(fd);
    atexit(remove_confdir);
    for (const subject &s : subjects)
        if (symlinkat(input_file, confdir_fd, s.file) != 0) abort();
    if (__sanitizer_install_malloc_and_free_hooks(on_malloc, on_free) == 0) abort();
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

    write_file(input_file, data, size);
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
