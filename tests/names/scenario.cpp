// SPDX-License-Identifier: MIT
// Copyright the kestova developers
#include "scenario.h"

#include <kestova.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <ftw.h>
#include <netdb.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace kestova_test {

namespace {

// Runs test bodies in a child process against files placed in a scratch directory, and answers IP
// protocol lookups from a file there. The parent holds a file lock around the whole run, and the
// child sets in_scenario, points the library at the scratch directories, writes the files and then
// runs the body. That flag, set only in the child's memory, permits file changes and turns the two
// getproto functions defined here to the scratch file. Step lists run the same way, printing a
// line per step that the parent then compares with the expected text.
constexpr const char conf_dir[] = KESTOVA_TEST_CONFDIR;
constexpr const char vendor_dir[] = KESTOVA_TEST_SCRATCH "/vendor";
// The scenario's replacement of /etc/protocols.
constexpr const char protocols_file[] = KESTOVA_TEST_SCRATCH "/protocols";
// Held by the scenario that has the directory, for its whole run.
constexpr const char lock_file[] = KESTOVA_TEST_SCRATCH "/lock";

bool in_scenario = false;  // in a scenario's child

[[noreturn]] void die(const std::string &what) {
    perror(what.c_str());
    abort();
}

std::string parent_of(const std::string &dir) { return dir.substr(0, dir.rfind('/')); }

// Maps a scenario's file name to its place in the scratch area. Any absolute name other than
// /etc/protocols aborts, so that a test cannot take a machine file for one it controls.
std::string path_of(const std::string &name) {
    if (name == "/etc/protocols") return protocols_file;
    if (name.rfind("/", 0) == 0) {
        fprintf(stderr, "scenario: no stand-in for %s\n", name.c_str());
        abort();
    }
    return conf_path(name);
}

// A nonzero return stops the nftw walk and becomes its result, with errno still set by remove.
int remove_entry(const char *path, const struct stat *, int, struct FTW *) {
    return remove(path);
}

// The directory and the protocol database as no scenario left them.
void clear_scratch() {
    // FTW_DEPTH visits a directory after its contents, since remove fails on one that is not
    // empty; FTW_PHYS keeps the walk from following symbolic links out of the tree. A missing
    // directory is fine.
    for (const char *dir : {conf_dir, vendor_dir})
        if (nftw(dir, remove_entry, 16, FTW_DEPTH | FTW_PHYS) != 0 && errno != ENOENT)
            die(std::string("clearing ") + dir);
    if (unlink(protocols_file) != 0 && errno != ENOENT) die(protocols_file);
}

// The scratch directory for this scenario alone, across processes; closed
// (and so released) by the destructor.
class scratch_lock {
public:
    scratch_lock() {
        mkdir(KESTOVA_TEST_SCRATCH, 0755);  // the build tree's, made at configure time
        fd_ = open(lock_file, O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd_ < 0) die(lock_file);
        // flock can be interrupted by a signal, so EINTR only means trying again.
        while (flock(fd_, LOCK_EX) != 0)
            if (errno != EINTR) die(lock_file);
        // Clears only once the lock is held, as the files may belong to another process until
        // then. Needed besides the destructor's clearing, because a process that aborts runs no
        // destructor.
        clear_scratch();
    }
    ~scratch_lock() {
        // Clears before closing: once the lock is gone, another process may be writing its own
        // files here.
        clear_scratch();
        close(fd_);
    }
    scratch_lock(const scratch_lock &) = delete;
    scratch_lock &operator=(const scratch_lock &) = delete;

private:
    int fd_;
};

}  // namespace

std::string conf_path(const std::string &name) { return std::string(conf_dir) + "/" + name; }

