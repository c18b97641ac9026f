/* SPDX-License-Identifier: MIT */
/* Copyright the kestova developers */
// Name database scenarios in fresh processes.  Each scenario runs in a
// forked child that has its own mount namespace: there, the configuration
// directory and /etc can hold the scenario's files while the machine's own
// files stay untouched and, apart from the ones replaced, visible.
#pragma once

#include "child.h"
#include "probe.h"

#include <map>
#include <string>

namespace kestova_test {

// Files by name: "rt_protos" and the like go into the configuration
// directory; a name starting with "/etc/" replaces that file of /etc.
using file_set = std::map<std::string, std::string>;

struct scenario_result {
    bool skipped = false;  // no private mount namespace here
    std::string why;       // why it was skipped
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
// directory (or of /etc, as above).
void put_file(const std::string &name, const std::string &content);
void remove_file(const std::string &name);

// Steps that replace or remove a file between conversions.
step replace_step(const std::string &name, const std::string &content);
step remove_step(const std::string &name);

// The configuration directory the library was built with.
std::string conf_path(const std::string &name);

}  // namespace kestova_test

// KESTOVA_SCENARIO(var, files, body) and KESTOVA_STEPS(var, files, steps)
// run a scenario into `var`, or skip the test when this machine gives no
// private mount namespace.
#define KESTOVA_STEPS(var, ...)                          \
    auto var = ::kestova_test::run_steps(__VA_ARGS__);   \
    if (var.skipped) GTEST_SKIP() << var.why

#define KESTOVA_SCENARIO(var, ...)                          \
    auto var = ::kestova_test::run_scenario(__VA_ARGS__);   \
    if (var.skipped) GTEST_SKIP() << var.why
