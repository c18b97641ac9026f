// SPDX-License-Identifier: MIT
// Copyright the kestova developers
// getcmdline when memory runs out, with every allocation made to fail in
// turn, the C library's own (getline) included.
#include <kestova.h>

#include "alloc_fail.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace af = kestova_test::alloc_fail;

namespace {

// Standard error of the calls made while it is in scope.
class stderr_capture {
public:
    stderr_capture() : file_(tmpfile()), saved_(dup(2)) {
        fflush(stderr);
        dup2(fileno(file_), 2);
    }
    ~stderr_capture() {
        restore();
        fclose(file_);
    }
    // Read through the descriptor: a stdio read would allocate a buffer.
    std::string text() {
        restore();
        std::string s;
        char buf[256];
        ssize_t n;
        for (off_t at = 0; (n = pread(fileno(file_), buf, sizeof buf, at)) > 0; at += n)
            s.append(buf, size_t(n));
        return s;
    }

private:
    void restore() {
        if (saved_ < 0) return;
        fflush(stderr);
        dup2(saved_, 2);
        close(saved_);
        saved_ = -1;
    }
    FILE *file_;
    int saved_;
};

struct scenario {
    const char *name;
    const char *input;
    size_t initial_block;  // 0: *line starts null
    ssize_t result;        // of the run without a fault
    const char *text;
    int joins;
};

// One getcmdline call with the k-th allocation failing; every outcome must
// be the complete line, the first read's own failure, or the out-of-memory
// report with the caller's block released; and nothing may leak.
TEST(GetcmdlineOutOfMemory, EveryAllocationFailingInTurn) {
    if (!af::available()) GTEST_SKIP() << af::skip_reason;
    const scenario scenarios[] = {
        {"one join", "abc\\\ndef\n", 0, 7, "abcdef\n", 1},
        {"two joins", "a \\\n b \\\nc\n", 0, 7, "a  b c\n", 2},
        {"two joins, caller block given", "a \\\n b \\\nc\n", 256, 7, "a  b c\n", 2},
        {"long lines", nullptr, 0, 0, nullptr, 3},
    };
    std::string long_input, long_text;
    for (int i = 0; i < 3; ++i) {
        std::string part(1000 + i * 500, char('p' + i));
        long_input += part + "\\\n";
        long_text += part;
    }
    long_input += "end\n";
    long_text += "end\n";

    for (const auto &s : scenarios) {
        SCOPED_TRACE(s.name);
        const std::string input = s.input ? s.input : long_input;
        const std::string expected = s.text ? s.text : long_text;
        const ssize_t expected_result = s.text ? s.result : ssize_t(long_text.size());
        int memory_reports = 0;
        for (long k = 0;; ++k) {
            SCOPED_TRACE(::testing::Message() << "allocation " << k << " fails");
            // The stream uses a buffer of ours, so that only getline and
            // getcmdline allocate while the fault is armed.
            static char stream_buffer[8192];
            FILE *f = tmpfile();
            ASSERT_NE(f, nullptr);
            setvbuf(f, stream_buffer, _IOFBF, sizeof stream_buffer);
            fwrite(input.data(), 1, input.size(), f);
            rewind(f);
            char *line = s.initial_block ? static_cast<char *>(malloc(s.initial_block)) : nullptr;
            size_t size = s.initial_block;
            cmdlineno = 0;
            stderr_capture err;

            const long live = af::live_blocks() - (line ? 1 : 0);
            af::fail_at(k);
            ssize_t got = getcmdline(&line, &size, f);
            const bool fired = af::fired();
            af::disarm();
            // No allocation of the test's own until the balance is read.
            static char text[8192];
            // After a failure *line need not hold a string.
            snprintf(text, sizeof text, "%s", got >= 0 && line ? line : "");
            const bool line_null = line == nullptr;
            const size_t size_after = size;
            free(line);
            EXPECT_EQ(af::live_blocks(), live) << "leaked blocks";
            fclose(f);
            const std::string message = err.text();

            if (!fired) {
                EXPECT_EQ(got, expected_result);
                EXPECT_EQ(std::string(text), expected);
                EXPECT_EQ(message, "");
                EXPECT_EQ(cmdlineno, s.joins + 1);
                // Each join needs the continuation's own buffer and the
                // resize of the caller's block.
                EXPECT_GE(memory_reports, 2 * s.joins);
                break;
            }
            ASSERT_LT(k, 1000) << "a fault fires on every run";
            EXPECT_EQ(got, -1);
            if (message.empty()) {
                // The first physical line could not be read: reported as
                // the read's own failure, nothing counted.
                EXPECT_EQ(cmdlineno, 0);
                EXPECT_EQ(s.initial_block, 0u) << "a given block needs no allocation";
            } else {
                EXPECT_EQ(message, "Out of memory\n");
                EXPECT_TRUE(line_null);
                EXPECT_EQ(size_after, 0u);
                EXPECT_GE(cmdlineno, 1);
                ++memory_reports;
            }
        }
    }
}

// The last allocation of a join is the resize of the caller's block.
TEST(GetcmdlineOutOfMemory, FailedResizeReleasesBothBuffers) {
    if (!af::available()) GTEST_SKIP() << af::skip_reason;
    static char stream_buffer[1024];
    const std::string input = "abc\\\ndef\n";
    auto open = [&] {
        FILE *f = tmpfile();
        setvbuf(f, stream_buffer, _IOFBF, sizeof stream_buffer);
        fwrite(input.data(), 1, input.size(), f);
        rewind(f);
        return f;
    };
    FILE *f = open();
    char *line = nullptr;
    size_t size = 0;
    long before = af::allocations();
    ASSERT_EQ(getcmdline(&line, &size, f), 7);
    long used = af::allocations() - before;
    free(line);
    fclose(f);
    ASSERT_GE(used, 3);

    f = open();
    line = nullptr;
    size = 0;
    cmdlineno = 0;
    stderr_capture err;
    long live = af::live_blocks();
    af::fail_at(used - 1);
    ssize_t got = getcmdline(&line, &size, f);
    EXPECT_TRUE(af::fired());
    af::disarm();
    EXPECT_EQ(err.text(), "Out of memory\n");
    EXPECT_EQ(got, -1);
    EXPECT_EQ(line, nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(cmdlineno, 2);
    EXPECT_EQ(af::live_blocks(), live);
    // The process goes on and the stream can still be read.
    EXPECT_LT(getcmdline(&line, &size, f), 0);
    free(line);
    fclose(f);
}

TEST(JiffiesAllocation, ConversionsAllocateNothing) {
    if (!af::available()) GTEST_SKIP() << af::skip_reason;
    __velmarch_hz_internal = 250;
    const char *words[] = {"5", "1.5s", "70ms", "3us", "1ns", "7jiffies", "5m", "abc", "1.0e999s"};
    long before = af::allocations();
    for (int round = 0; round < 100; ++round) {
        for (const char *w : words) {
            unsigned int out;
            int raw;
            get_jiffies(&out, w, 0, &raw);
        }
    }
    EXPECT_EQ(af::allocations(), before);
    __velmarch_hz_internal = 0;
}

}  // namespace
