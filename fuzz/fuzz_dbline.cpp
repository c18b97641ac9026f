// The name database line classifier against the C library's sscanf with
// the four formats, on pieces as fgets delivers them (at most 511 bytes,
// a newline only at the end).  The host's sscanf gives the structure (which
// format matches, where the number and the name lie); the number is then
// converted from the bytes sscanf took as a 32-bit long would hold it, the
// host's sscanf keeping only the low 32 bits of a 64-bit conversion.
#include "names/dbline.h"

#include "fuzz_support.h"

#include <climits>
#include <cstdio>
#include <cstdlib>

namespace {

namespace db = kestova::dbline;

struct expected {
    db::kind what;
    int32_t number;
    const char *text;
    char name[db::piece_buffer_size];
};

int32_t strtol32(const char *text) {
    char *end;
    long v = strtol(text, &end, 10);
    return v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : int32_t(v);
}

void model(const char *piece, expected *e) {
    const char *p = piece;
    while (*p == ' ' || *p == '\t') ++p;
    e->text = p;
    if (*p == '#' || *p == '\n' || *p == '\0') {
        e->what = db::kind::ignored;
        return;
    }
    struct format {
        const char *with_positions;
        bool hex;
    };
    // The forms ending in " #" accept no line that the ones ending in
    // "\n" refuse: both need the number and the name, and the trailing
    // directive then matches whatever follows.
    static const format formats[] = {{"0x%n%x%n %s\n", true},
                                     {"0x%n%x%n %s #", true},
                                     {"%n%d%n %s\n", false},
                                     {"%n%d%n %s #", false}};
    for (const format &f : formats) {
        int from = -1, to = -1;
        int ignored;
        if (sscanf(p, f.with_positions, &from, &ignored, &to, e->name) != 2) continue;
        char number[db::piece_buffer_size];
        memcpy(number, p + from, size_t(to - from));
        number[to - from] = '\0';
        const char *end;
        e->number = f.hex ? int32_t(kestova_fuzz::strtoul32(number, &end, 16)) : strtol32(number);
        e->what = db::kind::entry;
        return;
    }
    e->what = db::kind::malformed;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // A piece: what fgets stores in a 512-byte buffer.
    size_t n = size < size_t(db::piece_buffer_size - 1) ? size : size_t(db::piece_buffer_size - 1);
    if (const void *nl = memchr(data, '\n', n)) n = size_t(static_cast<const uint8_t *>(nl) - data) + 1;
    kestova_fuzz::heap_text piece(data, n);

    expected want;
    model(piece.data(), &want);
    db::line got = db::classify(piece.data());
    FUZZ_CHECK(got.what == want.what);
    if (got.what != db::kind::ignored) FUZZ_CHECK(got.text == want.text);
    if (got.what != db::kind::entry) return 0;
    FUZZ_CHECK(got.number == want.number);
    FUZZ_CHECK(got.name_len == strlen(want.name));
    FUZZ_CHECK(memcmp(got.name, want.name, got.name_len) == 0);
    FUZZ_CHECK(got.name >= piece.data() && got.name + got.name_len <= piece.data() + n);
    return 0;
}
