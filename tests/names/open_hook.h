/* SPDX-License-Identifier: MIT */
/* Copyright the kestova developers */
// The library's opens of its files, steered by a test program linked with
// the library's static objects and `-Wl,--wrap=open,--wrap=open64`
// (kestova_add_test's WRAP_OPEN): every open of the program goes through
// the hook, and an open of a chosen path opens a file of the test
// instead, fails with a chosen errno, or waits until the test lets it go
// (so that a fork can come while a load is under way).  Rules are set
// before any thread opens; the counts and the hold work across threads.
#pragma once

#include <string>

namespace kestova_test::open_hook {

// Opens of paths without a rule go to open(2).

// A file of the test's own in /tmp holding content, to steer opens to;
// its path.  The caller removes it.
std::string write_file(const std::string &content);

// Opens of `path` open `target` instead.
void redirect(const std::string &path, const std::string &target);
// The next `count` opens of `path` fail with `error` (the redirect, if
// any, applies again afterwards); a count of 0 ends the failures, also
// while threads open `path` (once it has a rule).
void fail(const std::string &path, int error, int count);
// Opens of `path` so far, failed ones included.
int opens(const std::string &path);

// While held, an open of a path with a rule waits before opening, until
// release(); waiting() says whether one waits now.  In a forked child the
// hold is released by the child's own release().
void hold();
void release();
bool waiting();

}  // namespace kestova_test::open_hook
