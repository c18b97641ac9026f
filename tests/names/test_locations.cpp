// SPDX-License-Identifier: MIT
// Copyright the kestova developers
// Where the name files are looked for: the directories a program sets
// (kestova_set_confdir, kestova_set_vendordir), KESTOVA_CONFDIR from the
// environment, the vendor directory's file where the configuration
// directory has none, the NAME.d/*.conf drop-ins of both, and
// kestova_load_names.  Each scenario runs in a fresh process with
// directories of its own (never the machine's).  The program's opens are
// wrapped (-Wl,--wrap=open,--wrap=open64) to count those of drop-ins.
#include <kestova.h>

#include "child.h"
#include "ci.h"
#include "emulation.h"
#include "setid_probe.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <ftw.h>
#include <functional>
#include <string>
#include <sys/auxv.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern "C" int __real_open(const char *path, int flags, ...);
extern "C" int __real_open64(const char *path, int flags, ...);

namespace {

std::atomic<int> dropin_opens{0};

int counted(int (*real)(const char *, int, ...), const char *path, int flags, va_list args) {
    const mode_t mode = (flags & O_CREAT) != 0 ? mode_t(va_arg(args, int)) : 0;
    if (strstr(path, ".d/") != nullptr) dropin_opens.fetch_add(1);
    return real(path, flags, mode);
}

}  // namespace

extern "C" int __wrap_open(const char *path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const int fd = counted(__real_open, path, flags, args);
    va_end(args);
    return fd;
}
extern "C" int __wrap_open64(const char *path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const int fd = counted(__real_open64, path, flags, args);
    va_end(args);
    return fd;
}

