// SPDX-License-Identifier: MIT
// Copyright the kestova developers
// The kernel and user clock rates.
#include <kestova.h>

#include "time/hz.h"

#include "internal/regular_file.h"
#include "internal/scan.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace kestova {

namespace {

constexpr int default_hz = 100;

// The rate the kernel's packet scheduler reports: the third field must be
// 1000000 and the fourth is the rate.  Each field is at most 8 hex
// characters, so the C library's %x gives the same 32-bit values on every
// host.  Anything but a regular file counts as a file that cannot be
// opened: a FIFO without a writer would block, a device might never end.
void read_psched(hz_source *s) noexcept {
    s->from = hz_source::origin::fallback;
    s->rate = default_hz;
    const regular_file file = open_regular_file(s->path);
    if (file.fd < 0) {
        s->why = file.not_regular ? hz_source::reason::not_regular : hz_source::reason::cannot_open;
        s->error = file.error;
        return;
    }
    FILE *f = fdopen(file.fd, "r");
    if (f == nullptr) {
        s->why = hz_source::reason::cannot_open;
        s->error = errno;
        close(file.fd);
        return;
    }
    unsigned int t2us, hz;
    int stored = fscanf(f, "%*08x%*08x%08x%08x", &t2us, &hz);
    fclose(f);
    if (stored != 2)
        s->why = hz_source::reason::not_four_hex;
    else if (t2us != 1000000)
        s->why = hz_source::reason::not_microsecond;
    else if (hz == 0)
        s->why = hz_source::reason::zero_rate;
    else {
        s->from = hz_source::origin::psched;
        s->rate = int(hz);
    }
}

void find_source(hz_source *s) noexcept {
    s->why = hz_source::reason::none;
    s->error = 0;
    s->path[0] = '\0';
    // "HZ" opens nothing; the paths are not taken from the caller's
    // environment in a set-user-ID, set-group-ID or capability-raised
    // process, which would open what its caller names.
    if (const char *hz = getenv("HZ")) {
        // strtol in base 10 with a 32-bit long.
        const char *end;
        int32_t v = scan_s32(hz, &end, 10);
        if (v != 0) {
            s->from = hz_source::origin::env;
            s->rate = v;
        } else {
            s->from = hz_source::origin::fallback;
            s->why = hz_source::reason::env_zero;
            s->rate = default_hz;
        }
        return;
    }
    // Paths from the environment are cut to 1022 bytes.
    if (const char *p = secure_getenv("PROC_NET_PSCHED"))
        snprintf(s->path, sizeof s->path, "%s", p);
    else if (const char *root = secure_getenv("PROC_ROOT"))
        snprintf(s->path, sizeof s->path, "%s/net/psched", root);
    else
        snprintf(s->path, sizeof s->path, "/proc/net/psched");
    read_psched(s);
}

}  // namespace

void find_hz(hz_source *s) noexcept {
    const int saved = errno;
    find_source(s);
    errno = saved;
}

}  // namespace kestova

extern "C" {

int __velmarch_hz_internal = 0;
int __velmarch_user_hz_internal = 0;

int __get_hz(void) noexcept { return kestova::kernel_hz(); }

int __get_user_hz(void) noexcept {
    const int saved = errno;
    const long hz = sysconf(_SC_CLK_TCK);
    errno = saved;
    return int(hz);
}

}  // extern "C"
