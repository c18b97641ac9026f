// SPDX-License-Identifier: MIT
// Copyright the kestova developers
#include "scenario.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestova_test {

namespace {

constexpr int skip_status = 77;
// A directory of the machine's /tmp made for one scenario; inside the
// scenario a tmpfs covers it, so the rest of /tmp (and a build tree there)
// stays as it is.
std::string scratch;
bool in_private_namespace = false;

[[noreturn]] void skip(const std::string &why) {
    std::string msg = "no private mount namespace for the name database files (" + why + ": " +
                      strerror(errno) + ")";
    fprintf(stderr, "%s", msg.c_str());
    fflush(stderr);
    _exit(skip_status);
}

std::string parent_of(const std::string &dir) { return dir.substr(0, dir.rfind('/')); }

// Shows a fresh tmpfs at dir that still presents every entry dir had, as
// symbolic links to a view of the old dir kept under the scratch tmpfs.
void shadow_directory(const std::string &dir, int serial) {
    std::string keep = scratch + "/shadowed" + std::to_string(serial);
    if (mkdir(keep.c_str(), 0755) != 0) skip("mkdir " + keep);
    if (mount(dir.c_str(), keep.c_str(), "none", MS_BIND | MS_REC, nullptr) != 0)
        skip("bind " + dir);
    if (mount("kestova-test", dir.c_str(), "tmpfs", 0, "mode=0755") != 0)
        skip("tmpfs on " + dir);
    DIR *d = opendir(keep.c_str());
    if (d == nullptr) skip("opendir " + keep);
    while (dirent *e = readdir(d)) {
        std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        std::string from = keep + "/" + name, to = dir + "/" + name;
        char target[4096];
        ssize_t n = readlink(from.c_str(), target, sizeof target - 1);
        // A symbolic link is copied as it is, so that relative ones still
        // resolve from dir.
        if (n >= 0) {
            target[n] = '\0';
            if (symlink(target, to.c_str()) != 0) skip("symlink " + to);
        } else if (symlink(from.c_str(), to.c_str()) != 0) {
            skip("symlink " + to);
        }
    }
    closedir(d);
}

std::string path_of(const std::string &name) {
    return name.rfind("/etc/", 0) == 0 ? name : conf_path(name);
}

std::string conf_dir() {
    std::string conf = conf_path("");
    conf.pop_back();
    return conf;
}

void enter_private_namespace(const file_set &files) {
    if (unshare(CLONE_NEWNS) != 0) skip("unshare");
    if (mount("none", "/", "none", MS_REC | MS_PRIVATE, nullptr) != 0) skip("make / private");
    if (mount("kestova-test", scratch.c_str(), "tmpfs", 0, "mode=0755") != 0)
        skip("tmpfs on " + scratch);
    std::string conf = conf_dir();
    std::string conf_parent = parent_of(conf);
    shadow_directory("/etc", 0);
    if (conf_parent != "/etc") shadow_directory(conf_parent, 1);
    // The configuration directory is the scenario's alone.
    unlink(conf.c_str());
    in_private_namespace = true;
    for (const auto &f : files) put_file(f.first, f.second);
}

}  // namespace

std::string conf_path(const std::string &name) { return std::string(KESTOVA_CONFDIR) + "/" + name; }

void put_file(const std::string &name, const std::string &content) {
    if (!in_private_namespace) abort();  // never write to the machine's files
    std::string path = path_of(name);
    if (parent_of(path) == conf_dir()) mkdir(conf_dir().c_str(), 0755);
    std::string tmp = path + ".new";
    FILE *f = fopen(tmp.c_str(), "w");
    if (f == nullptr || fwrite(content.data(), 1, content.size(), f) != content.size() ||
        fclose(f) != 0) {
        perror(tmp.c_str());
        abort();
    }
    // Replaced whole, as an administrator's editor does.  rename replaces
    // a symbolic link of the shadowed directory, never what it points to.
    if (rename(tmp.c_str(), path.c_str()) != 0) {
        perror(path.c_str());
        abort();
    }
}

void remove_file(const std::string &name) {
    if (!in_private_namespace) abort();
    if (unlink(path_of(name).c_str()) != 0 && errno != ENOENT) abort();
}

scenario_result run_scenario(const file_set &files, const std::function<void()> &body) {
    scenario_result r;
    char dir[] = "/tmp/kestova-scenario-XXXXXX";
    if (mkdtemp(dir) == nullptr) {
        perror("mkdtemp");
        abort();
    }
    scratch = dir;
    r.child = run_in_child([&] {
        enter_private_namespace(files);
        body();
    });
    rmdir(dir);
    if (r.child.exited && r.child.status == skip_status) {
        r.skipped = true;
        r.why = r.child.err;
    }
    return r;
}

step replace_step(const std::string &name, const std::string &content) {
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
    if (!r.skipped) check_steps(r.child, steps);
    return r;
}

child_result run_steps_here(const std::vector<step> &steps) {
    child_result r = run_in_child([&] { print_steps(steps); });
    check_steps(r, steps);
    return r;
}

}  // namespace kestova_test
