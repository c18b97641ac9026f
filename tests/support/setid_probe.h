/* SPDX-License-Identifier: MIT */
/* Copyright the kestova developers */
// Probe programs run in secure execution: a copy of a probe owned by
// nobody with the set-user-ID bit (as root), or, for a user with a
// supplementary group (a build daemon's), set-group-ID to that group.
// Both make the kernel mark the process for secure execution
// (AT_SECURE), which the library must honour by ignoring the paths the
// environment names.  A probe prints what it found and " secure=0" or
// " secure=1" from that mark.
#pragma once

#include <string>
#include <vector>

namespace kestova_test {

// Copies probe to copy and gives the copy its set-ID bit and owner.
// Returns false when the test cannot go on: where no such program can run
// here (under a runner or valgrind) the test is skipped; where the user
// has neither root nor another group, the skip (the failure under
// CI=true) is recorded; a step that failed is a test failure.
bool make_setid_copy(const char *probe, const std::string &copy);

// Whether the copy's output (from run_program) says it ran in secure
// execution; when not (a nosuid mount), the skip (the failure under
// CI=true) is recorded.
bool ran_securely(const std::string &out);

// Runs program with exactly these "NAME=value" variables as its
// environment; its standard output, after "failed: " when it did not exit
// with status 0.
std::string run_program(const std::string &program, const std::vector<std::string> &environment);

}  // namespace kestova_test
