// IP protocol names through the system's protocol database, with one
// remembered answer per direction.
#include <kestova.h>

#include "internal/diag.h"
#include "names/internal.h"

#include <cstring>
#include <netdb.h>

namespace {

struct proto_cache {
    int proto;     // -1: empty
    char name[16]; // an official name of at most 15 bytes
};

constinit proto_cache a2n_cache{-1, {}};
constinit proto_cache n2a_cache{-1, {}};

// Official names of 16 bytes or more are never remembered.
void remember(proto_cache *c, int proto, const char *official) noexcept {
    size_t n = strlen(official);
    if (n >= sizeof c->name) return;
    c->proto = proto;
    memcpy(c->name, official, n + 1);
}

}  // namespace

extern "C" {

int inet_proto_a2n(const char *name) noexcept {
    // The cache comes first: an official name starting with a digit is
    // answered here, although the numeric form below would refuse it.
    if (a2n_cache.proto >= 0 && strcmp(a2n_cache.name, name) == 0) return a2n_cache.proto;
    if (name[0] >= '0' && name[0] <= '9') {
        // get_u8 in base 10.
        uint32_t v;
        return kestova::noted_unsigned(&v, name, 10, UINT8_MAX, nullptr) == 0 ? int(v) : -1;
    }
    const protoent *pe = getprotobyname(name);
    if (pe == nullptr) return -1;
    remember(&a2n_cache, pe->p_proto, pe->p_name);
    return pe->p_proto;
}

const char *inet_proto_n2a(int proto, char *buf, int len) noexcept {
    if (n2a_cache.proto >= 0 && n2a_cache.proto == proto) return n2a_cache.name;
    const protoent *pe = getprotobynumber(proto);
    if (pe == nullptr) return kestova::names::put_format(buf, len, "ipproto-%d", proto);
    remember(&n2a_cache, proto, pe->p_name);
    return kestova::names::put_format(buf, len, "%s", pe->p_name);
}

}  // extern "C"
