/* SPDX-License-Identifier: MIT */
/* Copyright the kestova developers */
// The sanitizers the build runs under, for the tests whose subject their
// runtime changes: they skip under it, a skip inherent to the build (not
// something the machine lacks, so CI=true accepts it).
#pragma once

namespace kestova_test {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool under_address_sanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool under_address_sanitizer = true;
#else
inline constexpr bool under_address_sanitizer = false;
#endif
#else
inline constexpr bool under_address_sanitizer = false;
#endif

}  // namespace kestova_test
