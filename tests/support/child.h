/* SPDX-License-Identifier: MIT */
/* Copyright the kestova developers */
// Runs a piece of code in a forked child with its standard output and
// standard error captured, so that paths which end the process can be
// checked byte for byte, with their exit status, without ending the test.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>

namespace kestova_test {

struct child_result {
    bool returned = false;   // the code ran to its end without exiting
    bool exited = false;     // the child ended through exit/_exit
    int status = -1;         // exit status as a parent sees it (0..255)
    int signal = 0;          // terminating signal, if any
    std::string out;         // everything written to standard output
    std::string err;         // everything written to standard error
};

// Forks; in the child, stdout and stderr go to private files and stdin
// reads `input`; then `body` runs.  When it returns, the child flushes and
// ends with status 0 and `returned` is true.
child_result run_in_child(const std::function<void()> &body, const std::string &input = {});

// A call that ends the process, and the one message it writes.
struct fatal_case {
    const char *label;
    std::function<void()> call;
    const char *message;
};

// Runs each case's call in a child: it must not return, but exit with
// status, having written exactly its message to standard error and
// nothing to standard output.
void expect_fatal(const std::initializer_list<fatal_case> &cases, int status);

}  // namespace kestova_test
