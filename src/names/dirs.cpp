// SPDX-License-Identifier: MIT
// Copyright the kestova developers
// Where the name files are looked for (fixed at the first load), and the
// loads a program asks for.
#include <kestova.h>

#include "names/internal.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace kestova::names {

namespace {

// Under the directories' lock until fixed.
char conf_dir[PATH_MAX], vendor_dir[PATH_MAX];
bool conf_given = false, vendor_given = false;
bool fixed = false;  // atomic

// The longest file name under a directory, with its "/".
constexpr size_t longest_name = sizeof "/rt_dsfield" - 1;

bool fits(const char *dir) noexcept { return strlen(dir) + longest_name < PATH_MAX; }

int set_dir(const char *dir, char (&to)[PATH_MAX], bool &given) noexcept {
    const held_lock lock{dirs_lock};
    if (__atomic_load_n(&fixed, __ATOMIC_ACQUIRE)) {
        errno = EBUSY;
        return -1;
    }
    if (dir != nullptr && !fits(dir)) {
        errno = ENAMETOOLONG;
        return -1;
    }
    given = dir != nullptr;
    if (given) strcpy(to, dir);
    return 0;
}

}  // namespace

name_dirs fixed_dirs() noexcept {
    if (!__atomic_load_n(&fixed, __ATOMIC_ACQUIRE)) {
        const held_lock lock{dirs_lock};
        if (!__atomic_load_n(&fixed, __ATOMIC_ACQUIRE)) {
            // Not in a set-user-ID, set-group-ID or capability program; an
            // empty or too long value is none.
            const char *env = secure_getenv("KESTOVA_CONFDIR");
            if (!conf_given) strcpy(conf_dir, env != nullptr && *env != '\0' && fits(env) ? env : configured_dir);
            if (!vendor_given) strcpy(vendor_dir, configured_vendor_dir);
            __atomic_store_n(&fixed, true, __ATOMIC_RELEASE);
        }
    }
    return {conf_dir, vendor_dir};
}

}  // namespace kestova::names

using namespace kestova::names;

extern "C" {

int kestova_set_confdir(const char *dir) noexcept { return set_dir(dir, conf_dir, conf_given); }

int kestova_set_vendordir(const char *dir) noexcept {
    return set_dir(dir, vendor_dir, vendor_given);
}

unsigned kestova_load_names(unsigned tables) noexcept {
    fixed_dirs();
    // The ids count the kinds from the last.
    static_assert(KESTOVA_TABLE_RTTABLES == 0 && KESTOVA_TABLE_RTPROTOS == 1 &&
                  KESTOVA_TABLE_RTSCOPES == 2 && KESTOVA_TABLE_RTREALMS == 3 &&
                  KESTOVA_TABLE_DSFIELD == unsigned(table_kind::routing_tables));
    unsigned loaded = 0;
    for (unsigned id = KESTOVA_TABLE_RTTABLES; id <= KESTOVA_TABLE_DSFIELD; ++id) {
        const auto kind = table_kind(KESTOVA_TABLE_DSFIELD - id);
        if ((tables & KESTOVA_TABLE_BIT(id)) != 0 &&
            (kind == table_kind::routing_tables ? ensure_routing_tables()
                                                : ensure_indexed_table(kind)))
            loaded |= KESTOVA_TABLE_BIT(id);
    }
    return loaded;
}

}  // extern "C"