void put_file(const std::string &name, const std::string &content) {
    if (!in_scenario) abort();  // only while the scratch directory is the scenario's
    std::string path = path_of(name);
    // Creates the directory on first need, so a scenario with only /etc/protocols leaves it
    // absent. The result is ignored: it may exist already, and any other failure shows up in the
    // fopen below.
    if (parent_of(path) == conf_dir) mkdir(conf_dir, 0755);
    std::string tmp = path + ".new";
    FILE *f = fopen(tmp.c_str(), "w");
    if (f == nullptr || fwrite(content.data(), 1, content.size(), f) != content.size() ||
        fclose(f) != 0)
        die(tmp);
    // Replaced whole, as an administrator's editor does.
    if (rename(tmp.c_str(), path.c_str()) != 0) die(path);
}

void remove_file(const std::string &name) {
    if (!in_scenario) abort();
    if (unlink(path_of(name).c_str()) != 0 && errno != ENOENT) abort();
}

scenario_result run_scenario(const file_set &files, const std::function<void()> &body) {
    // Declared first, so it is destroyed after the child's result has been collected.
    scratch_lock lock;
    scenario_result r;
    r.child = run_in_child([&] {
        // Must come before put_file, which aborts while the flag is false.
        in_scenario = true;
        // The library reads the scenario's directories (the vendor
        // directory too: never the machine's).
        if (kestova_set_confdir(conf_dir) != 0 || kestova_set_vendordir(vendor_dir) != 0) abort();
        for (const auto &f : files) put_file(f.first, f.second);
        body();
    });
    return r;
}

// The IP protocol database of a scenario that has one: the file read as
// the C library reads /etc/protocols (a line is an official name, a
// number and aliases; "#" starts a comment), names compared exactly.
namespace {

using lookup_by_name = int (*)(const char *, protoent *, char *, size_t, protoent **);
using lookup_by_number = int (*)(int, protoent *, char *, size_t, protoent **);

// Finds the definition that follows this program's own in the search order; a plain call by name
// would come back to the replacement below.
template <class F>
F real(const char *name) {
    void *f = dlsym(RTLD_NEXT, name);
    if (f == nullptr) {
        fprintf(stderr, "scenario: no %s in the C library\n", name);
        abort();
    }
    return reinterpret_cast<F>(f);
}

struct proto_line {
    std::vector<std::string> names;  // the official name first
    int number;
};

// Reads on to the next usable line and returns false at the end of the file. "tcp 6 TCP # x" gives
// number 6 and names {tcp, TCP}; blank lines, comments and lines whose second word is not all
// digits are skipped.
bool next_entry(FILE *f, proto_line *e) {
    char line[1024];
    while (fgets(line, sizeof line, f) != nullptr) {
        line[strcspn(line, "#\n")] = '\0';
        std::vector<std::string> words;
        for (char *save, *w = strtok_r(line, " \t", &save); w != nullptr;
             w = strtok_r(nullptr, " \t", &save))
            words.emplace_back(w);
        if (words.size() < 2 || words[1].find_first_not_of("0123456789") != std::string::npos)
            continue;
        e->number = atoi(words[1].c_str());
        e->names = {words[0]};
        e->names.insert(e->names.end(), words.begin() + 2, words.end());
        return true;
    }
    return false;
}

// Fills the caller's entry and buffer as the C library does.
int give(const proto_line &e, protoent *entry, char *buf, size_t size, protoent **result) {
    *result = nullptr;
    // An upper bound: pointer slots, one alignment's worth of padding, then the strings with their
    // terminators. With 8-byte pointers, "tcp 6 TCP" needs 3 * 8 + 8 + 4 + 4 = 40 bytes.
    size_t need = (e.names.size() + 1) * sizeof(char *) + alignof(char *);
    for (const auto &n : e.names) need += n.size() + 1;
    if (need > size) return ERANGE;
    // Rounds up to pointer alignment. An address 3 past a multiple of 8 moves by 5; the outer
    // modulo turns 8 into 0 for one already aligned.
    char *at = buf + (alignof(char *) - reinterpret_cast<uintptr_t>(buf) % alignof(char *)) %
                         alignof(char *);
    char **aliases = reinterpret_cast<char **>(at);
    // One slot per name is exactly enough: the official name has no alias slot, which leaves room
    // for the closing null.
    at += e.names.size() * sizeof(char *);
    for (size_t i = 0; i < e.names.size(); ++i) {
        memcpy(at, e.names[i].c_str(), e.names[i].size() + 1);
        if (i == 0)
            entry->p_name = at;
        else
            aliases[i - 1] = at;
        at += e.names[i].size() + 1;
    }
    aliases[e.names.size() - 1] = nullptr;
    entry->p_aliases = aliases;
    entry->p_proto = e.number;
    *result = entry;
    return 0;
}

// The first matching line wins. Returns 0 when found, ENOENT when no line matches, ERANGE when the
// buffer is too small, and -1 when the file cannot be opened, which the callers take as the sign
// to ask the C library.
template <class Match>
int look_up(Match match, protoent *entry, char *buf, size_t size, protoent **result) {
    *result = nullptr;
    FILE *f = fopen(protocols_file, "re");
    if (f == nullptr) return -1;  // none: the real database answers
    proto_line e;
    int error = ENOENT;
    while (next_entry(f, &e))
        if (match(e)) {
            error = give(e, entry, buf, size, result);
            break;
        }
    fclose(f);
    return error;
}

}  // namespace

}  // namespace kestova_test

