// SPDX-License-Identifier: MIT
// Copyright the kestova developers
// The records are part of the ABI: field order, sizes and offsets as a C
// compiler lays them out on this target.
#include <kestova.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <type_traits>

namespace {

static_assert(std::is_standard_layout_v<net_prefix>);
static_assert(offsetof(net_prefix, family) == 0);
static_assert(offsetof(net_prefix, byte_len) == 1);
static_assert(offsetof(net_prefix, bit_len) == 2);
static_assert(offsetof(net_prefix, flags) == 4);
static_assert(offsetof(net_prefix, data) == 8);
static_assert(sizeof(net_prefix) == 40);
static_assert(alignof(net_prefix) == 4);
static_assert(offsetof(decnet_addr, length) == 0);
static_assert(offsetof(decnet_addr, bytes) == 2);
static_assert(sizeof(decnet_addr) == 22);
static_assert(offsetof(ipx_addr, net) == 0);
static_assert(offsetof(ipx_addr, node) == 4);
static_assert(sizeof(ipx_addr) == 12);
static_assert(PREFIX_LEN_GIVEN == 1);

TEST(Abi, NoreturnReportersAreSeenAsSuch) {
    // The declaration carries [[noreturn]]: a function that ends in a
    // reporter needs no return statement (checked by -Wreturn-type).
    auto f = [](int x) -> int {
        if (x) return x;
        missarg("x");
    };
    EXPECT_EQ(f(3), 3);
}

}  // namespace
