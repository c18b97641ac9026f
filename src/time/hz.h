/* SPDX-License-Identifier: MIT */
/* Copyright the kestova developers */
// Where the kernel clock rate comes from: the one decision behind __get_hz,
// which the kestova command also shows.
#pragma once

namespace kestova {

struct hz_source {
    enum class origin {
        env,        // "HZ" gave the rate
        psched,     // the psched file gave it
        fallback,   // the default 100, for the reason below
    };
    enum class reason {
        none,           // origin is not fallback
        env_zero,       // "HZ" is set but reads as 0 (no number, or "0")
        cannot_open,    // the psched file cannot be opened (error holds errno)
        not_regular,    // it is no regular file (a FIFO, a device, a directory)
        not_four_hex,   // it does not begin with four hexadecimal numbers
        not_microsecond,  // its third number is not 1000000
        zero_rate,      // its fourth number is 0
    };
    int rate;
    origin from;
    reason why;
    int error;
    // The psched file read, cut to 1022 bytes; empty when "HZ" is set.
    char path[1023];
};

// Finds the kernel clock rate as __get_hz does (see include/kestova.h) and
// says where it came from.  errno is left as it was on every path.
[[gnu::visibility("hidden")]] void find_hz(hz_source *out) noexcept;

// The rate alone: __get_hz for calls inside the library.
inline int kernel_hz() noexcept {
    hz_source s;
    find_hz(&s);
    return s.rate;
}

}  // namespace kestova
