// SPDX-License-Identifier: MIT
// Copyright the kestova developers
// Many threads making their first conversions at the same moment, then
// converting different names and numbers at once: every table kind, the
// IP protocol names and the clock rate.  Each run is a fresh process with
// its own files (a routing table file of 100,000 lines), the threads
// released together by a barrier; every answer is checked, and each
// database file must be opened exactly once (counted with inotify).
#include <kestova.h>

#include "emulation.h"
#include "scenario.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <pthread.h>
#include <string>
#include <sys/inotify.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace kestova_test;

constexpr unsigned thread_count = 12;
constexpr unsigned table_lines = 100000;

unsigned table_id(unsigned i) { return 1000 + 7 * i; }  // every bucket, no duplicates
std::string table_name(unsigned i) { return "table_" + std::to_string(i); }

std::string rt_tables_text() {
    std::string text = "# routing tables\n254 mymain\n";
    for (unsigned i = 0; i < table_lines; ++i)
        text += std::to_string(table_id(i)) + "\t" + table_name(i) + "\n";
    return text;
}

// Protocols 100..140, named p100..p140.
constexpr int first_proto = 100, proto_count = 41;
std::string protocols_text() {
    std::string text = "# the test's protocols\n";
    for (int p = first_proto; p < first_proto + proto_count; ++p)
        text += "p" + std::to_string(p) + "\t" + std::to_string(p) + "\tP" + std::to_string(p) + "\n";
    return text;
}

const file_set &files() {
    static const file_set f = {
        {"rt_tables", rt_tables_text()},
        {"rt_protos", "100 alpha\n101 beta\n2 mykernel\n"},
        {"rt_scopes", "100 scope100\n"},
        {"rt_realms", "5 realm5\n"},
        {"rt_dsfield", "0x10 ds16\n"},
        {"/etc/protocols", protocols_text()},
    };
    return f;
}

constexpr const char *database_files[] = {"rt_tables", "rt_protos", "rt_scopes", "rt_realms",
                                          "rt_dsfield"};

// One thread's findings.
struct findings {
    unsigned wrong = 0;
    std::string first;  // the first wrong answer
    // Names inet_proto_n2a returned from the library, with the text they
    // had then: it must not change for the life of the process.
    std::vector<std::pair<const char *, std::string>> kept;

    void expect(bool ok, const std::string &what) {
        if (ok) return;
        if (wrong++ == 0) first = what;
    }
};

struct shared {
    pthread_barrier_t start, loaded;
    unsigned rounds;
    findings found[thread_count];
};

void expect_number(findings &f, int (*a2n)(uint32_t *, const char *), const char *name,
                   uint32_t want) {
    uint32_t id = 0;
    f.expect(a2n(&id, name) == 0 && id == want,
             std::string(name) + " gave " + std::to_string(id) + ", not " + std::to_string(want));
}

template <class Id>
void expect_name(findings &f, const char *(*n2a)(Id, char *, int), Id id, const char *want) {
    char buf[32];
    const char *got = n2a(id, buf, sizeof buf);
    f.expect(strcmp(got, want) == 0,
             std::to_string(id) + " gave \"" + got + "\", not \"" + want + "\"");
}

void expect_protocol(findings &f, int proto) {
    const std::string name = "p" + std::to_string(proto);
    f.expect(inet_proto_a2n(name.c_str()) == proto, name + " gave another number");
    char buf[32];
    const char *got = inet_proto_n2a(proto, buf, sizeof buf);
    f.expect(name == got, std::to_string(proto) + " gave \"" + got + "\"");
    if (got != buf && f.kept.size() < 64) f.kept.emplace_back(got, got);
}

// The first conversion of each kind, every thread starting with another.
void first_use(findings &f, unsigned t) {
    for (unsigned step = 0; step < 8; ++step) {
        const unsigned k = (t * 7919 + step * 104729) % table_lines;
        switch ((t + step) % 8) {
        case 0: expect_number(f, rtnl_rttable_a2n, table_name(k).c_str(), table_id(k)); break;
        case 1: expect_name(f, rtnl_rttable_n2a, table_id(k), table_name(k).c_str()); break;
        case 2: expect_number(f, rtnl_rtprot_a2n, "alpha", 100); break;
        case 3: expect_name(f, rtnl_rtscope_n2a, 100, "scope100"); break;
        case 4: expect_number(f, rtnl_rtrealm_a2n, "realm5", 5); break;
        case 5: expect_name(f, rtnl_dsfield_n2a, 0x10, "ds16"); break;
        case 6: expect_protocol(f, first_proto + int(t % proto_count)); break;
        case 7: {
            unsigned ticks = 0;
            int raw = -1;
            f.expect(get_jiffies(&ticks, "2s", 10, &raw) == 0 && ticks == 500 && raw == 0,
                     "2s gave " + std::to_string(ticks) + " ticks");
            break;
        }
        }
    }
}

