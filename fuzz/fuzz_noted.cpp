// SPDX-License-Identifier: MIT
// Copyright the kestova developers
// The noted readers against the exported ones: on every word the same
// result, the same output and the same cuts in the text; and a record that
// agrees with the result: a reason exactly when the word is refused, and
// every position it names inside the word.
#include <kestova.h>

#include "fuzz_support.h"

#include "internal/diag.h"

#include <sys/socket.h>

#include <cstring>
#include <initializer_list>

namespace {

using kestova::diag;
using kestova::refusal;

// The record of a reading, refused or not, of a word of len bytes.
void check_record(const diag &d, bool refused, size_t len) {
    FUZZ_CHECK(refused == (d.why != refusal::none));
    // Both ends are allowed: for a 3-byte word, -1 to 3 pass, 3 being the place of the terminator.
    FUZZ_CHECK(d.offset >= -1 && d.offset <= int(len));
    FUZZ_CHECK(d.part >= -1 && d.part <= int(len));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    kestova_fuzz::heap_text word(data, size);
    const char *text = word.data();
    // The text ends at the first NUL of the input, so len can be less than size; positions in a
    // record are measured against len.
    const size_t len = strlen(text);

    // The first byte picks a base, inside the contract or not.
    const int bases[] = {0, 10, 16, 8, 2, 36, 1, 37, -1};
    // The byte stays part of the word as well: '1' is 49, 49 % 9 is 4, so base 2. An empty input
    // takes base 0 without reading data[0].
    const int base = bases[size ? data[0] % (sizeof bases / sizeof bases[0]) : 0];
    {
        diag d;
        uint32_t u = 7, u_ref = 7;
        const int r = kestova::noted_unsigned(&u, text, base, UINT8_MAX, &d);
        uint8_t u8 = 7;
        FUZZ_CHECK(r == get_u8(&u8, text, base));
        FUZZ_CHECK(r != 0 || u == u8);
        check_record(d, r != 0, len);
        diag d32;
        // u still holds what the 8-bit reading left, so when both readings refuse the word, the
        // check below also needs the first one to have left u at 7.
        const int r32 = kestova::noted_unsigned(&u, text, base, UINT32_MAX, &d32);
        FUZZ_CHECK(r32 == get_u32(&u_ref, text, base) && u == u_ref);
        check_record(d32, r32 != 0, len);
        diag ds;
        int32_t s = 7;
        int s_ref = 7;
        const int rs = kestova::noted_signed(&s, text, base, INT32_MIN, INT32_MAX, &ds);
        FUZZ_CHECK(rs == get_integer(&s_ref, text, base) && s == s_ref);
        check_record(ds, rs != 0, len);
        diag d64;
        uint64_t v = 7, v_ref = 7;
        const int r64 = kestova::noted_u64(&v, text, base, &d64);
        FUZZ_CHECK(r64 == get_u64(&v_ref, text, base) && v == v_ref);
        check_record(d64, r64 != 0, len);
    }
    for (int family : {AF_UNSPEC, AF_INET, AF_INET6, AF_DECnet}) {
        net_prefix a, a_ref;
        // Equal fill on both sides lets memcmp compare the whole record after a refusal too,
        // unwritten bytes included.
        memset(&a, 0x5a, sizeof a);
        memset(&a_ref, 0x5a, sizeof a_ref);
        diag d;
        const int r = kestova::noted_addr(&a, text, family, &d);
        FUZZ_CHECK(r == get_addr_1(&a_ref, text, family));
        FUZZ_CHECK(memcmp(&a, &a_ref, sizeof a) == 0);
        check_record(d, r != 0, len);
        // The prefix readers may write to their text, so each gets its own copy; word stays intact
        // for the later rounds.
        kestova_fuzz::heap_text p(data, size), p_ref(data, size);
        diag dp;
        const int rp = kestova::noted_prefix(&a, p.data(), family, &dp);
        FUZZ_CHECK(rp == get_prefix_1(&a_ref, p_ref.data(), family));
        FUZZ_CHECK(memcmp(&a, &a_ref, sizeof a) == 0);
        // size + 1 takes in the bytes after an inner NUL and the final terminator.
        FUZZ_CHECK(memcmp(p.data(), p_ref.data(), size + 1) == 0);
        check_record(dp, rp != 0, len);
    }
    for (int out_size : {0, 3, 6, 32}) {
        // New copies for each size, because a ':' turned into a NUL by one reading stays one.
        kestova_fuzz::heap_text t(data, size), t_ref(data, size);
        unsigned char out[32], out_ref[32];
        memset(out, 0x5a, sizeof out);
        memset(out_ref, 0x5a, sizeof out_ref);
        diag d;
        const int r = kestova::noted_lladdr(out, out_size, t.data(), &d);
        FUZZ_CHECK(r == ll_addr_a2n(out_ref, out_size, t_ref.data()));
        FUZZ_CHECK(memcmp(out, out_ref, sizeof out) == 0);
        FUZZ_CHECK(memcmp(t.data(), t_ref.data(), size + 1) == 0);
        // Success returns the number of bytes stored, so only a negative result is a refusal.
        check_record(d, r < 0, len);
        uint8_t hex[32], hex_ref[32];
        memset(hex, 0x5a, sizeof hex);
        memset(hex_ref, 0x5a, sizeof hex_ref);
        diag dh;
        const bool refused = kestova::noted_hexstring(text, hex, out_size, &dh) == nullptr;
        FUZZ_CHECK(refused == (hexstring_a2n(text, hex_ref, out_size) == nullptr));
        // Compared after a refusal too: "aa:zz" with room for 6 leaves 0xaa, then 0x5a throughout.
        FUZZ_CHECK(memcmp(hex, hex_ref, sizeof hex) == 0);
        check_record(dh, refused, len);
    }
    {
        unsigned int t = 7, t_ref = 7;
        // 5 is neither of the values the reader stores (0 or 1), so a raw left unwritten on one
        // side only shows up.
        int raw = 5, raw_ref = 5;
        diag d;
        const int r = kestova::noted_jiffies(&t, text, base, &raw, &d);
        FUZZ_CHECK(r == get_jiffies(&t_ref, text, base, &raw_ref));
        FUZZ_CHECK(t == t_ref && raw == raw_ref);
        check_record(d, r != 0, len);
    }
    return 0;
}
