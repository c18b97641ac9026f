// SPDX-License-Identifier: MIT
// Copyright the kestova developers
// The timestamp line, with the time of day under the test's control: this
// program's gettimeofday replaces the C library's for the library too.
#include <kestova.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <regex>
#include <string>
#include <sys/time.h>

namespace {

// Checks the line print_timestamp writes by running it against a gettimeofday defined in this
// program, which gives the real time, a set time or a failure. The tests set faking, fake_fails
// and fake_time, collect the output through a memory stream and compare the text. These globals
// outlive a test, so TearDown turns both switches off again; SetUp fixes the zone at UTC because
// the expected texts are local times.
bool faking = false;
bool fake_fails = false;
struct timeval fake_time;

}  // namespace

extern "C" int gettimeofday(struct timeval *__restrict tv, void *__restrict) noexcept {
    // The real time comes from clock_gettime, since a call to gettimeofday here would land in this
    // same function. Nanoseconds are cut to whole microseconds: 1999 gives 1.
    if (!faking) {
        struct timespec ts;
        clock_gettime(CLOCK_REALTIME, &ts);
        tv->tv_sec = ts.tv_sec;
        tv->tv_usec = ts.tv_nsec / 1000;
        return 0;
    }
    if (fake_fails) {
        // Leaves the record as it was given.
        return -1;
    }
    *tv = fake_time;
    return 0;
}

namespace {

std::string timestamp_line(int *ret) {
    char *text = nullptr;
    size_t size = 0;
    FILE *f = open_memstream(&text, &size);
    *ret = print_timestamp(f);
    // fclose flushes the stream and settles text and size, so both are read only after it. The
    // buffer is the caller's to free.
    fclose(f);
    std::string s(text, size);
    free(text);
    return s;
}

class Timestamp : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("TZ", "UTC", 1);
        tzset();
    }
    void TearDown() override {
        faking = false;
        fake_fails = false;
    }
    std::string at(time_t sec, long usec) {
        faking = true;
        fake_time.tv_sec = sec;
        fake_time.tv_usec = usec;
        int ret = -7;
        std::string s = timestamp_line(&ret);
        EXPECT_EQ(ret, 0);
        return s;
    }
};

TEST_F(Timestamp, FixedTimes) {
    EXPECT_EQ(at(0, 5), "Timestamp: Thu Jan  1 00:00:00 1970 5 usec\n");
    EXPECT_EQ(at(0, 0), "Timestamp: Thu Jan  1 00:00:00 1970 0 usec\n");
    EXPECT_EQ(at(1700000000, 999999), "Timestamp: Tue Nov 14 22:13:20 2023 999999 usec\n");
    EXPECT_EQ(at(951782400 + 86399, 10), "Timestamp: Tue Feb 29 23:59:59 2000 10 usec\n");
}

TEST_F(Timestamp, LocalTime) {
    setenv("TZ", "EST5", 1);
    tzset();
    EXPECT_EQ(at(0, 1), "Timestamp: Wed Dec 31 19:00:00 1969 1 usec\n");
}

TEST_F(Timestamp, UnreadableClockGivesTheEpoch) {
    faking = true;
    fake_fails = true;
    int ret = -7;
    EXPECT_EQ(timestamp_line(&ret), "Timestamp: Thu Jan  1 00:00:00 1970 0 usec\n");
    EXPECT_EQ(ret, 0);
}

TEST_F(Timestamp, CurrentTime) {
    int ret = -7;
    std::string line = timestamp_line(&ret);
    EXPECT_EQ(ret, 0);
    EXPECT_TRUE(std::regex_match(
        line, std::regex("Timestamp: (Sun|Mon|Tue|Wed|Thu|Fri|Sat) "
                         "(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) "
                         "[ 123][0-9] [0-2][0-9]:[0-5][0-9]:[0-6][0-9] [0-9]{4} "
                         "(0|[1-9][0-9]{0,5}) usec\n")))
        << line;
}

// The date text is the C library's asctime buffer, its newline removed in
// place.
TEST_F(Timestamp, UsesTheCLibraryBuffer) {
    time_t some = 86400 * 40;
    const char *buffer = asctime(localtime(&some));
    ASSERT_STREQ(buffer, "Tue Feb 10 00:00:00 1970\n");
    // asctime returns static storage, so this call writes over the text that buffer still points
    // to.
    at(1700000000, 3);
    EXPECT_STREQ(buffer, "Tue Nov 14 22:13:20 2023");
}

}  // namespace
