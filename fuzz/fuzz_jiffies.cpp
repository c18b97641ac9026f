// get_jiffies at several clock rates (negative and extreme ones included)
// and in several bases, against the steps of the conversion carried out
// here with the host's strtod and a 32-bit strtoul, and strcasecmp for the
// unit words; values beyond 0..4294967295 ticks are refused.  A word
// without a point and without a unit is a count of ticks and must read
// exactly as get_u32 reads it, also with the tick unit "j" after it.
#include <kestova.h>

#include "fuzz_support.h"

#include <climits>
#include <strings.h>

namespace {

using kestova_fuzz::heap_text;

constexpr unsigned sentinel = 0x5a5a5a5au;
constexpr int no_raw = 7;

struct result {
    int ret;
    unsigned out;
    int raw;
};

result jiffies(const char *text, int base) {
    result r{0, sentinel, no_raw};
    r.ret = get_jiffies(&r.out, text, base, &r.raw);
    FUZZ_CHECK(r.ret == 0 || r.ret == -1);
    if (r.ret == 0) {
        FUZZ_CHECK(r.raw == 0 || r.raw == 1);
    } else {
        FUZZ_CHECK(r.out == sentinel);
        FUZZ_CHECK(r.raw == no_raw || r.raw == 0 || r.raw == 1);
    }
    return r;
}

// The conversion step by step, in the order of its double operations.
result model(const char *text, int base, int rate) {
    result r{-1, sentinel, no_raw};
    double t;
    const char *end;
    if (strchr(text, '.') != nullptr) {
        char *e;
        t = strtod(text, &e);
        end = e;
        if (t < 0.0) return r;
    } else {
        t = double(kestova_fuzz::strtoul32(text, &end, base));
    }
    if (end == text) return r;
    r.raw = 1;
    if (*end != '\0') {
        r.raw = 0;
        static const struct {
            const char *word;
            double divisor;  // 0: ticks already
        } units[] = {{"s", 1.0},     {"sec", 1.0},     {"secs", 1.0},     {"ms", 1000.0},
                     {"msec", 1000.0}, {"msecs", 1000.0}, {"us", 1000000.0}, {"usec", 1000000.0},
                     {"usecs", 1000000.0}, {"ns", 1000000000.0}, {"nsec", 1000000000.0},
                     {"nsecs", 1000000000.0}, {"j", 0.0}, {"hz", 0.0}, {"jiffies", 0.0}};
        const double hz = double(rate);
        bool known = false;
        for (const auto &u : units) {
            if (strcasecmp(end, u.word) != 0) continue;
            known = true;
            if (u.divisor == 1.0) t = t * hz;
            else if (u.divisor != 0.0) t = t * (hz / u.divisor);
            break;
        }
        if (!known) return r;
    }
    if (!(t >= 0.0 && t <= 4294967295.0)) return r;
    unsigned ticks = unsigned(t);
    if (t > double(ticks)) ++ticks;
    r.ret = 0;
    r.out = ticks;
    return r;
}

void at_rate(const char *text, const char *with_tick_unit, bool has_point, int rate) {
    static const int bases[] = {0, 8, 10, 16, 36};
    for (int base : bases) {
        __velmarch_hz_internal = rate;
        result r = jiffies(text, base);
        FUZZ_CHECK(__velmarch_hz_internal == rate);
        result want = model(text, base, rate);
        FUZZ_CHECK(r.ret == want.ret && r.out == want.out && r.raw == want.raw);
        if (has_point) continue;

        uint32_t ticks;
        bool count = get_u32(&ticks, text, base) == 0;
        FUZZ_CHECK((r.ret == 0 && r.raw == 1) == count);
        if (count) FUZZ_CHECK(r.out == ticks);
        if (count && base <= 16) {  // above 16, "j" would be a digit
            result j = jiffies(with_tick_unit, base);
            FUZZ_CHECK(j.ret == 0 && j.raw == 0 && j.out == ticks);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    // The rate lookup, when it happens, reads this and no file.
    setenv("HZ", "250", 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    heap_text text(data, size);
    const size_t len = strlen(text.data());
    heap_text with_j(reinterpret_cast<const uint8_t *>(text.data()), len + 1);
    with_j.data()[len] = 'j';
    const bool has_point = strchr(text.data(), '.') != nullptr;

    static const int rates[] = {1, 17, 100, 250, 1000, 1000000000, INT_MAX, -100, INT_MIN};
    for (int rate : rates) at_rate(text.data(), with_j.data(), has_point, rate);

    // Unknown rate: the first number looks it up, a failure may leave it.
    __velmarch_hz_internal = 0;
    jiffies(text.data(), 0);
    FUZZ_CHECK(__velmarch_hz_internal == 0 || __velmarch_hz_internal == 250);
    return 0;
}
