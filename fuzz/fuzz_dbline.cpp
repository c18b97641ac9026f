// SPDX-License-Identifier: MIT
// Copyright the kestova developers
// The name database line classifier against the C library's sscanf with
// the four formats (dbline_model.h), on pieces as fgets delivers them: at
// most 511 bytes, a newline only at the end.
#include "internal/dbline.h"

#include "dbline_model.h"

namespace {

namespace db = kestova::dbline;
using kestova_fuzz::db_kind;

db_kind kind_of(db::kind k) {
    return k == db::kind::ignored ? db_kind::ignored : k == db::kind::entry ? db_kind::entry : db_kind::malformed;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // A piece: what fgets stores in a 512-byte buffer.
    size_t n = size < size_t(db::piece_buffer_size - 1) ? size : size_t(db::piece_buffer_size - 1);
    if (const void *nl = memchr(data, '\n', n)) n = size_t(static_cast<const uint8_t *>(nl) - data) + 1;
    kestova_fuzz::heap_text piece(data, n);

    kestova_fuzz::db_line want;
    kestova_fuzz::db_model(piece.data(), &want);
    db::line got = db::classify(piece.data());
    FUZZ_CHECK(kind_of(got.what) == want.what);
    if (got.what != db::kind::ignored) FUZZ_CHECK(got.text == want.text);
    if (got.what != db::kind::entry) return 0;
    FUZZ_CHECK(got.number == want.number);
    FUZZ_CHECK(got.name_len == strlen(want.name));
    FUZZ_CHECK(memcmp(got.name, want.name, got.name_len) == 0);
    FUZZ_CHECK(got.name >= piece.data() && got.name + got.name_len <= piece.data() + n);
    return 0;
}
