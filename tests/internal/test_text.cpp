// SPDX-License-Identifier: MIT
// Copyright the kestova developers
// Numbers written into callers' buffers as snprintf writes them with "%d"
// and "%u": the same bytes for every size of buffer.
#include "internal/text.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <random>

namespace {

void expect_as_snprintf(int64_t v) {
    for (int len = 0; len <= 24; ++len) {
        char want[32], got[32];
        memset(want, 'W', sizeof want);
        memset(got, 'W', sizeof got);
        if (len > 0) snprintf(want, size_t(len), "%lld", static_cast<long long>(v));
        EXPECT_EQ(kestova::put_decimal(got, len, v), got);
        ASSERT_EQ(memcmp(want, got, sizeof want), 0) << v << " in " << len << " bytes";
    }
}

TEST(Decimal, AsSnprintf) {
    for (int64_t v : {int64_t(0), int64_t(1), int64_t(-1), int64_t(9), int64_t(10), int64_t(255),
                      int64_t(256), int64_t(INT_MAX), int64_t(INT_MIN), int64_t(UINT32_MAX)})
        expect_as_snprintf(v);
    std::mt19937_64 rng(10);
    for (int i = 0; i < 20000; ++i) {
        expect_as_snprintf(int64_t(uint32_t(rng() >> (rng() % 32))));
        expect_as_snprintf(int32_t(rng()));
    }
}

}  // namespace
