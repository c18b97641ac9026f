// SPDX-License-Identifier: MIT
// Copyright the kestova developers
// The name-to-number conversions of the name tables with the input as the
// name, and the number-to-name conversions with a number from the input
// and every buffer size.  No database file is present: the tables hold
// their built-in names, which are learnt here through the _n2a side.
#include <kestova.h>

#include "fuzz_support.h"

#include <initializer_list>
#include <netdb.h>
#include <strings.h>

namespace {

using kestova_fuzz::heap_block;

struct indexed {
    int (*a2n)(uint32_t *, const char *) noexcept;
    const char *(*n2a)(int, char *, int) noexcept;
    int base;
    const char *unnamed_format;  // for 0..255 without a name
    const char *names[256];
};

indexed tables[] = {
    {rtnl_dsfield_a2n, rtnl_dsfield_n2a, 16, "0x%02x", {}},
    {rtnl_rtrealm_a2n, rtnl_rtrealm_n2a, 0, "%d", {}},
    {rtnl_rtscope_a2n, rtnl_rtscope_n2a, 0, "%d", {}},
    {rtnl_rtprot_a2n, rtnl_rtprot_n2a, 0, "%d", {}},
};

const char *rttable_names[3];  // 253, 254, 255

// A whole unsigned 32-bit number in base, as strtoul with a 32-bit long.
bool whole_u32(const char *text, int base, uint32_t *v) {
    const char *end;
    *v = kestova_fuzz::strtoul32(text, &end, base);
    return *text != '\0' && end != text && *end == '\0';
}

void indexed_a2n(indexed &t, const char *text) {
    uint32_t id = 77777;
    int ret = t.a2n(&id, text);
    for (int i = 0; i < 256; ++i) {
        if (t.names[i] != nullptr && strcmp(t.names[i], text) == 0) {
            FUZZ_CHECK(ret == 0 && id == uint32_t(i));
            return;
        }
    }
    uint32_t v;
    bool number = whole_u32(text, t.base, &v) && v <= 255;
    FUZZ_CHECK(ret == (number ? 0 : -1));
    FUZZ_CHECK(id == (number ? v : 77777u));
}

void rttable_a2n(const char *text) {
    uint32_t id = 77777;
    int ret = rtnl_rttable_a2n(&id, text);
    for (uint32_t i = 0; i < 3; ++i) {
        if (strcmp(rttable_names[i], text) == 0) {
            FUZZ_CHECK(ret == 0 && id == 253 + i);
            return;
        }
    }
    uint32_t v;
    bool number = whole_u32(text, 0, &v);
    FUZZ_CHECK(ret == (number ? 0 : -1));
    FUZZ_CHECK(id == (number ? v : 77777u));
}

void ll_proto(const char *text) {
    uint16_t id = 7777;
    int ret = ll_proto_a2n(&id, text);
    uint16_t v;
    bool number = get_u16(&v, text, 0) == 0;
    if (ret != 0) {
        FUZZ_CHECK(!number && id == 7777);
        return;
    }
    char buf[16];
    const char *name = ll_proto_n2a(id, buf, sizeof buf);
    bool named = name != buf && strcasecmp(name, text) == 0;
    // A name of the table, or else the number ("ipv4" is a second name of
    // 0x0800, which prints as "ip").
    FUZZ_CHECK(named || strcasecmp(text, "ipv4") == 0 || (number && id == v));
}

void inet_proto(const char *text) {
    int ret = inet_proto_a2n(text);
    if (text[0] >= '0' && text[0] <= '9') {
        uint8_t v;
        FUZZ_CHECK(ret == (get_u8(&v, text, 10) == 0 ? int(v) : -1));
        return;
    }
    const protoent *p = getprotobyname(text);
    FUZZ_CHECK(ret == (p != nullptr ? p->p_proto : -1));
}

// Every buffer size up to two past the whole text; the text cut as
// snprintf cuts it, or (where allowed) one name of the library's, the same
// whatever the size.
template <class N2A>
void sizes(N2A n2a, const char *whole, bool library_name_allowed) {
    const size_t need = strlen(whole) + 1;
    const char *name = nullptr;
    for (size_t len = 0; len <= need + 1; ++len) {
        heap_block buf(len);
        memset(buf.data(), 0x5a, len);
        const char *got = n2a(buf.data(), int(len));
        if (got != buf.data()) {
            FUZZ_CHECK(library_name_allowed && (name == nullptr || got == name));
            name = got;
            for (size_t i = 0; i < len; ++i) FUZZ_CHECK(buf.data()[i] == 0x5a);
            continue;
        }
        for (size_t i = 0; i < len; ++i) {
            char want = i + 1 == len || i + 1 == need ? '\0' : i < need ? whole[i] : 0x5a;
            if (i >= need) break;
            FUZZ_CHECK(buf.data()[i] == want);
        }
    }
}

void numbers(int id) {
    char text[32];
    char small[32];
    for (indexed &t : tables) {
        bool in = id >= 0 && id <= 255;
        if (in && t.names[id] != nullptr) {
            FUZZ_CHECK(strcmp(t.n2a(id, small, sizeof small), t.names[id]) == 0);
            continue;
        }
        snprintf(text, sizeof text, in ? t.unnamed_format : "%d", id);
        sizes([&](char *b, int len) { return t.n2a(id, b, len); }, text, false);
    }

    uint32_t u = uint32_t(id);
    if (u >= 253 && u <= 255) {
        FUZZ_CHECK(strcmp(rtnl_rttable_n2a(u, small, sizeof small), rttable_names[u - 253]) == 0);
    } else {
        snprintf(text, sizeof text, "%u", u);
        sizes([&](char *b, int len) { return rtnl_rttable_n2a(u, b, len); }, text, false);
    }

    snprintf(text, sizeof text, "[%d]", id);
    sizes([&](char *b, int len) { return ll_type_n2a(id, b, len); }, text, true);
    sizes([&](char *b, int len) { return ll_proto_n2a(id, b, len); }, text, true);
}

void ip_protocol_number(int id) {
    char text[32];
    // The official name of the protocol database (whole in the library's
    // cache buffer, cut in the caller's), or the number.
    const protoent *p = getprotobynumber(id);
    if (p != nullptr) {
        snprintf(text, sizeof text, "%s", p->p_name);
    } else {
        snprintf(text, sizeof text, "ipproto-%d", id);
    }
    for (size_t len = 1; len <= strlen(text) + 2; ++len) {
        heap_block buf(len);
        const char *got = inet_proto_n2a(id, buf.data(), int(len));
        if (got != buf.data()) {
            FUZZ_CHECK(p != nullptr && strcmp(got, text) == 0);
        } else {
            FUZZ_CHECK(strlen(got) < len && strncmp(got, text, len - 1) == 0);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    setprotoent(1);  // the protocol database stays open between lookups
    for (indexed &t : tables) {
        uint32_t id;
        t.a2n(&id, "");  // loads the table (no name is empty)
        char buf[16];
        for (int i = 0; i < 256; ++i) {
            const char *n = t.n2a(i, buf, sizeof buf);
            if (n != buf) t.names[i] = n;
        }
    }
    char buf[16];
    for (uint32_t i = 0; i < 3; ++i) rttable_names[i] = rtnl_rttable_n2a(253 + i, buf, sizeof buf);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    kestova_fuzz::heap_text text(data, size);
    for (indexed &t : tables) indexed_a2n(t, text.data());
    rttable_a2n(text.data());
    ll_proto(text.data());
    inet_proto(text.data());

    int id = 0;
    memcpy(&id, data, size < sizeof id ? size : sizeof id);
    numbers(id);
    numbers(id & 0xff);
    numbers(int(uint16_t(id)));
    ip_protocol_number(size > 4 ? id : id & 0xff);
    return 0;
}
