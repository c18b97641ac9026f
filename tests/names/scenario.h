/* SPDX-License-Identifier: MIT */
/* Copyright the kestova developers */
// Name database scenarios in fresh processes: each runs in a forked child
// that points the library (kestova_set_confdir, kestova_set_vendordir) at
// directories of the build tree holding the scenario's files and nothing
// else.  The
// scenarios of all test programs take turns (a lock on the build tree's
// scratch directory), so they may run in parallel.  No mount namespace,
// no privilege: the machine's own files are never touched.
#pragma once

#include "child.h"
#include "probe.h"

#include <map>
#include <string>

namespace kestova_test {

// Files by name: "rt_protos" and the like go into the configuration
// directory; "/etc/protocols" replaces the machine's IP protocol database
// for the scenario's lookups (the C library's getprotobyname_r and
// getprotobynumber_r, which the scenario programs replace: the real ones
// answer outside scenarios and in scenarios without the file).
using file_set = std::map<std::string, std::string>;

struct scenario_result {
    child_result child;
};

// Runs body in a fresh child with the files in place.  The configuration
// directory exists only when files name something in it.
scenario_result run_scenario(const file_set &files, const std::function<void()> &body);

// Runs the steps in order in one fresh child, one output line per step,
// and checks each line against its step; returns the child's result.
scenario_result run_steps(const file_set &files, const std::vector<step> &steps);
// The same with the machine's own files, in a fresh child.
child_result run_steps_here(const std::vector<step> &steps);

// Inside a scenario: replace or remove a file of the configuration
// directory (or /etc/protocols, as above: removed, the machine's answers).
void put_file(const std::string &name, const std::string &content);
void remove_file(const std::string &name);

// Steps that replace or remove a file between conversions.
step replace_step(const std::string &name, const std::string &content);
step remove_step(const std::string &name);

// A path in the configuration directory of the test build.
std::string conf_path(const std::string &name);

}  // namespace kestova_test

// KESTOVA_SCENARIO(var, files, body) and KESTOVA_STEPS(var, files, steps)
// run a scenario into `var`.
#define KESTOVA_STEPS(var, ...) auto var = ::kestova_test::run_steps(__VA_ARGS__)
#define KESTOVA_SCENARIO(var, ...) auto var = ::kestova_test::run_scenario(__VA_ARGS__)