extern "C" int getprotobyname_r(const char *name, protoent *entry, char *buf, size_t size,
                                protoent **result) {
    using namespace kestova_test;
    if (in_scenario) {
        int error = look_up(
            [name](const proto_line &e) {
                // Aliases match as well as the official name.
                for (const auto &n : e.names)
                    if (n == name) return true;
                return false;
            },
            entry, buf, size, result);
        if (error >= 0) return error;
    }
    static const auto next = real<lookup_by_name>("getprotobyname_r");
    return next(name, entry, buf, size, result);
}

extern "C" int getprotobynumber_r(int proto, protoent *entry, char *buf, size_t size,
                                  protoent **result) {
    using namespace kestova_test;
    if (in_scenario) {
        int error = look_up([proto](const proto_line &e) { return e.number == proto; }, entry,
                            buf, size, result);
        if (error >= 0) return error;
    }
    static const auto next = real<lookup_by_number>("getprotobynumber_r");
    return next(proto, entry, buf, size, result);
}

namespace kestova_test {

step replace_step(const std::string &name, const std::string &content) {
    // Captures copies, because the step runs after this function has returned.
    return {[=] {
                put_file(name, content);
                return std::string("replaced ") + name;
            },
            "replaced " + name};
}

step remove_step(const std::string &name) {
    return {[=] {
                remove_file(name);
                return std::string("removed ") + name;
            },
            "removed " + name};
}

namespace {

void print_steps(const std::vector<step> &steps) {
    for (const auto &s : steps) printf("%s\n", s.run().c_str());
}

// Lines are compared up to the shorter list, so a child that stopped early still shows which steps
// went wrong before it. Output after the last newline is not counted as a line.
void check_steps(const child_result &r, const std::vector<step> &steps) {
    EXPECT_TRUE(r.returned) << "signal " << r.signal << ", stderr: " << r.err;
    std::vector<std::string> lines;
    for (size_t at = 0, nl; (nl = r.out.find('\n', at)) != std::string::npos; at = nl + 1)
        lines.push_back(r.out.substr(at, nl - at));
    EXPECT_EQ(lines.size(), steps.size()) << r.out;
    for (size_t i = 0; i < steps.size() && i < lines.size(); ++i)
        EXPECT_EQ(lines[i], steps[i].expect) << "step " << i + 1;
}

}  // namespace

scenario_result run_steps(const file_set &files, const std::vector<step> &steps) {
    scenario_result r = run_scenario(files, [&] { print_steps(steps); });
    check_steps(r.child, steps);
    return r;
}

// Takes no lock and leaves in_scenario as it is, so outside a scenario protocol lookups reach the
// C library and a replace or remove step aborts the child.
child_result run_steps_here(const std::vector<step> &steps) {
    child_result r = run_in_child([&] { print_steps(steps); });
    check_steps(r, steps);
    return r;
}

}  // namespace kestova_test
