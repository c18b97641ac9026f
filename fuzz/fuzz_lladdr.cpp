// SPDX-License-Identifier: MIT
// Copyright the kestova developers
// ll_addr_a2n with several output sizes, checked against get_addr_1 for
// dotted text and otherwise against what sscanf "%x" gives per component
// where unsigned long has 32 bits (the host's sscanf truncates
// "100000000" to 0 instead); the text may only lose colons.  ll_addr_n2a of the input bytes with the tunnel
// and other link types and every buffer size, the hexadecimal text read
// back to the same bytes.
#include <kestova.h>

#include "fuzz_support.h"

#include <arpa/inet.h>
#include <sys/socket.h>

namespace {

using kestova_fuzz::heap_block;
using kestova_fuzz::untouched;
using kestova_fuzz::heap_text;

void text_to_bytes(const char *text, int out_size) {
    const size_t n = out_size > 0 ? size_t(out_size) : 0;
    heap_block out(n);
    memset(out.data(), untouched, n);
    heap_text copy(text);
    const size_t len = strlen(text);
    int ret = ll_addr_a2n(out.bytes(), out_size, copy.data());

    // The text only lost colons, each to a NUL.
    for (size_t i = 0; i <= len; ++i)
        FUZZ_CHECK(copy.data()[i] == text[i] || (text[i] == ':' && copy.data()[i] == '\0'));

    if (strchr(text, '.') != nullptr) {
        net_prefix p;
        bool ok = get_addr_1(&p, text, AF_INET) == 0;
        FUZZ_CHECK(ret == (ok && out_size >= 4 ? 4 : -1));
        if (ret == 4) FUZZ_CHECK(memcmp(out.data(), p.data, 4) == 0);
        for (size_t i = ret == 4 ? 4 : 0; i < n; ++i) FUZZ_CHECK(out.bytes()[i] == untouched);
        return;
    }
    if (out_size <= 0) {
        FUZZ_CHECK(ret == 0);
        return;
    }

    // Component by component, as a 32-bit sscanf "%x" reads them: a
    // strtoul number in base 16 that takes at least one digit.
    const char *c = text;
    int stored = 0;
    bool ok = true;
    for (;;) {
        const char *colon = strchr(c, ':');
        size_t clen = colon ? size_t(colon - c) : strlen(c);
        heap_text component(reinterpret_cast<const uint8_t *>(c), clen);
        const char *end;
        uint32_t v = kestova_fuzz::strtoul32(component.data(), &end, 16);
        if (end == component.data() || v > 255) {
            ok = false;
            break;
        }
        FUZZ_CHECK(stored < out_size && out.bytes()[stored] == v);
        ++stored;
        if (colon == nullptr || stored == out_size) break;
        c = colon + 1;
    }
    FUZZ_CHECK(ret == (ok ? stored : -1));
    for (size_t i = size_t(stored); i < n; ++i) FUZZ_CHECK(out.bytes()[i] == untouched);
}

void bytes_to_text(const uint8_t *data, size_t n, int type) {
    heap_block addr(n);
    memcpy(addr.data(), data, n);

    const bool ip4 = n == 4 && (type == 768 || type == 776 || type == 778);
    const bool ip6 = n == 16 && type == 769;
    char want[3 * 40 + 1] = "";
    if (ip4 || ip6) {
        FUZZ_CHECK(inet_ntop(ip4 ? AF_INET : AF_INET6, data, want, sizeof want) == want);
    } else {
        for (size_t i = 0; i < n; ++i) {
            char pair[4];
            snprintf(pair, sizeof pair, i ? ":%02x" : "%02x", data[i]);
            strcat(want, pair);
        }
    }
    const size_t need = strlen(want) + 1;

    for (size_t size = 0; size <= need + 1; ++size) {
        heap_block buf(size);
        memset(buf.data(), untouched, size);
        const char *r = ll_addr_n2a(addr.bytes(), int(n), type, buf.data(), int(size));
        if (ip4 || ip6) {
            FUZZ_CHECK(r == (size >= need ? buf.data() : nullptr));
        } else {
            FUZZ_CHECK(r == buf.data());
        }
        if (r == nullptr || size < need) continue;
        if (n == 0) {
            for (size_t i = 0; i < size; ++i) FUZZ_CHECK(buf.bytes()[i] == untouched);
            continue;
        }
        FUZZ_CHECK(strcmp(r, want) == 0);
        if (ip4 || ip6) continue;

        // Read back into exactly n bytes.
        heap_text text(r);
        heap_block back(n);
        FUZZ_CHECK(ll_addr_a2n(back.bytes(), int(n), text.data()) == int(n));
        FUZZ_CHECK(memcmp(back.data(), data, n) == 0);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    heap_text text(data, size);
    static const int sizes[] = {-1, 0, 1, 3, 4, 6, 8, 16, 32};
    for (int out_size : sizes) text_to_bytes(text.data(), out_size);

    // The hexadecimal form with every buffer size; the IP forms of the
    // tunnel types, and the other pairings of type and length.
    const size_t n = size < 12 ? size : 12;
    bytes_to_text(data, n, 1);
    static const int types[] = {768, 769, 776, 778, 0, -1, 65535};
    for (int type : types) {
        if (size >= 4) bytes_to_text(data, 4, type);
        if (size >= 16) bytes_to_text(data, 16, type);
    }
    return 0;
}
