// SPDX-License-Identifier: MIT
// Copyright the kestova developers
// The routing table names loaded from a database file holding the input,
// checked through rtnl_rttable_n2a and rtnl_rttable_a2n against the file's
// lines as dbline_model.h reads them: the entries of the lines before the
// first malformed one, negative numbers left out; by number the later
// line first, then the built-in name; by name the lowest bucket (number
// modulo 256), in it the later line, the built-in last.  The loader's
// report names the same entries, with the name each number had before.
//
// Each input is loaded through the names' own load from a given file and
// reset afterwards; the reset must release every block the load
// allocated (followed through the allocator's hooks).
#include "names/loader.h"

#include <kestova.h>

#include "alloc_follow.h"
#include "confdir.h"
#include "dbline_model.h"

#include <fcntl.h>
#include <unistd.h>

namespace {

using kestova_fuzz::alloc_follow;

constexpr size_t max_entries = 4096;

struct entry {
    uint32_t id;
    char name[kestova_fuzz::db_piece_size];
};

entry file_entries[max_entries + 3];  // then the three built-ins
size_t file_count;

// The entry the walk by number finds: the last line with the number, else
// a built-in one.
const entry *by_number(uint32_t id) {
    for (size_t i = file_count; i-- > 0;)
        if (file_entries[i].id == id) return &file_entries[i];
    for (size_t b = 0; b < 3; ++b)
        if (file_entries[max_entries + b].id == id) return &file_entries[max_entries + b];
    return nullptr;
}

// The entry the walk by name finds: lowest bucket; in it the later line,
// the built-in one last.
const entry *by_name(const char *name) {
    const entry *best = nullptr;
    auto consider = [&](const entry &e) {
        if (strcmp(e.name, name) != 0) return;
        if (best == nullptr || (e.id & 0xff) < (best->id & 0xff)) best = &e;
    };
    for (size_t i = file_count; i-- > 0;) consider(file_entries[i]);
    for (size_t b = 0; b < 3; ++b) consider(file_entries[max_entries + b]);
    return best;
}

// Checks the loader's report of each piece against the entries: the same
// entries in order, each with the name its number had before.
struct report_check {
    size_t next;
    bool malformed;
};

void on_report(void *context, const kestova::names::line_report &r) noexcept {
    auto &c = *static_cast<report_check *>(context);
    if (r.what == kestova::names::line_event::file_read) return;  // the file's, after its lines
    FUZZ_CHECK(!c.malformed);
    if (r.what == kestova::names::line_event::malformed) {
        c.malformed = true;
        return;
    }
    if (r.number < 0) {
        FUZZ_CHECK(r.what == kestova::names::line_event::out_of_range);
        return;
    }
    FUZZ_CHECK(r.what == kestova::names::line_event::entry && c.next < file_count);
    const entry &e = file_entries[c.next];
    FUZZ_CHECK(uint32_t(r.number) == e.id && strlen(e.name) == r.name_len &&
               memcmp(r.name, e.name, r.name_len) == 0);
    FUZZ_CHECK(r.stored != nullptr && strcmp(r.stored, e.name) == 0);
    // The number's entry before this line.
    const size_t count = file_count;
    file_count = c.next;
    const entry *before = by_number(e.id);
    file_count = count;
    FUZZ_CHECK(before == nullptr ? r.previous == nullptr
                                 : r.previous != nullptr && strcmp(r.previous, before->name) == 0);
    ++c.next;
}

void check_number(uint32_t id) {
    char buf[16];
    const char *got = rtnl_rttable_n2a(id, buf, sizeof buf);
    if (const entry *e = by_number(id)) {
        FUZZ_CHECK(got != buf && strcmp(got, e->name) == 0);
    } else {
        char text[16];
        snprintf(text, sizeof text, "%u", id);
        FUZZ_CHECK(got == buf && strcmp(got, text) == 0);
    }
}

void check_name(const char *name) {
    const entry *e = by_name(name);
    FUZZ_CHECK(e != nullptr);
    for (int twice = 0; twice < 2; ++twice) {  // the second from the cache
        uint32_t id = 7;
        FUZZ_CHECK(rtnl_rttable_a2n(&id, name) == 0 && id == e->id);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    kestova_fuzz::confdir::make();
    alloc_follow::install();
    const auto &builtins = kestova::names::rttable_builtins;
    for (size_t b = 0; b < 3; ++b) {
        file_entries[max_entries + b].id = builtins[b].id;
        strcpy(file_entries[max_entries + b].name, builtins[b].name);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    file_count = 0;
    bool too_long = false;
    kestova_fuzz::db_pieces(data, size, [&](const char *piece) {
        kestova_fuzz::db_line l;
        kestova_fuzz::db_model(piece, &l);
        if (l.what == kestova_fuzz::db_kind::malformed) return false;
        if (l.what == kestova_fuzz::db_kind::entry && l.number >= 0) {
            if (file_count == max_entries) {
                too_long = true;
                return false;
            }
            file_entries[file_count].id = uint32_t(l.number);
            memcpy(file_entries[file_count].name, l.name, sizeof l.name);
            ++file_count;
        }
        return true;
    });
    if (too_long) return 0;

    kestova_fuzz::confdir::write_input(data, size);
    const int free_descriptor = open("/dev/null", O_RDONLY);
    close(free_descriptor);
    report_check reported{0, false};
    alloc_follow::start();
    const kestova::names::load_result r = kestova::names::load_table(
        kestova::names::table_kind::routing_tables, kestova_fuzz::confdir::input_path(),
        on_report, &reported);
    FUZZ_CHECK(r.outcome == kestova::names::file_outcome::read);
    FUZZ_CHECK(reported.next == file_count);

    // No descriptor left open.
    int fd = open("/dev/null", O_RDONLY);
    close(fd);
    FUZZ_CHECK(fd == free_descriptor);

    for (size_t i = 0; i < file_count; ++i) {
        check_number(file_entries[i].id);
        check_name(file_entries[i].name);
        check_number(file_entries[i].id + 256);  // same bucket
    }
    for (uint32_t id : {0u, 253u, 255u, 4294967295u}) check_number(id);
    for (size_t b = 0; b < 3; ++b) check_name(file_entries[max_entries + b].name);
    kestova::names::reset_table(kestova::names::table_kind::routing_tables);
    alloc_follow::stop();
    for (size_t k = 0; k < alloc_follow::count(); ++k)
        FUZZ_CHECK(alloc_follow::blocks()[k] == nullptr);  // else: a block the reset left
    return 0;
}
