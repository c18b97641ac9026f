// SPDX-License-Identifier: MIT
// Copyright the kestova developers
// IP protocol names through the system's protocol database (its reentrant
// lookups), with one remembered answer per direction.  A cache is one
// pointer to a record that never changes: one per protocol and official
// name, kept for the life of the process in a list that grows under the
// protocol lock, so its name and number belong together and the name
// inet_proto_n2a returns from it stays valid for good.
#include <kestova.h>

#include "internal/bytesearch.h"
#include "internal/scan.h"
#include "names/internal.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <netdb.h>

#if !KESTOVA_HAVE_GETPROTOBYNAME_R
// --- C libraries without the reentrant lookups (musl) ------------------------
// musl's getprotobyname and getprotobynumber return one static record, so
// no two may run at once.  These give the reentrant lookups' contract over
// them: each runs under the protocol lock (which a fork treats as the load
// locks) and copies the official name into the caller's buffer before the
// lock is released.  The lock orders the library's own lookups only; the
// entries carry no aliases (musl's have none).
namespace {

template <class Lookup>
int locked_lookup(Lookup lookup, protoent *entry, char *buf, size_t size,
                  protoent **result) noexcept {
    static char *const no_aliases[] = {nullptr};
    *result = nullptr;
    int error = 0;
    const kestova::names::held_lock lock(kestova::names::protocol_lock);
    if (!lock.held()) return 0;  // a signal handler amid this thread's lookup: none
    if (const protoent *e = lookup()) {
        const size_t len = strlen(e->p_name);
        if (len < size) {
            memcpy(buf, e->p_name, len + 1);
            entry->p_name = buf;
            entry->p_aliases = const_cast<char **>(no_aliases);
            entry->p_proto = e->p_proto;
            *result = entry;
        } else {
            error = ERANGE;
        }
    }
    return error;
}

int getprotobyname_r(const char *name, protoent *entry, char *buf, size_t size,
                     protoent **result) noexcept {
    return locked_lookup([name] { return getprotobyname(name); }, entry, buf, size, result);
}

int getprotobynumber_r(int proto, protoent *entry, char *buf, size_t size,
                       protoent **result) noexcept {
    return locked_lookup([proto] { return getprotobynumber(proto); }, entry, buf, size, result);
}

}  // namespace
#endif

namespace {

struct proto_record {
    const proto_record *older;
    int proto;
    char name[16];  // an official name of at most 15 bytes
};

constinit const proto_record *records = nullptr;  // the newest, under the protocol lock
constinit const proto_record *a2n_cache = nullptr;  // atomic
constinit const proto_record *n2a_cache = nullptr;  // atomic

// Remembers the entry in the cache, through the record of proto and its
// official name, made when there is none yet (not without memory, nor amid
// this thread's own search).  Official names of 16 bytes or more are never
// remembered; a negative number empties the cache, as it can never answer.
void remember(const proto_record **cache, int proto, const char *official) noexcept {
    const size_t len = strlen(official);
    if (len >= sizeof proto_record::name) return;
    if (proto < 0) return __atomic_store_n(cache, nullptr, __ATOMIC_RELEASE);
    const kestova::names::held_lock lock(kestova::names::protocol_lock);
    if (!lock.held()) return;
    const proto_record *r = records;
    while (r != nullptr && (r->proto != proto || !kestova::same_text(r->name, official)))
        r = r->older;
    if (r == nullptr) {
        auto *fresh = static_cast<proto_record *>(malloc(sizeof(proto_record)));
        if (fresh == nullptr) return;
        *fresh = {records, proto, {}};
        memcpy(fresh->name, official, len + 1);
        r = records = fresh;
    }
    __atomic_store_n(cache, r, __ATOMIC_RELEASE);
}

// Runs one reentrant lookup, calling found(entry) when there is one; its
// buffer doubled from 1 KiB each time the C library asks for more.
template <class Lookup, class Found>
bool look_up(Lookup lookup, Found found) noexcept {
    constexpr size_t most = size_t(64) << 20;
    char first[1024];
    char *buf = first;
    size_t size = sizeof first;
    protoent entry, *result = nullptr;
    int error;
    while ((error = lookup(&entry, buf, size, &result)) == ERANGE && size < most) {
        char *bigger = static_cast<char *>(malloc(size * 2));
        if (bigger == nullptr) break;
        if (buf != first) free(buf);
        buf = bigger;
        size *= 2;
    }
    const bool ok = error == 0 && result != nullptr;
    if (ok) found(*result);
    if (buf != first) free(buf);
    return ok;
}

}  // namespace

extern "C" {

int inet_proto_a2n(const char *name) noexcept {
    // The cache comes first: an official name starting with a digit is
    // answered here, although the numeric form below would refuse it.
    if (const proto_record *c = __atomic_load_n(&a2n_cache, __ATOMIC_ACQUIRE);
        c != nullptr && kestova::same_text(c->name, name))
        return c->proto;
    if (name[0] >= '0' && name[0] <= '9') {
        // get_u8 in base 10.
        uint32_t v;
        return kestova::read_whole_u32_at_most(name, 10, UINT8_MAX, &v) ? int(v) : -1;
    }
    int proto = -1;
    look_up(
        [name](protoent *e, char *buf, size_t size, protoent **result) {
            return getprotobyname_r(name, e, buf, size, result);
        },
        [&proto](const protoent &e) {
            proto = e.p_proto;
            remember(&a2n_cache, e.p_proto, e.p_name);
        });
    return proto;
}

const char *inet_proto_n2a(int proto, char *buf, int len) noexcept {
    if (const proto_record *c = __atomic_load_n(&n2a_cache, __ATOMIC_ACQUIRE);
        c != nullptr && c->proto == proto)
        return c->name;
    const bool found = look_up(
        [proto](protoent *e, char *text, size_t size, protoent **result) {
            return getprotobynumber_r(proto, e, text, size, result);
        },
        [&](const protoent &e) {
            remember(&n2a_cache, proto, e.p_name);
            kestova::put_format(buf, len, "%s", e.p_name);
        });
    return found ? buf : kestova::put_format(buf, len, "ipproto-%d", proto);
}

}  // extern "C"
