// SPDX-License-Identifier: MIT
// Copyright the kestova developers
// The readers give the C locale's results whatever locale the calling
// program has set: locale_words reads its table of words in a fresh
// process under each locale, and every result line must equal the one of
// the C locale, byte for byte.
#include "child.h"
#include "ci.h"
#include "emulation.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Why the test locales are not there (empty when they are).
std::string locales_missing() {
    std::ifstream why(KESTOVA_TEST_LOCALES "/unavailable");
    if (why) {
        std::stringstream s;
        s << why.rdbuf();
        return s.str();
    }
    std::ifstream probe(KESTOVA_TEST_LOCALES "/tr_TR.ISO-8859-9/LC_CTYPE");
    if (!probe) return "the test locales were not made in " KESTOVA_TEST_LOCALES
                       " (run the tests through ctest, which makes them first)";
    return {};
}

// A skip that CI does not accept: there the test must run.
#define KESTOVA_NEED_LOCALES()                                      \
    if (std::string why = locales_missing(); !why.empty()) {        \
        ::kestova_test::skip_or_fail(why);                          \
        return;                                                     \
    }

struct words_run {
    std::string header;  // what the locale is like
    std::string lines;   // the readers' results
    kestova_test::child_result child;
};

words_run words_in(const char *locale) {
    auto r = kestova_test::run_in_child([&] {
        setenv("LOCPATH", KESTOVA_TEST_LOCALES, 1);
        char program[] = KESTOVA_LOCALE_WORDS;
        char *argv[] = {program, const_cast<char *>(locale), nullptr};
        kestova_test::exec_target(program, argv);
        std::printf("exec failed: %s", std::strerror(errno));
    });
    size_t nl = r.out.find('\n');
    std::string header = nl == std::string::npos ? r.out : r.out.substr(0, nl);
    std::string lines = nl == std::string::npos ? "" : r.out.substr(nl + 1);
    return {header, lines, r};
}

void expect_ran(const words_run &w) {
    EXPECT_FALSE(w.child.returned) << w.child.out;
    EXPECT_EQ(w.child.status, 0) << w.child.out << w.child.err;
    EXPECT_EQ(w.child.err, "");
}

// The C locale's results, as the library documents them.
TEST(Locale, CLocaleResults) {
    words_run c = words_in("C");
    expect_ran(c);
    EXPECT_EQ(c.header, "locale C: decimal point \".\", tolower('I') 0x69");
    const char *expected[] = {
        "get_jiffies \"1.5s\": 0 1500 0\n",
        "get_jiffies \"0.5ms\": 0 1 0\n",
        "get_jiffies \"2.25ms\": 0 3 0\n",
        "get_jiffies \"1.0s\": 0 1000 0\n",
        "get_jiffies \"1.5\": 0 2 1\n",
        "get_jiffies \"+1.5e1.ms\": -1 0 0\n",  // "1.5e1" then ".ms"
        "get_jiffies \"1,5s\": -1 0 0\n",      // 1, then ",5s"
        "get_jiffies \"1,5.s\": -1 0 0\n",
        "ll_proto_a2n \"IP\": 0 0x800\n",
        "ll_proto_a2n \"IPV6\": 0 0x86dd\n",
        "ll_proto_a2n \"Irda\": 0 0x17\n",
        "ll_proto_a2n \"\xddP\": -1 0\n",
        "ll_proto_a2n \"\xc4\xb0P\": -1 0\n",
    };
    for (const char *line : expected) EXPECT_NE(c.lines.find(line), std::string::npos) << line;
}

// Each locale differs from C where the readers could go wrong, and the
// readers' results do not.
TEST(Locale, OtherLocalesGiveTheCLocaleResults) {
    KESTOVA_NEED_LOCALES();
    words_run c = words_in("C");
    expect_ran(c);
    const struct {
        const char *locale;
        const char *header;
    } rows[] = {
        {"de_DE.UTF-8", "locale de_DE.UTF-8: decimal point \",\", tolower('I') 0x69"},
        {"tr_TR.ISO-8859-9", "locale tr_TR.ISO-8859-9: decimal point \",\", tolower('I') 0xfd"},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.locale);
        words_run w = words_in(r.locale);
        expect_ran(w);
        EXPECT_EQ(w.header, r.header);
        EXPECT_EQ(w.lines, c.lines);
    }
}

}  // namespace