// Different names and numbers on every thread, so that the one-entry
// caches change all the time under the others.
void many(findings &f, unsigned t, unsigned rounds) {
    static const char *const builtin_tables[] = {"default", "main", "local", "mymain"};
    static const uint32_t builtin_ids[] = {253, 254, 255, 254};
    for (unsigned i = 0; i < rounds; ++i) {
        const unsigned k = (t * 2654435761u + i * 40503u) % table_lines;
        expect_number(f, rtnl_rttable_a2n, table_name(k).c_str(), table_id(k));
        expect_name(f, rtnl_rttable_n2a, table_id(k), table_name(k).c_str());
        expect_number(f, rtnl_rttable_a2n, builtin_tables[(i + t) % 4], builtin_ids[(i + t) % 4]);
        expect_name(f, rtnl_rttable_n2a, 254u, "mymain");
        expect_number(f, rtnl_rttable_a2n, std::to_string(k).c_str(), k);
        expect_protocol(f, first_proto + int((i * 13 + t) % proto_count));
        if (i % 4 == 0) {
            expect_number(f, rtnl_rtprot_a2n, (i + t) % 2 ? "alpha" : "beta", (i + t) % 2 ? 100 : 101);
            expect_number(f, rtnl_rtprot_a2n, "zebra", 11);
            expect_name(f, rtnl_rtprot_n2a, 2, "mykernel");
            expect_name(f, rtnl_rtscope_n2a, 253, "link");
            expect_number(f, rtnl_rtscope_a2n, (i + t) % 2 ? "host" : "scope100", (i + t) % 2 ? 254 : 100);
            expect_number(f, rtnl_dsfield_a2n, (i + t) % 2 ? "ds16" : "0", (i + t) % 2 ? 16 : 0);
            expect_number(f, rtnl_rtrealm_a2n, (i + t) % 2 ? "realm5" : "unknown", (i + t) % 2 ? 5 : 0);
        }
    }
}

struct thread_arg {
    shared *s;
    unsigned t;
};

void *thread_main(void *p) {
    auto *a = static_cast<thread_arg *>(p);
    findings &f = a->s->found[a->t];
    pthread_barrier_wait(&a->s->start);
    first_use(f, a->t);
    pthread_barrier_wait(&a->s->loaded);
    many(f, a->t, a->s->rounds);
    return nullptr;
}

// Opens of each database file seen on the configuration directory.
std::map<std::string, int> count_opens(int fd) {
    std::map<std::string, int> opens;
    alignas(inotify_event) char buf[64 * 1024];
    for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) {
        for (char *p = buf; p < buf + n;) {
            auto *e = reinterpret_cast<inotify_event *>(p);
            if ((e->mask & IN_OPEN) != 0 && e->len > 0) ++opens[e->name];
            p += sizeof(inotify_event) + e->len;
        }
    }
    return opens;
}

// One run, inside the scenario's fresh process: one line per thread with
// its wrong answers, then one line per database file with its opens.
void one_run(unsigned rounds) {
    setenv("HZ", "250", 1);
    const std::string dir = conf_path("");
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watch < 0 || inotify_add_watch(watch, dir.c_str(), IN_OPEN) < 0) {
        printf("no inotify\n");
        return;
    }
    static shared s;
    s.rounds = rounds;
    pthread_barrier_init(&s.start, nullptr, thread_count);
    pthread_barrier_init(&s.loaded, nullptr, thread_count);
    pthread_t threads[thread_count];
    thread_arg args[thread_count];
    for (unsigned t = 0; t < thread_count; ++t) {
        args[t] = {&s, t};
        if (pthread_create(&threads[t], nullptr, thread_main, &args[t]) != 0) abort();
    }
    for (pthread_t &th : threads) pthread_join(th, nullptr);
    for (findings &f : s.found) {
        for (const auto &[text, was] : f.kept) f.expect(was == text, "a kept name changed");
        printf("wrong %u %s\n", f.wrong, f.first.c_str());
    }
    const std::map<std::string, int> opens = count_opens(watch);
    for (const char *file : database_files) {
        auto it = opens.find(file);
        printf("opened %s %d\n", file, it == opens.end() ? 0 : it->second);
    }
}

TEST(Threads, FirstUseTogetherThenManyConversionsAtOnce) {
    // Each run is a fresh process; about 3 runs in 10 met the faults that
    // the first loads together used to have, so 20 runs catch them.
    const unsigned runs = kestova_test::under_valgrind() ? 2 : under_emulation ? 4 : 20;
    const unsigned rounds = kestova_test::under_valgrind() || under_emulation ? 200 : 3000;
    unsigned crashed = 0, wrong_runs = 0;
    for (unsigned run = 0; run < runs; ++run) {
        SCOPED_TRACE(::testing::Message() << "run " << run + 1);
        KESTOVA_SCENARIO(r, files(), [rounds] { one_run(rounds); });
        if (!r.child.returned) {
            ++crashed;
            ADD_FAILURE() << "signal " << r.child.signal << ", stderr: " << r.child.err;
            continue;
        }
        EXPECT_EQ(r.child.err, "");
        ASSERT_EQ(r.child.out.find("no inotify"), std::string::npos);
        std::string expected;
        for (unsigned t = 0; t < thread_count; ++t) expected += "wrong 0 \n";
        for (const char *file : database_files) expected += std::string("opened ") + file + " 1\n";
        if (r.child.out != expected) ++wrong_runs;
        EXPECT_EQ(r.child.out, expected);
    }
    EXPECT_EQ(crashed, 0u) << "of " << runs << " runs";
    EXPECT_EQ(wrong_runs, 0u) << "of " << runs << " runs";
}

}  // namespace
