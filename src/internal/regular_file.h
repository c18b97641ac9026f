/* SPDX-License-Identifier: MIT */
/* Copyright the kestova developers */
// Opening the files the library reads (the name databases, the psched
// file) only when they are regular files.
#pragma once

#include <sys/types.h>

namespace kestova {

// A file opened for reading only when it is a regular file, after
// symbolic links: a FIFO, a device, a directory or a socket would block,
// never end or fail to read, and counts as a file that cannot be opened.
// The open does not wait for a FIFO's writer (O_NONBLOCK, which changes
// nothing for a regular file) and the descriptor is closed on exec.
struct regular_file {
    int fd;            // -1 when not opened
    int error;         // the open's errno when the open failed
    bool not_regular;  // opened, but no regular file (and closed again)
    off_t size;

    // The open failed for a passing reason (no descriptor or memory to
    // spare just now, a signal, a resource busy for a moment): the same
    // open may well succeed later, unlike one of a missing file, of a
    // refused permission or of something that is not a regular file.
    bool failed_for_now() const noexcept;
};
[[gnu::visibility("hidden")]] regular_file open_regular_file(const char *path) noexcept;
// The errno of an open that failed for such a passing reason.
[[gnu::visibility("hidden")]] bool passing_error(int error) noexcept;

}  // namespace kestova
