/* SPDX-License-Identifier: MIT */
/* Copyright the kestova developers */
// The prefixes of "match" and "grep": every pattern of a run (command
// line, comma lists, -e, -f files, ranges) in one set, kept per family as
// sorted disjoint ranges of addresses, so that an address is looked up by
// a binary search whatever the number of patterns.  An IPv4 range takes 8
// bytes, one of another family 32.
#pragma once

#include "json.h"

#include <kestova.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kestova_tool {

// An address of up to 128 bits as a number, its first byte the most
// significant; shorter addresses (DECnet's 2 bytes) stand at the top.
struct wide_address {
    uint64_t high = 0, low = 0;
    friend bool operator<(const wide_address &a, const wide_address &b) {
        return a.high != b.high ? a.high < b.high : a.low < b.low;
    }
    friend bool operator==(const wide_address &, const wide_address &) = default;
};

wide_address wide_of(const uint8_t *bytes, int byte_len);

class prefix_set {
public:
    // A prefix record as get_prefix_1 makes it: the addresses of its family
    // that agree with it in the first bit_len bits.  A length of 0 without a
    // family (the keywords read with family unspec) holds every address of
    // every family.
    void add(const net_prefix &p);
    // Every address from first to last (one family, first <= last).
    void add_range(const net_prefix &first, const net_prefix &last);
    // Sorts and merges what was added; called once, before the lookups.
    void finish();

    // Whether the address record lies inside some pattern.
    bool contains(const net_prefix &a) const;
    bool contains_ipv4(uint32_t a) const;
    bool contains_ipv6(const uint8_t *bytes) const;

    // Whether some pattern is of this family (or of every family).
    bool holds_family(int family) const;
    bool empty() const { return !every_family_ && v4_.empty() && wide_.empty(); }

private:
    struct v4_range {
        uint32_t first, last;
    };
    struct wide_range {
        wide_address first, last;
    };
    struct family_ranges {
        int family;
        std::vector<wide_range> ranges;
    };
    const family_ranges *ranges_of(int family) const;
    family_ranges &ranges_for(int family);

    bool every_family_ = false;
    std::vector<v4_range> v4_;
    std::vector<family_ranges> wide_;  // IPv6, DECnet, ...
};

// Reads patterns into a set.  A refused pattern is reported on standard
// error with where it stands ("\"FILE\" line 3") and the reading goes on;
// failed() tells at the end whether any was refused.
class pattern_reader {
public:
    // command: the subcommand that messages name.  family: the family asked
    // for (0: each word's own).  ranges: "a.b.c.d-e.f.g.h" is read as a
    // range.  strict: a prefix with bits set past its length is refused.
    // listed: with --json, each pattern's object is pushed there.
    pattern_reader(const char *command, int family, bool ranges, bool strict, prefix_set &set,
                   json *listed)
        : command_(command), family_(family), ranges_(ranges), strict_(strict), set_(set),
          listed_(listed) {}

    // One pattern word (NUL-terminated at word.size() or copied).
    void word(std::string_view word, const std::string &where);
    // Words separated by commas and blanks; an empty word between two
    // commas, or at either end of the list, is refused.
    void list(std::string_view text, const std::string &where);
    // A file of lists, one a line, "#" beginning a comment; "-": standard
    // input.  Returns false when the file cannot be opened or read (the
    // message is written; the status is then 2 as for a refusal).
    bool file(const char *path);

    bool failed() const { return failed_; }
    // The first refusal's code and text, for the JSON document.
    const json &first_error() const { return first_error_; }

private:
    void refuse(const std::string &word, const std::string &code, const std::string &text,
                const std::string &where);

    const char *command_;
    int family_;
    bool ranges_, strict_;
    prefix_set &set_;
    json *listed_;
    bool failed_ = false;
    json first_error_;
};

}  // namespace kestova_tool
