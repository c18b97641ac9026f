// SPDX-License-Identifier: MIT
// Copyright the kestova developers
// The checked readers against the quiet ones and against models of their
// strict rules: the same readings without flags, the strict numbers as a
// model reads them, the quoted splitting as a model splits, makeargs' words
// without quotes; a record that agrees with the result (a code and a
// terminated text exactly on refusal); the word never written.
#include <kestova.h>

#include "fuzz_support.h"

#include <sys/socket.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

void check_record(const kestova_error &e, int result) {
    if (result >= 0) {
        FUZZ_CHECK(e.code == 0);
        return;
    }
    FUZZ_CHECK(e.code >= KESTOVA_E_SYNTAX && e.code <= KESTOVA_E_HOST_BITS);
    const void *nul = memchr(e.text, '\0', sizeof e.text);
    FUZZ_CHECK(nul != nullptr && e.text[0] != '\0' && strchr(e.text, '\n') == nullptr);
}

// The strict rules: digits of the base alone, "0x" in base 16 and 0, no
// leading zero before more digits in base 0; the value within high.
bool strict_model(const char *s, int base, uint64_t high, uint64_t *out) {
    if (base < 0 || base == 1 || base > 36) return false;
    if ((base == 16 || base == 0) && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        s += 2;
        base = 16;
    } else if (base == 0) {
        if (s[0] == '0' && s[1] >= '0' && s[1] <= '9') return false;
        base = 10;
    }
    unsigned __int128 v = 0;
    int digits = 0;
    for (; *s; ++s, ++digits) {
        int d = *s >= '0' && *s <= '9' ? *s - '0'
                : (*s | 0x20) >= 'a' && (*s | 0x20) <= 'z' ? (*s | 0x20) - 'a' + 10
                                                           : 99;
        if (d >= base) return false;
        v = v * unsigned(base) + unsigned(d);
        if (v > high) v = static_cast<unsigned __int128>(high) + 1;  // stays above
    }
    if (digits == 0 || v > high) return false;
    *out = uint64_t(v);
    return true;
}

