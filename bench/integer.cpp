// SPDX-License-Identifier: MIT
// Copyright the kestova developers
// get_u32 and get_u8 against strtoul with the tests that make it a parser:
// text present, something converted, nothing after it, value in range.
#include "bench.h"

#include <kestova.h>

#include <cerrno>
#include <cstdlib>

namespace bench {

namespace {

// Numbers as they stand on command lines: table ids, metrics, MTUs, marks,
// priorities, queue lengths; mostly decimal, some hexadecimal, a few bad.
std::vector<std::string> u32_words() {
    static const char *const common[] = {
        "0", "1", "2", "10", "100", "255", "1000", "1024", "1500", "9000", "32766",
        "32767", "65535", "4294967295", "0x10", "0xff", "0x1000", "0xffffffff"};
    rng r(32);
    std::vector<std::string> out;
    char buf[32];
    while (out.size() < 1024) {
        switch (pick(r, 10)) {
        case 0: case 1: case 2:
            out.emplace_back(common[pick(r, sizeof common / sizeof common[0])]);
            break;
        case 3:
            // The shift of 32 to 59 keeps between 32 and 5 of the top bits of a 64-bit draw, so
            // the hexadecimal words vary in length: a shift of 59 gives at most 0x1f.
            snprintf(buf, sizeof buf, "0x%x", unsigned(r() >> (32 + pick(r, 28))));
            out.emplace_back(buf);
            break;
        case 4:
            snprintf(buf, sizeof buf, "%u", unsigned(r()));
            out.emplace_back(buf);
            break;
        case 5:
            // "12x" converts 12 and then stops at the x, while "abc" converts nothing, so each
            // takes a different failing test in the parser.
            out.emplace_back(pick(r, 2) ? "12x" : "abc");  // words that fail
            break;
        default:
            snprintf(buf, sizeof buf, "%u", unsigned(r() % 100000));
            out.emplace_back(buf);
            break;
        }
    }
    return out;
}

std::vector<std::string> u8_words() {
    static const char *const common[] = {"0", "1", "6", "17", "64", "128", "255"};
    rng r(8);
    std::vector<std::string> out;
    while (out.size() < 1024) {
        if (pick(r, 4) == 0)
            out.emplace_back(common[pick(r, sizeof common / sizeof common[0])]);
        else if (pick(r, 40) == 0)
            out.emplace_back("256");
        else
            out.emplace_back(std::to_string(pick(r, 256)));
    }
    return out;
}

[[gnu::noinline]] int strtoul_u32(uint32_t *out, const char *text, int base) {
    if (text == nullptr || *text == '\0') return -1;
    char *end;
    unsigned long v = strtoul(text, &end, base);
    // No errno test is needed where unsigned long has 64 bits: on overflow strtoul returns
    // ULONG_MAX, which the range test turns down. On failure *out keeps its old value.
    if (end == text || *end != '\0' || v > UINT32_MAX) return -1;
    *out = uint32_t(v);
    return 0;
}

[[gnu::noinline]] int strtoul_u8(uint8_t *out, const char *text, int base) {
    if (text == nullptr || *text == '\0') return -1;
    char *end;
    unsigned long v = strtoul(text, &end, base);
    if (end == text || *end != '\0' || v > UINT8_MAX) return -1;
    *out = uint8_t(v);
    return 0;
}

// T is named by the caller because it sets the type of v, which is shared by all words. Both the
// result and the value are passed to DoNotOptimize, so that the compiler can't drop the parse.
template <class T, class Parse>
void run_parse(benchmark::State &state, const word_ring &ring, Parse parse, int base) {
    T v = 0;
    over_words(state, ring, [&](const char *w) {
        int r = parse(&v, w, base);
        benchmark::DoNotOptimize(r);
        benchmark::DoNotOptimize(v);
    });
}

void register_integers(unsigned) {
    // Static, since the lambdas below capture nothing and run only after this function has
    // returned.
    static const word_ring u32(u32_words());
    static const word_ring u8(u8_words());
    // Base 0 lets the prefix choose, so "0x10" reads as 16; the u8 words are all decimal and use
    // base 10.
    pair("get_u32",
         [](benchmark::State &s) { run_parse<uint32_t>(s, u32, get_u32, 0); },
         [](benchmark::State &s) { run_parse<uint32_t>(s, u32, strtoul_u32, 0); });
    pair("get_u8",
         [](benchmark::State &s) { run_parse<uint8_t>(s, u8, get_u8, 10); },
         [](benchmark::State &s) { run_parse<uint8_t>(s, u8, strtoul_u8, 10); });
}

}  // namespace

KESTOVA_BENCH_GROUP("general", register_integers);

}  // namespace bench
