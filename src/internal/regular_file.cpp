// SPDX-License-Identifier: MIT
// Copyright the kestova developers
#include "internal/regular_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestova {

// Opens a path read-only, keeps the descriptor only for a regular file, and sorts open errors into
// passing and lasting ones.
bool regular_file::failed_for_now() const noexcept {
    return fd < 0 && !not_regular && passing_error(error);
}

bool passing_error(int error) noexcept {
    switch (error) {
    case EMFILE:
    case ENFILE:
    case ENOMEM:
    case EINTR:
    case EAGAIN:
        return true;
    default:
        return false;
    }
}

regular_file open_regular_file(const char *path) noexcept {
    regular_file f{-1, 0, false, 0};
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        f.error = errno;
        return f;
    }
    struct stat st;
    // fstat asks about the descriptor, not the path, so a path replaced after the open cannot
    // change the answer.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        // error stays 0 here, even after a failed fstat, so failed_for_now() is false.
        f.not_regular = true;
        return f;
    }
    f.fd = fd;
    f.size = st.st_size;
    return f;
}

}  // namespace kestova