bool is_sep(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The quoted splitting, a byte at a time into strings; false for a line
// it refuses (an unclosed quote, a final backslash).
bool quoted_model(const char *p, std::vector<std::string> *out) {
    for (;;) {
        while (is_sep(*p)) ++p;
        if (*p == '\0') return true;
        std::string w;
        while (*p != '\0' && !is_sep(*p)) {
            if (*p == '\'') {
                const char *close = strchr(p + 1, '\'');
                if (close == nullptr) return false;
                w.append(p + 1, close);
                p = close + 1;
            } else if (*p == '"') {
                for (++p;; ++p) {
                    if (*p == '\0') return false;
                    if (*p == '"') break;
                    if (*p == '\\' && (p[1] == '"' || p[1] == '\\')) ++p;
                    w += *p;
                }
                ++p;
            } else if (*p == '\\') {
                if (p[1] == '\0') return false;
                w += p[1];
                p += 2;
            } else {
                w += *p++;
            }
        }
        out->push_back(w);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    kestova_fuzz::heap_text word(data, size);
    const char *text = word.data();
    const std::string before(text);
    const int bases[] = {0, 10, 16, 8, 2, 36, 1, 37};
    const int base = bases[size ? data[0] % (sizeof bases / sizeof bases[0]) : 0];

    {
        kestova_error e;
        uint32_t v = 7;
        uint64_t m;
        const int r = kestova_parse_u32(&v, text, base, &e);
        check_record(e, r);
        const bool model = strict_model(text, base, UINT32_MAX, &m);
        FUZZ_CHECK((r == 0) == model);
        FUZZ_CHECK(r == 0 ? v == m : v == 7);
        uint8_t v8 = 7;
        FUZZ_CHECK((kestova_parse_u8(&v8, text, base, nullptr) == 0) ==
                   strict_model(text, base, 255, &m));
        uint64_t v64 = 7;
        const int r64 = kestova_parse_u64(&v64, text, base, &e);
        check_record(e, r64);
        FUZZ_CHECK((r64 == 0) == strict_model(text, base, UINT64_MAX, &m) && (r64 != 0 || v64 == m));
    }
    for (int family : {AF_UNSPEC, AF_INET, AF_INET6, AF_DECnet}) {
        net_prefix q, c;
        kestova_error e;
        const int qr = get_addr_1(&q, text, family);
        memset(&c, 0x5a, sizeof c);
        const int cr = kestova_parse_addr(&c, text, family, 0, &e);
        check_record(e, cr);
        FUZZ_CHECK(cr == qr && (qr != 0 || memcmp(&q, &c, sizeof q) == 0));
        kestova_fuzz::heap_text copy(text);
        const int qp = get_prefix_1(&q, copy.data(), family);
        const int cp = kestova_parse_prefix(&c, text, family, 0, &e);
        check_record(e, cp);
        if (strchr(text, '/') != nullptr && strlen(text) > 255)
            FUZZ_CHECK(cp == -1 && e.code == KESTOVA_E_LENGTH);
        else
            FUZZ_CHECK(cp == qp && (qp != 0 || memcmp(&q, &c, sizeof q) == 0));
        // The strict and network forms accept only what the plain one does.
        for (unsigned flags : {KESTOVA_ADDR_STRICT, KESTOVA_ADDR_NETWORK,
                               KESTOVA_ADDR_STRICT | KESTOVA_ADDR_NETWORK}) {
            const int f = kestova_parse_prefix(&c, text, family, flags, &e);
            check_record(e, f);
            FUZZ_CHECK(f != 0 || cp == 0);
        }
    }
    {
        unsigned char quiet[16], checked[17];
        kestova_fuzz::heap_text copy(text);
        const int q = ll_addr_a2n(quiet, 16, copy.data());
        kestova_error e;
        memset(checked, kestova_fuzz::untouched, sizeof checked);
        const int c = kestova_parse_lladdr(checked, 16, text, 0, &e);
        check_record(e, c);
        FUZZ_CHECK(checked[16] == kestova_fuzz::untouched);
        if (!(q == 16 && c == -1)) FUZZ_CHECK(c == q && (q <= 0 || memcmp(quiet, checked, size_t(q)) == 0));
    }
    {
        unsigned qt = 1, ct = 2;
        int qraw = 3, craw = 4;
        kestova_error e;
        const int q = get_jiffies(&qt, text, base, &qraw);
        const int c = kestova_parse_jiffies(&ct, text, base, &craw, &e);
        check_record(e, c);
        FUZZ_CHECK(c == q && (q != 0 || (ct == qt && craw == qraw)) && (q == 0 || (ct == 2 && craw == 4)));
    }
    {
        // Without quotes: makeargs' words, with slots for all of them.
        const size_t slots = strlen(text) / 2 + 2;
        std::vector<char *> a(slots), b(slots);
        kestova_fuzz::heap_text la(text), lb(text);
        const int na = makeargs(la.data(), a.data(), int(slots));
        kestova_error e;
        const int nb = kestova_split_words(lb.data(), b.data(), int(slots), 0, &e);
        check_record(e, nb);
        FUZZ_CHECK(na == nb && b[size_t(nb)] == nullptr);
        for (int i = 0; i < na; ++i) FUZZ_CHECK(strcmp(a[size_t(i)], b[size_t(i)]) == 0);
        // With quotes: the model's words, or a refusal where it refuses.
        std::vector<std::string> model;
        const bool ok = quoted_model(text, &model);
        kestova_fuzz::heap_text lq(text);
        const int nq = kestova_split_words(lq.data(), b.data(), int(slots), KESTOVA_SPLIT_QUOTES, &e);
        check_record(e, nq);
        FUZZ_CHECK(ok ? nq == int(model.size()) : nq == -1 && e.code == KESTOVA_E_SYNTAX);
        for (int i = 0; ok && i < nq; ++i) FUZZ_CHECK(model[size_t(i)] == b[size_t(i)]);
    }
    FUZZ_CHECK(before == text);
    return 0;
}
