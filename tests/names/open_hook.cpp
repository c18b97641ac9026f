// SPDX-License-Identifier: MIT
// Copyright the kestova developers
#include "open_hook.h"

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

extern "C" int __real_open(const char *path, int flags, ...);
extern "C" int __real_open64(const char *path, int flags, ...);

namespace kestova_test::open_hook {

namespace {

struct rule {
    std::string path;
    std::string target;  // empty: the path itself
    std::atomic<int> opens{0};
    std::atomic<int> fail_left{0};
    std::atomic<int> error{0};
};

constexpr int max_rules = 8;
rule rules[max_rules];
int rule_count = 0;
std::atomic<bool> held{false};
std::atomic<int> waiters{0};

rule &rule_of(const std::string &path) {
    for (int i = 0; i < rule_count; ++i)
        if (rules[i].path == path) return rules[i];
    if (rule_count == max_rules) abort();
    rules[rule_count].path = path;
    return rules[rule_count++];
}

using open_call = int (*)(const char *, int, ...);

int hooked_open(open_call real, const char *path, int flags, mode_t mode) noexcept {
    for (int i = 0; i < rule_count; ++i) {
        rule &r = rules[i];
        if (r.path != path) continue;
        r.opens.fetch_add(1);
        if (held.load()) {
            waiters.fetch_add(1);
            while (held.load()) sched_yield();
            waiters.fetch_sub(1);
        }
        for (int left = r.fail_left.load(); left > 0;)
            if (r.fail_left.compare_exchange_weak(left, left - 1)) {
                errno = r.error.load();
                return -1;
            }
        return real(r.target.empty() ? path : r.target.c_str(), flags, mode);
    }
    return real(path, flags, mode);
}

mode_t mode_of(int flags, va_list args) {
    return (flags & O_CREAT) != 0 ? mode_t(va_arg(args, int)) : 0;
}

}  // namespace

std::string write_file(const std::string &content) {
    char name[] = "/tmp/kestova-hook-XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0 || write(fd, content.data(), content.size()) != ssize_t(content.size()))
        abort();
    close(fd);
    return name;
}

void redirect(const std::string &path, const std::string &target) {
    rule_of(path).target = target;
}

void fail(const std::string &path, int error, int count) {
    // The failures end before the errno changes: an open that takes one
    // meanwhile still fails with the errno it was set for.
    rule &r = rule_of(path);
    r.fail_left.store(0);
    if (count <= 0) return;
    r.error.store(error);
    r.fail_left.store(count);
}

int opens(const std::string &path) { return rule_of(path).opens.load(); }

void hold() { held.store(true); }
void release() { held.store(false); }
bool waiting() { return waiters.load() > 0; }

}  // namespace kestova_test::open_hook

// Every open of the program, the library's among them.  open64 is the
// same call where off_t is 64 bits, and the one a build with 64-bit
// offsets on a 32-bit target makes.
extern "C" int __wrap_open(const char *path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = kestova_test::open_hook::mode_of(flags, args);
    va_end(args);
    return kestova_test::open_hook::hooked_open(__real_open, path, flags, mode);
}

extern "C" int __wrap_open64(const char *path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = kestova_test::open_hook::mode_of(flags, args);
    va_end(args);
    return kestova_test::open_hook::hooked_open(__real_open64, path, flags, mode);
}
