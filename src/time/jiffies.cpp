// Time values with units in kernel clock ticks, and the timestamp line.
#include <kestova.h>

#include "internal/scan.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sys/time.h>

namespace {

enum class unit { none, sec, msec, usec, nsec, tick };

// A unit word of up to 7 bytes folded to ASCII lower case, packed one byte
// per 8 bits, first byte most significant.
constexpr uint64_t key(const char *word) noexcept {
    uint64_t k = 0;
    for (; *word; ++word) k = k << 8 | uint8_t(*word);
    return k;
}

unit unit_of(const char *word) noexcept {
    uint64_t k = 0;
    auto s = reinterpret_cast<const unsigned char *>(word);
    for (int n = 0; s[n] != '\0'; ++n) {
        if (n == 7) return unit::none;  // longer than any unit word
        unsigned c = s[n];
        if (c - 'A' < 26u) c += 'a' - 'A';
        k = k << 8 | c;
    }
    switch (k) {
    case key("s"): case key("sec"): case key("secs"): return unit::sec;
    case key("ms"): case key("msec"): case key("msecs"): return unit::msec;
    case key("us"): case key("usec"): case key("usecs"): return unit::usec;
    case key("ns"): case key("nsec"): case key("nsecs"): return unit::nsec;
    case key("j"): case key("hz"): case key("jiffies"): return unit::tick;
    default: return unit::none;
    }
}

}  // namespace

extern "C" {

int get_jiffies(unsigned int *out, const char *text, int base, int *raw) noexcept {
    double t;
    const char *end;
    if (strchr(text, '.') != nullptr) {
        char *e;
        t = strtod(text, &e);
        end = e;
        if (t < 0.0) return -1;
    } else {
        t = double(kestova::scan_u32(text, &end, base));
    }
    if (end == text) return -1;

    // The exported rate is read and filled in 32-bit atomic accesses, so
    // that threads making their first conversion together all convert
    // with the one rate stored: the first lookup's, or a tool's own.
    int rate = __atomic_load_n(&__velmarch_hz_internal, __ATOMIC_RELAXED);
    if (rate == 0) {
        const int found = __get_hz();
        if (__atomic_compare_exchange_n(&__velmarch_hz_internal, &rate, found, false,
                                        __ATOMIC_RELAXED, __ATOMIC_RELAXED))
            rate = found;
    }
    *raw = 1;
    if (*end != '\0') {
        *raw = 0;
        // Each quotient is rounded to a double before the product.
        const double hz = double(rate);
        switch (unit_of(end)) {
        case unit::none: return -1;
        case unit::sec: t = t * hz; break;
        case unit::msec: t = t * (hz / 1000.0); break;
        case unit::usec: t = t * (hz / 1000000.0); break;
        case unit::nsec: t = t * (hz / 1000000000.0); break;
        case unit::tick: break;
        }
    }

    // Only a value whose rounded-up count fits in 32 bits converts; this
    // also keeps NaN, infinities and the negative values of a negative
    // rate away from the conversion to an integer.
    if (!(t >= 0.0 && t <= 4294967295.0)) return -1;
    unsigned int ticks = static_cast<unsigned int>(t);
    if (t > double(ticks)) ++ticks;
    *out = ticks;
    return 0;
}

int print_timestamp(FILE *stream) noexcept {
    struct timeval tv = {};
    gettimeofday(&tv, nullptr);
    time_t seconds = tv.tv_sec;
    // localtime and asctime only fail for years that do not fit their
    // fields; the line then carries an empty date instead of a crash.
    const struct tm *tm = localtime(&seconds);
    char *date = tm != nullptr ? asctime(tm) : nullptr;
    if (date != nullptr) {
        size_t len = strlen(date);
        if (len > 0) date[len - 1] = '\0';
    }
    fprintf(stream, "Timestamp: %s %lu usec\n", date != nullptr ? date : "",
            static_cast<unsigned long>(tv.tv_usec));
    return 0;
}

}  // extern "C"
