/* SPDX-License-Identifier: MIT */
/* Copyright the kestova developers */
// Runs a printer with every buffer size from 0 to a few bytes past what its
// text needs, with guard bytes after the buffer, and checks that nothing is
// written past the size it was given.
#pragma once

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace addr_test {

enum class when_short {
    truncate,  // returns buf holding the leading part of the text, NUL-terminated
    refuse,    // returns null (inet_ntop's way); the buffer holds nothing meaningful
};

using printer = std::function<const char *(char *buf, int size)>;

inline void check_every_size(const std::string &full, const printer &print, when_short policy) {
    constexpr int guard = 16;
    constexpr char fill = '\xa5';
    for (int size = 0; size <= int(full.size()) + 4; ++size) {
        SCOPED_TRACE(::testing::Message() << "text \"" << full << "\", buffer size " << size);
        std::vector<char> mem(size_t(size + guard), fill);
        char *buf = mem.data();
        const char *got = print(buf, size);
        for (int i = size; i < size + guard; ++i) ASSERT_EQ(mem[size_t(i)], fill) << "written at " << i;
        if (size > int(full.size())) {
            ASSERT_EQ(got, buf);
            EXPECT_EQ(std::string(buf), full);
        } else if (policy == when_short::refuse) {
            EXPECT_EQ(got, nullptr);
        } else if (size == 0) {
            EXPECT_EQ(got, buf);  // and nothing written, as the guard shows
        } else {
            ASSERT_EQ(got, buf);
            EXPECT_EQ(std::memchr(buf, '\0', size_t(size)), buf + size - 1);
            EXPECT_EQ(std::string(buf), full.substr(0, size_t(size - 1)));
        }
    }
}

// The DECnet and IPX printers, ntop(family, addr, buf, size): they cut a
// text that does not fit, and set errno to 0 whatever the size.
using family_printer = const char *(*)(int family, const void *addr, char *buf,
                                       int size) noexcept;

inline void check_every_size(const std::string &full, family_printer ntop, int family,
                             const void *addr) {
    check_every_size(
        full,
        [&](char *buf, int size) {
            errno = EINVAL;
            const char *r = ntop(family, addr, buf, size);
            EXPECT_EQ(errno, 0);
            return r;
        },
        when_short::truncate);
}

}  // namespace addr_test
