/* SPDX-License-Identifier: MIT */
/* Copyright the kestova developers */
/*
 * A fork from a signal handler that interrupted an IP protocol lookup of
 * the library, in a program linked with its static archive and the C
 * library's protocol lookups wrapped (-Wl,--wrap=...): the first lookup
 * that reaches the C library raises SIGUSR1 first, and the handler forks.
 * Where the library orders the C library's lookups by a lock of its own
 * (musl), the interrupted lookup holds it: the fork must not wait for it,
 * the child makes its own lookup inside the handler, and both processes
 * end within seconds (SIGALRM ends a hung one, which fails the test).
 * Where the lookups need no lock (glibc) the same holds trivially.
 */
#define _XOPEN_SOURCE 700

#include <kestova.h>

#include <netdb.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

static volatile sig_atomic_t armed = 1;
static pid_t child = -1;
static int child_status = -1;

static void fork_in_handler(int sig) {
    (void)sig;
    child = fork();
    if (child == 0) {
        alarm(10);
        /* A lookup of the child's own, through the same lock. */
        (void)inet_proto_a2n("udp");
        (void)inet_proto_n2a(17, (char[32]){0}, 32);
        _exit(0);
    }
    if (child > 0) waitpid(child, &child_status, 0);
}

static void arrive(void) {
    if (armed) {
        armed = 0;
        raise(SIGUSR1);
    }
}

#define WRAP(ret, name, params, args)     \
    ret __real_##name params;             \
    ret __wrap_##name params;             \
    ret __wrap_##name params {            \
        arrive();                         \
        return __real_##name args;        \
    }

WRAP(struct protoent *, getprotobyname, (const char *name), (name))
WRAP(struct protoent *, getprotobynumber, (int proto), (proto))
#ifdef __GLIBC__
WRAP(int, getprotobyname_r,
     (const char *name, struct protoent *e, char *buf, size_t size, struct protoent **result),
     (name, e, buf, size, result))
WRAP(int, getprotobynumber_r,
     (int proto, struct protoent *e, char *buf, size_t size, struct protoent **result),
     (proto, e, buf, size, result))
#endif

int main(void) {
    static const struct {
        const char *label;
        int by_name;
    } cases[] = {{"inet_proto_a2n", 1}, {"inet_proto_n2a", 0}};
    int failed = 0;
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        fflush(NULL);
        const pid_t p = fork();
        if (p == 0) {
            alarm(10);
            signal(SIGUSR1, fork_in_handler);
            char buf[32];
            if (cases[i].by_name)
                (void)inet_proto_a2n("tcp");
            else
                (void)inet_proto_n2a(6, buf, sizeof buf);
            _exit(child > 0 && WIFEXITED(child_status) && WEXITSTATUS(child_status) == 0 ? 0 : 3);
        }
        int status = -1;
        if (p < 0 || waitpid(p, &status, 0) != p) return 2;
        const int ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        printf("%s: %s\n", cases[i].label,
               ok                                                 ? "returned"
               : WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM ? "hung (ended by SIGALRM)"
                                                                    : "failed");
        failed |= !ok;
    }
    return failed;
}
