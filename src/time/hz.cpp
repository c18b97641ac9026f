// The kernel and user clock rates.
#include <kestova.h>

#include "internal/regular_file.h"
#include "internal/scan.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

constexpr int default_hz = 100;

// The rate the kernel's packet scheduler reports: the third field must be
// 1000000 and the fourth is the rate.  Each field is at most 8 hex
// characters, so the C library's %x gives the same 32-bit values on every
// host.  Anything but a regular file counts as a file that cannot be
// opened: a FIFO without a writer would block, a device might never end.
int psched_hz(const char *path) noexcept {
    const kestova::regular_file file = kestova::open_regular_file(path);
    if (file.fd < 0) return default_hz;
    FILE *f = fdopen(file.fd, "r");
    if (f == nullptr) {
        close(file.fd);
        return default_hz;
    }
    unsigned int t2us, hz;
    int stored = fscanf(f, "%*08x%*08x%08x%08x", &t2us, &hz);
    fclose(f);
    if (stored != 2 || t2us != 1000000 || hz == 0) return default_hz;
    return int(hz);
}

}  // namespace

extern "C" {

int __velmarch_hz_internal = 0;
int __velmarch_user_hz_internal = 0;

int __get_hz(void) noexcept {
    if (const char *hz = getenv("HZ")) {
        // strtol in base 10 with a 32-bit long; errno is left as it was.
        int saved = errno;
        const char *end;
        int32_t v = kestova::scan_s32(hz, &end, 10);
        errno = saved;
        return v != 0 ? v : default_hz;
    }
    // Paths from the environment are cut to 1022 bytes.
    char path[1023];
    if (const char *p = getenv("PROC_NET_PSCHED"))
        snprintf(path, sizeof path, "%s", p);
    else if (const char *root = getenv("PROC_ROOT"))
        snprintf(path, sizeof path, "%s/net/psched", root);
    else
        return psched_hz("/proc/net/psched");
    return psched_hz(path);
}

int __get_user_hz(void) noexcept {
    return int(sysconf(_SC_CLK_TCK));
}

}  // extern "C"
