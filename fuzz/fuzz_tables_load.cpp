// SPDX-License-Identifier: MIT
// Copyright the kestova developers
// The indexed name tables (route protocols, scopes, realms, DS fields)
// loaded from a database file holding the input, checked through their
// conversions against the file's lines as dbline_model.h reads them: the
// entries of the lines before the first malformed one, numbers 0..255
// only, the later line winning; by name the lowest number.  The loader's
// report names the same entries, in file order.
//
// Each input is loaded through the tables' own load from a given file and
// the tables are reset afterwards.  The blocks allocated while a table
// loads are followed through the allocator's hooks: the reset must release
// every one of them, so that any block left is a leak.
#include "names/loader.h"

#include <kestova.h>

#include "alloc_follow.h"
#include "confdir.h"
#include "dbline_model.h"

namespace {

using kestova::names::table_kind;
using kestova_fuzz::alloc_follow;

constexpr int table_size = 256;

struct subject {
    table_kind kind;
    int (*a2n)(uint32_t *, const char *) noexcept;
    const char *(*n2a)(int, char *, int) noexcept;
    const char *unnamed;  // the text of a number 0..255 without a name
};

constexpr subject subjects[] = {
    {table_kind::dsfield, rtnl_dsfield_a2n, rtnl_dsfield_n2a, "0x%02x"},
    {table_kind::realm, rtnl_rtrealm_a2n, rtnl_rtrealm_n2a, "%d"},
    {table_kind::scope, rtnl_rtscope_a2n, rtnl_rtscope_n2a, "%d"},
    {table_kind::route_protocol, rtnl_rtprot_a2n, rtnl_rtprot_n2a, "%d"},
};

// The entries the file's lines give, in order.
struct entry {
    int32_t number;
    char name[kestova_fuzz::db_piece_size];
};
entry entries[4096];
size_t entry_count;

// What the loader reported, checked against the entries as it comes.
struct report_check {
    size_t next;  // the entry the next report is of
    bool malformed;
};

void on_report(void *context, const kestova::names::line_report &r) noexcept {
    auto &c = *static_cast<report_check *>(context);
    if (r.what == kestova::names::line_event::file_read) return;  // the file's, after its lines
    FUZZ_CHECK(!c.malformed);  // nothing after the line that ends the reading
    if (r.what == kestova::names::line_event::malformed) {
        c.malformed = true;
        return;
    }
    FUZZ_CHECK(c.next < entry_count);
    const entry &e = entries[c.next++];
    FUZZ_CHECK(r.number == e.number);
    FUZZ_CHECK(strlen(e.name) == r.name_len && memcmp(r.name, e.name, r.name_len) == 0);
    const bool in_range = e.number >= 0 && e.number < table_size;
    FUZZ_CHECK((r.what == kestova::names::line_event::entry) == in_range);
    if (in_range) FUZZ_CHECK(r.stored != nullptr && strcmp(r.stored, e.name) == 0);
}

void check(const subject &s, const char *(&want)[table_size]) {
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
            snprintf(text, sizeof text, s.unnamed, i);
            FUZZ_CHECK(got == buf && strcmp(got, text) == 0);
        }
    }
    for (int i = 0; i < table_size; ++i) {
        if (want[i] == nullptr) continue;
        int lowest = 0;
        while (want[lowest] == nullptr || strcmp(want[lowest], want[i]) != 0) ++lowest;
        for (int twice = 0; twice < 2; ++twice) {  // the second from the cache
            uint32_t id = 77;
            FUZZ_CHECK(s.a2n(&id, want[i]) == 0);
            FUZZ_CHECK(id == uint32_t(lowest));
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    kestova_fuzz::confdir::make();
    alloc_follow::install();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    entry_count = 0;
    bool malformed = false;
    kestova_fuzz::db_pieces(data, size, [&](const char *piece) {
        kestova_fuzz::db_line l;
        kestova_fuzz::db_model(piece, &l);
        if (l.what == kestova_fuzz::db_kind::malformed) return !(malformed = true);
        if (l.what == kestova_fuzz::db_kind::entry) {
            entries[entry_count].number = l.number;
            memcpy(entries[entry_count].name, l.name, sizeof l.name);
            ++entry_count;
        }
        return entry_count < sizeof entries / sizeof entries[0];
    });
    if (entry_count == sizeof entries / sizeof entries[0]) return 0;  // longer than the model keeps

    kestova_fuzz::confdir::write_input(data, size);
    for (const subject &s : subjects) {
        const kestova::names::database &db = kestova::names::database_of(s.kind);
        const char *want[table_size] = {};
        for (const auto &b : db.builtins) want[b.id] = b.name;
        for (const auto &b : db.load_names) want[b.id] = b.name;
        for (size_t e = 0; e < entry_count; ++e) {
            int32_t n = entries[e].number;
            if (n >= 0 && n < table_size) want[n] = entries[e].name;
        }
        report_check reported{0, false};
        alloc_follow::start();
        const kestova::names::load_result r =
            kestova::names::load_table(s.kind, kestova_fuzz::confdir::input_path(), on_report,
                                       &reported);
        FUZZ_CHECK(r.outcome == kestova::names::file_outcome::read);
        FUZZ_CHECK(reported.next == entry_count && reported.malformed == malformed);
        check(s, want);
        kestova::names::reset_table(s.kind);
        alloc_follow::stop();
        for (size_t k = 0; k < alloc_follow::count(); ++k)
            FUZZ_CHECK(alloc_follow::blocks()[k] == nullptr);  // else: a block the reset left
    }
    return 0;
}