namespace {

using kestova_test::child_result;
using kestova_test::run_in_child;

// A configuration and a vendor directory of the test's own.
struct dirs {
    dirs() {
        char t[] = "/tmp/kestova-locations-XXXXXX";
        if (mkdtemp(t) == nullptr) abort();
        root = t;
        conf = root + "/conf";
        vendor = root + "/vendor";
        mkdir(conf.c_str(), 0755);
        mkdir(vendor.c_str(), 0755);
        chmod(root.c_str(), 0755);
    }
    ~dirs() {
        nftw(root.c_str(), [](const char *p, const struct stat *, int, FTW *) { return remove(p); },
             16, FTW_DEPTH | FTW_PHYS);
    }
    // Writes dir/name (making NAME.d where needed).
    void put(const std::string &dir, const std::string &name, const std::string &text) const {
        const std::string path = dir + "/" + name;
        mkdir(path.substr(0, path.rfind('/')).c_str(), 0755);
        FILE *f = fopen(path.c_str(), "w");
        if (f == nullptr || fwrite(text.data(), 1, text.size(), f) != text.size() || fclose(f) != 0)
            abort();
    }
    std::string root, conf, vendor;
};

// In a fresh child: the library pointed at d (the vendor directory too,
// unless with_vendor is false: then none), then body.
child_result in_dirs(const dirs &d, bool with_vendor, const std::function<void()> &body) {
    return run_in_child([&] {
        if (kestova_set_confdir(d.conf.c_str()) != 0 ||
            kestova_set_vendordir(with_vendor ? d.vendor.c_str() : "") != 0)
            abort();
        body();
    });
}

std::string prot(int id) {
    char buf[32];
    return rtnl_rtprot_n2a(id, buf, sizeof buf);
}
int prot_number(const char *name) {
    uint32_t id = 0;
    return rtnl_rtprot_a2n(&id, name) == 0 ? int(id) : -1;
}
std::string table(uint32_t id) {
    char buf[32];
    return rtnl_rttable_n2a(id, buf, sizeof buf);
}
long table_number(const char *name) {
    uint32_t id = 0;
    return rtnl_rttable_a2n(&id, name) == 0 ? long(id) : -1;
}

TEST(NameFileLocations, TheDirectoryAProgramSets) {
    const dirs d;
    d.put(d.conf, "rt_protos", "77 seventyseven\n");
    child_result r = in_dirs(d, false, [] {
        const std::string name = prot(77);
        printf("%s %d\n", name.c_str(), prot_number("seventyseven"));
        // Fixed now: the calls change nothing and say why.
        errno = 0;
        const int conf = kestova_set_confdir("/nonexistent");
        const int conf_errno = errno;
        errno = 0;
        const int vendor = kestova_set_vendordir("/nonexistent");
        const int vendor_errno = errno;
        printf("%d %d %d %d\n", conf, conf_errno == EBUSY, vendor, vendor_errno == EBUSY);
        printf("%s\n", prot(77).c_str());
    });
    EXPECT_TRUE(r.returned) << r.err;
    EXPECT_EQ(r.out, "seventyseven 77\n-1 1 -1 1\nseventyseven\n");
}

TEST(NameFileLocations, CallsBeforeAnyLoad) {
    child_result r = run_in_child([] {
        const std::string long_dir(PATH_MAX - sizeof "/rt_dsfield" + 1, 'x');
        const std::string fitting(PATH_MAX - sizeof "/rt_dsfield", 'x');
        errno = 0;
        const int conf = kestova_set_confdir(long_dir.c_str());
        printf("%d %d\n", conf, errno == ENAMETOOLONG);
        errno = 0;
        const int vendor = kestova_set_vendordir(long_dir.c_str());
        printf("%d %d\n", vendor, errno == ENAMETOOLONG);
        const int fits = kestova_set_confdir(fitting.c_str());
        printf("%d %d\n", fits, kestova_set_vendordir(""));
        // A built-in name answers without loading: nothing is fixed yet.
        const std::string builtin = prot(4);
        printf("%s %d\n", builtin.c_str(), kestova_set_confdir(nullptr));
    });
    EXPECT_TRUE(r.returned) << r.err;
    EXPECT_EQ(r.out, "-1 1\n-1 1\n0 0\nstatic 0\n");
}

// Which file a table reads, by what each directory holds.
TEST(NameFileLocations, TheVendorFileWhereTheConfigurationHasNone) {
    const struct {
        const char *label;
        const char *conf;    // rt_protos of the configuration directory; null: none, "/": a directory
        const char *vendor;  // rt_protos of the vendor directory; null: none
        bool with_vendor;
        const char *expect;  // protocol 77 and 78
    } cases[] = {
        {"only the vendor's", nullptr, "77 vendor77\n78 vendor78\n", true, "vendor77 vendor78"},
        {"the configuration's wins whole", "77 conf77\n", "77 vendor77\n78 vendor78\n", true,
         "conf77 78"},
        {"an empty configuration file wins too", "", "77 vendor77\n", true, "77 78"},
        {"one that is no regular file too", "/", "77 vendor77\n", true, "77 78"},
        {"no vendor directory", nullptr, "77 vendor77\n", false, "77 78"},
    };
    for (const auto &c : cases) {
        const dirs d;
        if (c.conf != nullptr && std::string(c.conf) == "/")
            mkdir((d.conf + "/rt_protos").c_str(), 0755);
        else if (c.conf != nullptr)
            d.put(d.conf, "rt_protos", c.conf);
        if (c.vendor != nullptr) d.put(d.vendor, "rt_protos", c.vendor);
        child_result r = in_dirs(d, c.with_vendor, [] {
            const std::string a = prot(77), b = prot(78);
            printf("%s %s", a.c_str(), b.c_str());
        });
        EXPECT_TRUE(r.returned) << c.label << ": " << r.err;
        EXPECT_EQ(r.out, c.expect) << c.label;
    }
}

TEST(NameFileLocations, DropInsAfterTheMainFile) {
    const dirs d;
    d.put(d.conf, "rt_protos", "77 main77\n78 main78\n");
    d.put(d.conf, "rt_protos.d/20-b.conf", "79 b79\n");
    d.put(d.conf, "rt_protos.d/10-a.conf", "78 a78\n80 a80\n");
    d.put(d.conf, "rt_protos.d/.hidden.conf", "81 hidden\n");
    d.put(d.conf, "rt_protos.d/notes.txt", "82 text\n");
    d.put(d.vendor, "rt_protos.d/10-a.conf", "83 masked\n");  // masked by the configuration's
    d.put(d.vendor, "rt_protos.d/15-v.conf", "79 v79\n84 v84\n");
    d.put(d.conf, "rt_tables", "100 main100\n");
    d.put(d.conf, "rt_tables.d/a.conf", "100 drop100\n");
    child_result r = in_dirs(d, true, [] {
        for (int id = 77; id <= 84; ++id) printf("%s ", prot(id).c_str());
        printf("%d\n", prot_number("main78"));
        const std::string name = table(100);
        const long by_main = table_number("main100"), by_drop = table_number("drop100");
        printf("%s %ld %ld\n", name.c_str(), by_main, by_drop);
    });
    EXPECT_TRUE(r.returned) << r.err;
    // Indexed tables keep the last line naming a number: 78 is 10-a's, 79
    // 20-b's (after 15-v), and the main file's name for 78 is gone.
    EXPECT_EQ(r.out, "main77 a78 b79 a80 81 82 83 v84 -1\n"
                     // Routing tables keep every line; the later one is met first.
                     "drop100 100 100\n");
}

TEST(NameFileLocations, AMalformedDropInEndsThatFileOnly) {
    const dirs d;
    d.put(d.conf, "rt_realms", "5 five\n");
    d.put(d.conf, "rt_realms.d/a.conf", "6 six\nnot a line\n7 seven\n");
    d.put(d.conf, "rt_realms.d/b.conf", "8 eight\n");
    child_result r = in_dirs(d, false, [] {
        char buf[32];
        for (int id = 5; id <= 8; ++id) printf("%s ", rtnl_rtrealm_n2a(id, buf, sizeof buf));
    });
    EXPECT_TRUE(r.returned) << r.err;
    EXPECT_EQ(r.out, "five six 7 eight ");
    EXPECT_EQ(r.err, "Database " + d.conf + "/rt_realms.d/a.conf is corrupted at not a line\n\n");
}

TEST(NameFileLocations, EachDropInIsOpenedOnce) {
    const dirs d;
    for (int i = 0; i < 1000; ++i) {
        char name[64];
        snprintf(name, sizeof name, "rt_tables.d/%04d.conf", i);
        d.put(i % 2 ? d.conf : d.vendor, name, std::to_string(1000 + i) + " t" + std::to_string(i) + "\n");
    }
    child_result r = in_dirs(d, true, [] {
        dropin_opens.store(0);
        const std::string first = table(1000), last = table(1999);
        printf("%s %s %d\n", first.c_str(), last.c_str(), dropin_opens.load());
    });
    EXPECT_TRUE(r.returned) << r.err;
    EXPECT_EQ(r.out, "t0 t999 1000\n");
}

TEST(NameFileLocations, LoadNamesSoAListingShowsOneNamePerNumber) {
    const dirs d;
    d.put(d.conf, "rt_protos", "4 mystatic\n");
    d.put(d.conf, "rt_scopes", "0 everywhere\n");
    child_result r = run_in_child([&] {
        if (kestova_set_confdir(d.conf.c_str()) != 0 || kestova_set_vendordir("") != 0) abort();
        const unsigned all = kestova_load_names(KESTOVA_TABLES_ALL);
        errno = 0;
        const int busy = kestova_set_confdir(nullptr);
        const bool ebusy = errno == EBUSY;
        char scope[16];
        printf("%#x %d %d %s %s\n", all, busy, ebusy, prot(4).c_str(),
               rtnl_rtscope_n2a(0, scope, sizeof scope));
    });
    EXPECT_TRUE(r.returned) << r.err;
    EXPECT_EQ(r.out, "0x1f -1 1 mystatic everywhere\n");
    // Without it, a number with a built-in name answers before the file.
    child_result before = in_dirs(d, false, [] {
        const std::string first = prot(4), again = prot(4);
        printf("%s %s\n", first.c_str(), again.c_str());
    });
    EXPECT_EQ(before.out, "static static\n");
    child_result some = in_dirs(d, false, [] {
        const unsigned loaded = kestova_load_names(KESTOVA_TABLE_BIT(KESTOVA_TABLE_RTPROTOS));
        printf("%#x %s\n", loaded, prot(4).c_str());
    });
    EXPECT_EQ(some.out, "0x2 mystatic\n");
}

TEST(NameFileLocations, TheEnvironmentWithoutACall) {
    const dirs d;
    d.put(d.conf, "rt_protos", "77 fromenv\n");
    child_result r = run_in_child([&] {
        setenv("KESTOVA_CONFDIR", d.conf.c_str(), 1);
        kestova_set_vendordir("");
        printf("%s\n", prot(77).c_str());
    });
    EXPECT_TRUE(r.returned) << r.err;
    EXPECT_EQ(r.out, "fromenv\n");
    // A call wins over the environment.
    const dirs other;
    child_result call = run_in_child([&] {
        setenv("KESTOVA_CONFDIR", d.conf.c_str(), 1);
        kestova_set_confdir(other.conf.c_str());
        kestova_set_vendordir("");
        printf("%s\n", prot(77).c_str());
    });
    EXPECT_EQ(call.out, "77\n");
}

// A call racing a first load on another thread: either it took effect
// before that load (0, the second directory's name) or it failed with
// EBUSY (the first directory's name), never half.
TEST(NameFileLocations, ACallRacingTheFirstLoad) {
    const dirs first, second;
    first.put(first.conf, "rt_protos", "77 first\n");
    second.put(second.conf, "rt_protos", "77 second\n");
    const int rounds = kestova_test::under_emulation ? 20 : 200;
    int took = 0, busy = 0;
    for (int i = 0; i < rounds; ++i) {
        child_result r = in_dirs(first, false, [&] {
            std::atomic<bool> go{false};
            std::string name;
            std::thread loader([&] {
                while (!go.load()) {
                }
                name = prot(77);
            });
            go.store(true);
            // From at once to well after the load, round by round.
            std::atomic<int> spin{0};
            while (spin.fetch_add(1, std::memory_order_relaxed) < i * 1000) {
            }
            errno = 0;
            const int set = kestova_set_confdir(second.conf.c_str());
            const bool ebusy = errno == EBUSY;
            loader.join();
            printf("%s\n", set == 0 ? ("took " + name).c_str() : ebusy ? ("busy " + name).c_str() : "?");
        });
        ASSERT_TRUE(r.returned) << r.err;
        if (r.out == "took second\n")
            ++took;
        else if (r.out == "busy first\n")
            ++busy;
        else
            ADD_FAILURE() << "round " << i << ": " << r.out;
    }
    printf("%d rounds: the call took effect in %d, EBUSY in %d\n", rounds, took, busy);
}

// Runs program with only KESTOVA_CONFDIR=dir in its environment; its output.
std::string run_probe(const std::string &program, const std::string &dir) {
    return kestova_test::run_program(program, {"KESTOVA_CONFDIR=" + dir});
}

TEST(NameFileLocations, ASetUserIdProgramIgnoresTheEnvironment) {
    const dirs d;
    d.put(d.conf, "rt_protos", "77 fromenv\n");
    chmod((d.conf + "/rt_protos").c_str(), 0644);
    const std::string copy = d.root + "/names_probe";
    if (!kestova_test::make_setid_copy(KESTOVA_NAMES_PROBE, copy)) return;
    const std::string secure = run_probe(copy, d.conf);
    if (!kestova_test::ran_securely(secure)) return;
    EXPECT_EQ(secure, "77 secure=1\n");
    // The same copy without the bit reads the directory named.
    ASSERT_EQ(chmod(copy.c_str(), 0755), 0);
    EXPECT_EQ(run_probe(copy, d.conf), "fromenv secure=0\n");
}

}  // namespace
