/* SPDX-License-Identifier: MIT */
/* Copyright the kestova developers */
// The file of each input for the loader fuzz targets.
//
// Each fuzzing process makes a directory of its own and holds it open at
// descriptor 1000, so parallel runs never share their files; the input is
// rewritten there, at input_path(), for every run.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace kestova_fuzz {

class confdir {
public:
    static constexpr int fd = 1000;

    // Once per process: the directory.
    static void make() {
        // In memory where there is a tmpfs: a file system that writes the
        // file back at every rewrite would set the pace.
        dir_ = mkdtemp(shm_);
        if (dir_ == nullptr) dir_ = mkdtemp(tmp_);
        if (dir_ == nullptr) abort();
        int d = open(dir_, O_RDONLY | O_DIRECTORY);
        if (d < 0 || dup2(d, fd) != fd) abort();
        close(d);
        atexit(remove);
    }

    // The input becomes the file's content.  For about every
    // second input, comment lines come first, so many that the readers'
    // 16 KiB buffer ends somewhere inside the input's own lines.
    static void write_input(const uint8_t *data, size_t size) {
        int f = openat(fd, input, O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (f < 0) abort();
        if (size > 0 && (data[0] & 1) != 0) {
            size_t pad = reader_buffer - (size_t(data[size - 1]) * 131 + size) % (size + 1);
            while (pad > 0) {
                char line[500];
                size_t n = pad < sizeof line ? pad : sizeof line;
                memset(line, '#', n);
                line[n - 1] = '\n';
                if (write(f, line, n) != ssize_t(n)) abort();
                pad -= n;
            }
        }
        if (write(f, data, size) != ssize_t(size) || close(f) != 0) abort();
    }

    // The path the input is at.
    static const char *input_path() { return "/proc/self/fd/1000/input"; }

private:
    static void remove() {
        unlinkat(fd, input, 0);
        rmdir(dir_);
    }

    static constexpr const char *input = "input";
    static constexpr size_t reader_buffer = 16 * 1024;
    static inline char shm_[] = "/dev/shm/kestova-fuzz-XXXXXX";
    static inline char tmp_[] = "/tmp/kestova-fuzz-XXXXXX";
    static inline const char *dir_ = nullptr;
};

}  // namespace kestova_fuzz
