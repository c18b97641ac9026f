// SPDX-License-Identifier: MIT
// Copyright the kestova developers
// Time values with units in kernel clock ticks, and the timestamp line.
#include <kestova.h>

#include "internal/checked.h"
#include "internal/diag.h"
#include "internal/digits.h"
#include "internal/scan.h"
#include "time/decimal.h"
#include "time/doubles.h"
#include "time/hz.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <locale.h>
#include <sys/time.h>

// The tick count depends on the last bit of each product, so every
// quotient and product below is rounded by time/doubles.h, as IEEE double
// arithmetic rounds it, whatever the processor's floating-point unit.

namespace {

// The C locale, whose decimal point is "." whatever the caller's locale.
// Made by the first decimal word and published once; a thread that loses
// the race frees its copy.  Null only when the C library cannot make one.
constinit std::atomic<locale_t> c_locale_object{nullptr};

locale_t c_locale() noexcept {
    locale_t c = c_locale_object.load(std::memory_order_acquire);
    if (c != nullptr) return c;
    locale_t made = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    if (made == nullptr) return nullptr;
    if (c_locale_object.compare_exchange_strong(c, made, std::memory_order_acq_rel,
                                                std::memory_order_acquire))
        return made;
    freelocale(made);
    return c;
}

using unit = kestova::time_unit;

// A unit word of up to 7 bytes folded to ASCII lower case, packed one byte
// per 8 bits, first byte most significant.
constexpr uint64_t key(const char *word) noexcept {
    uint64_t k = 0;
    for (; *word; ++word) k = k << 8 | uint8_t(*word);
    return k;
}

constexpr unit unit_of(const char *word) noexcept {
    uint64_t k = 0;
    for (int n = 0; word[n] != '\0'; ++n) {
        if (n == 7) return unit::none;  // longer than any unit word
        k = k << 8 | kestova::ascii_lower(static_cast<unsigned char>(word[n]));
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

// The unit words for people, in the order of unit_of's cases.
constexpr char kestova::time_unit_words[] =
    "s, sec, secs, ms, msec, msecs, us, usec, usecs, ns, nsec, nsecs, j, hz, jiffies";

namespace {

// Every word of the list is one that unit_of knows.
constexpr bool all_units_known(const char *list) noexcept {
    char word[8] = {};
    int n = 0;
    for (const char *p = list;; ++p) {
        if (*p == ',' || *p == '\0') {
            if (unit_of(word) == unit::none) return false;
            if (*p == '\0') return true;
            n = 0;
            for (char &c : word) c = 0;
            ++p;  // the blank after the comma
        } else {
            if (n == 7) return false;
            word[n++] = *p;
        }
    }
}
static_assert(all_units_known(kestova::time_unit_words));

// The power of ten of a unit of seconds in a second.
constexpr int power_of_ten(unit u) noexcept {
    return u == unit::msec ? 3 : u == unit::usec ? 6 : u == unit::nsec ? 9 : 0;
}

// How many of a unit of seconds make a second.
constexpr uint64_t in_a_second(unit u) noexcept {
    uint64_t n = 1;
    for (int k = power_of_ten(u); k > 0; --k) n *= 10;
    return n;
}

// What the value is multiplied by in a unit of seconds: the rate, or the
// rate over 10^3, 10^6 or 10^9 rounded to a double.
double scale_of(unit u, int rate) noexcept {
    const int k = power_of_ten(u);
    if (k == 0) return double(rate);
    const uint64_t magnitude = rate < 0 ? uint64_t(-int64_t(rate)) : uint64_t(rate);
    const double q = kestova::doubles::decimal_quotient(magnitude, k);
    return rate < 0 ? -q : q;
}

// get_jiffies; with d, what the number met and why the value was refused.
[[gnu::always_inline]] inline int time_value(unsigned int *out, const char *text, int base,
                                             int *raw, kestova::diag *d) noexcept {
    using kestova::refuse;
    using kestova::refusal;
    double t;
    const char *end;
    if (strchr(text, '.') != nullptr) {
        // Read as strtod reads it in the C locale, in every locale: a short
        // decimal number directly, with strtod_l's double, anything else
        // by strtod_l.  Without a C locale object such a word cannot be
        // read by these rules.
        if (!kestova::read_short_decimal(text, &t, &end)) {
            locale_t c = c_locale();
            if (c == nullptr) return -1;
            char *e;
            t = strtod_l(text, &e, c);
            end = e;
        }
        if (t < 0.0) return refuse(d, refusal::negative_time), -1;
    } else {
        t = double(kestova::scan_u32(text, &end, base, d));
    }
    if (end == text) return refuse(d, d != nullptr && d->why == refusal::bad_base
                                          ? refusal::bad_base : refusal::no_number, base), -1;

    // The exported rate is read and filled in 32-bit atomic accesses, so
    // that threads making their first conversion together all convert
    // with the one rate stored: the first lookup's, or a tool's own.
    int rate = __atomic_load_n(&__velmarch_hz_internal, __ATOMIC_RELAXED);
    if (rate == 0) {
        const int found = kestova::kernel_hz();
        if (__atomic_compare_exchange_n(&__velmarch_hz_internal, &rate, found, false,
                                        __ATOMIC_RELAXED, __ATOMIC_RELAXED))
            rate = found;
    }
    *raw = 1;
    const double number = t;
    unit u = unit::none;
    if (*end != '\0') {
        *raw = 0;
        u = unit_of(end);
        switch (u) {
        case unit::none:
            if (d != nullptr) d->offset = int(end - text);
            return refuse(d, refusal::unit_unknown), -1;
        case unit::sec: case unit::msec: case unit::usec: case unit::nsec:
            // The rate's quotient is rounded to a double before the product.
            t = kestova::doubles::product(t, scale_of(u, rate));
            break;
        case unit::tick: break;
        }
    }
    if (d != nullptr) {
        d->unit = u;
        d->ticks = t;
    }

    // Only a value whose rounded-up count fits in 32 bits converts; this
    // also keeps NaN, infinities and the negative values of a negative
    // rate away from the conversion to an integer.
    if (!(t >= 0.0 && t <= 4294967295.0)) {
        if (*raw == 0 && rate <= 0)
            return refuse(d, refusal::rate_not_positive, rate), -1;
        // The rate that scaled the value, when one did.
        const bool scaled = *raw == 0 && unit_of(end) != unit::tick;
        return refuse(d, refusal::ticks_above, scaled ? rate : 0, 4294967295), -1;
    }
    unsigned int ticks = static_cast<unsigned int>(t);
    if (t > double(ticks)) {
        ++ticks;
        // Just above a whole number of ticks whose double the number is
        // (note_rounded_up).
        if (d != nullptr && u != unit::none && u != unit::tick && rate > 0 &&
            kestova::doubles::nearest_to(number, uint64_t(ticks - 1) * in_a_second(u),
                                         uint64_t(rate)))
            d->notes |= kestova::note_rounded_up;
    }
    *out = ticks;
    return 0;
}

}  // namespace

int kestova::noted_jiffies(unsigned int *out, const char *text, int base, int *raw,
                           diag *d) noexcept {
    return time_value(out, text, base, raw, d);
}

namespace {

// The reason of kestova_parse_jiffies' refusal, from the noted reading of
// the same word.
[[gnu::noinline, gnu::cold]] int jiffies_refused(const char *word, int base,
                                                 kestova_error *err) noexcept {
    using namespace kestova;
    if (err == nullptr) return -1;
    diag d;
    unsigned t;
    int raw;
    time_value(&t, word, base, &raw, &d);
    return refused(err, d, word, base);
}

}  // namespace

extern "C" {

int get_jiffies(unsigned int *out, const char *text, int base, int *raw) noexcept {
    return time_value(out, text, base, raw, nullptr);
}

int kestova_parse_jiffies(unsigned *ticks, const char *word, int base, int *raw,
                          kestova_error *err) noexcept {
    using namespace kestova;
    if (word == nullptr) return refused(err, refusal::empty);
    // get_jiffies' reading, its outputs stored on success only.
    unsigned t;
    int r = -1;
    if (time_value(&t, word, base, &r, nullptr) != 0) return jiffies_refused(word, base, err);
    *ticks = t;
    if (raw != nullptr) *raw = r;
    accepted(err);
    return 0;
}

int print_timestamp(FILE *stream) noexcept {
    struct timeval tv = {};
    gettimeofday(&tv, nullptr);
    time_t seconds = tv.tv_sec;
    // localtime and asctime only fail for years that do not fit their
    // fields; the line then carries an empty date instead of a crash.
    const struct tm *tm = localtime(&seconds);
#ifndef __GLIBC__
    // ISO C leaves asctime undefined for a year of more than four digits,
    // and musl ends the process when the text does not fit its 26 bytes:
    // elsewhere than on glibc, which prints any year, such a year gives
    // the empty date.
    if (tm != nullptr && (tm->tm_year > 9999 - 1900 || tm->tm_year < -999 - 1900)) tm = nullptr;
#endif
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
