/* SPDX-License-Identifier: MIT */
/* Copyright the kestova developers */
/*
 * The library through its C interface alone, in a program the C compiler
 * builds and links: it runs where no C++ runtime exists for the target
 * (musl) as well as on glibc.  Each section is a table of cases; the
 * sections run one per process (usage: test_c SECTION), and every case
 * that needs a fresh process (a fatal path, a first load of a name
 * database file, the first use from many threads) runs in a forked child.
 *
 * Where the C library's results differ, the case says which one it
 * expects: with glibc (__GLIBC__) or with musl (KESTOVA_TEST_MUSL).
 */
#define _XOPEN_SOURCE 700 /* POSIX 2008 with gettimeofday */

#include <kestova.h>

#include "locale_words.h"

#include <errno.h>
#include <fcntl.h>
#include <locale.h>
#include <pthread.h>
#include <signal.h>
#include <stdint.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <sys/socket.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#if !defined(__GLIBC__) && !KESTOVA_TEST_MUSL
#error "the C library's own results are known for glibc and musl only"
#endif

/* Takes a real array: a pointer would give a wrong count without an error. Tables reached through
   a pointer, such as the steps of a scenario, therefore carry their count beside them. */
#define COUNT(a) (sizeof(a) / sizeof((a)[0]))

/* --- checks ----------------------------------------------------------------
 * A failed check prints its place and what was wrong on standard output
 * (standard error belongs to the library's messages, which some cases
 * compare) and counts; threads share the count. */
static int failures;
/* Covers both the counter and the printed line, so reports from several threads do not mix.
   Passing checks return before taking it and do not slow or order the threads under test. */
static pthread_mutex_t failures_lock = PTHREAD_MUTEX_INITIALIZER;

/* Flushes each report at once, because a child that is later ended by its alarm would lose
   whatever is still in the stdio buffer. */
static void check_at(const char *file, int line, int ok, const char *format, ...) {
    va_list ap;
    if (ok) return;
    pthread_mutex_lock(&failures_lock);
    failures++;
    printf("%s:%d: ", file, line);
    va_start(ap, format);
    vprintf(format, ap);
    va_end(ap);
    printf("\n");
    fflush(stdout);
    pthread_mutex_unlock(&failures_lock);
}
/* The format arguments are evaluated on passing checks too. A call repeated in the arguments to
   show its result therefore really runs a second time. */
#define CHECK(ok, ...) check_at(__FILE__, __LINE__, (ok), __VA_ARGS__)
/* A null result counts as a failed check and is shown as (null), so a function that returns NULL
   does not crash the program. */
static void check_str_at(const char *file, int line, const char *got, const char *want,
                         const char *what) {
    check_at(file, line, got != NULL && strcmp(got, want) == 0, "%s: \"%s\", expected \"%s\"",
             what, got != NULL ? got : "(null)", want);
}
#define CHECK_STR(got, want, what) check_str_at(__FILE__, __LINE__, (got), (want), (what))

/* --- child processes ------------------------------------------------------ */
struct child_result {
    int exited;     /* ended through exit, with status */
    /* Stays 0 when a signal ended the child, so it means something only together with exited. */
    int status;
    int signal;     /* or killed by this signal */
    char err[1024]; /* its standard error */
};

/* Runs body(arg) in a forked child whose standard error is captured; the
 * child ends with exit(body's failures) when body returns.  A child that
 * has not ended after 20 s (300 s under emulation) is killed. */
static struct child_result run_child(void (*body)(const void *), const void *arg) {
    struct child_result r;
    int fds[2], status = 0;
    size_t len = 0;
    ssize_t n;
    pid_t pid;
    memset(&r, 0, sizeof r);
    /* Text still buffered at the fork would be copied into the child and printed by both
       processes, so the streams are emptied first. */
    fflush(stdout);
    fflush(stderr);
    if (pipe(fds) != 0) {
        CHECK(0, "pipe: %s", strerror(errno));
        return r;
    }
    pid = fork();
    if (pid == 0) {
        close(fds[0]);
        /* The write end becomes descriptor 2, so whatever the body or the library writes to
           standard error lands in the pipe. The original descriptor is then spare and is closed. */
        dup2(fds[1], 2);
        close(fds[1]);
        /* SIGALRM keeps its default action, so a hung child dies from it and the parent sees that
           signal in the result. */
        alarm(KESTOVA_TEST_EMULATED ? 300 : 20);
        body(arg);
        fflush(stdout);
        /* An exit status keeps eight bits, so 256 failures would look like success. The cap of 100
           prevents that and stays apart from 255, which the fatal argument messages use. */
        exit(failures > 100 ? 100 : failures);
    }
    /* While the parent held this end open, its read loop could not see the end of the pipe. The
       loop also runs before waitpid: a child writing more than the pipe holds would otherwise
       block while the parent waited for it. */
    close(fds[1]);
    while ((n = read(fds[0], r.err + len, sizeof r.err - 1 - len)) > 0) len += (size_t)n;
    /* The loop leaves one byte for this NUL. After 1023 bytes the count given to read is 0, so it
       returns 0 and the loop ends; longer output is cut there. */
    r.err[len] = '\0';
    close(fds[0]);
    /* A failed fork arrives here too: with no child holding the write end, the loop above ended at
       once and left err empty. */
    if (pid < 0 || waitpid(pid, &status, 0) != pid) {
        CHECK(0, "fork or wait: %s", strerror(errno));
        return r;
    }
    r.exited = WIFEXITED(status);
    r.status = r.exited ? WEXITSTATUS(status) : 0;
    r.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return r;
}

/* The child ended with status and wrote exactly err. */
static void check_child(const struct child_result *r, int status, const char *err,
                        const char *what) {
    /* Both exited and the status are compared, since a child killed by a signal also has status 0
       in the result. */
    CHECK(r->exited && r->status == status, "%s: exited %d with status %d (signal %d), expected %d",
          what, r->exited, r->status, r->signal, status);
    CHECK(strcmp(r->err, err) == 0, "%s: stderr \"%s\", expected \"%s\"", what, r->err, err);
}

/* --- integers ------------------------------------------------------------- */
enum int_parser { P_INTEGER, P_UNSIGNED, P_U64, P_U32, P_U16, P_U8, P_S16, P_S8 };
/* Indexed by enum int_parser, so the two lists must keep the same order. */
static const char *const int_parser_names[] = {"get_integer", "get_unsigned", "get_u64",
                                               "get_u32",     "get_u16",      "get_u8",
                                               "get_s16",     "get_s8"};

/* One parse; *value is the result widened (signed ones sign-extended),
 * and *untouched whether the output kept the sentinel the call began
 * with. */
static int parse_int(enum int_parser p, const char *text, int base, unsigned long long *value,
                     int *untouched) {
    /* Each parser writes to a variable of its own exact type. The sentinel 0x5a is 90 and fits the
       narrowest one, a signed byte. Signed results widen through long long, so -128 from get_s8
       becomes 2^64 - 128, the form the table uses. The untouched flag says something only after a
       failure, since a text of 90 would store the same value. */
    int ret = -1;
    switch (p) {
    case P_INTEGER: { int v = 0x5a; ret = get_integer(&v, text, base); *value = (unsigned long long)(long long)v; *untouched = v == 0x5a; break; }
    case P_UNSIGNED: { unsigned v = 0x5a; ret = get_unsigned(&v, text, base); *value = v; *untouched = v == 0x5a; break; }
    case P_U64: { uint64_t v = 0x5a; ret = get_u64(&v, text, base); *value = v; *untouched = v == 0x5a; break; }
    case P_U32: { uint32_t v = 0x5a; ret = get_u32(&v, text, base); *value = v; *untouched = v == 0x5a; break; }
    case P_U16: { uint16_t v = 0x5a; ret = get_u16(&v, text, base); *value = v; *untouched = v == 0x5a; break; }
    case P_U8: { uint8_t v = 0x5a; ret = get_u8(&v, text, base); *value = v; *untouched = v == 0x5a; break; }
    case P_S16: { int16_t v = 0x5a; ret = get_s16(&v, text, base); *value = (unsigned long long)(long long)v; *untouched = v == 0x5a; break; }
    case P_S8: { int8_t v = 0x5a; ret = get_s8(&v, text, base); *value = (unsigned long long)(long long)v; *untouched = v == 0x5a; break; }
    }
    return ret;
}

/* Runs every row through parse_int, then compares the stored value on success or the kept sentinel
   on failure. The rows pin how sign and width interact: get_u32 turns -1 into 4294967295, while
   get_u16 refuses -1 yet takes -0. For get_u8, 4294967296 must be refused and not wrap to 0.
   get_u64 refuses even its largest value, 18446744073709551615, but takes the one below it. */
static void section_integers(void) {
    static const struct {
        enum int_parser p;
        const char *text;
        int base, ret;
        unsigned long long value; /* signed values as their two's complement */
    } rows[] = {
        {P_INTEGER, "42", 10, 0, 42},
        {P_INTEGER, " \t+42", 10, 0, 42},
        {P_INTEGER, "-2147483648", 10, 0, (unsigned long long)-2147483648LL},
        {P_INTEGER, "2147483648", 10, 0, 2147483647},       /* saturates */
        {P_INTEGER, "-2147483649", 10, 0, (unsigned long long)-2147483648LL},
        {P_INTEGER, "0x10", 0, 0, 16},
        {P_INTEGER, "010", 0, 0, 8},
        {P_INTEGER, "08", 0, -1, 0},
        {P_INTEGER, "z", 36, 0, 35},
        {P_INTEGER, "1", 37, -1, 0},
        {P_INTEGER, "1", 1, -1, 0},
        {P_INTEGER, "42 ", 10, -1, 0},
        {P_INTEGER, "", 10, -1, 0},
        {P_INTEGER, NULL, 10, -1, 0},
        {P_UNSIGNED, "-1", 10, 0, 4294967295u},              /* negated modulo 2^32 */
        {P_UNSIGNED, "4294967296", 10, 0, 4294967295u},      /* saturates */
        {P_U32, "4294967295", 10, 0, 4294967295u},
        {P_U32, "99999999999", 10, 0, 4294967295u},
        {P_U32, "-5", 10, 0, 4294967291u},
        {P_U32, "ffffffff", 16, 0, 4294967295u},
        {P_U32, "12x", 10, -1, 0},
        {P_U64, "18446744073709551614", 10, 0, 18446744073709551614ull},
        {P_U64, "18446744073709551615", 10, -1, 0},
        {P_U64, "18446744073709551616", 10, -1, 0},
        {P_U64, "-1", 10, -1, 0},
        {P_U64, "0x10", 16, 0, 16},
        {P_U16, "65535", 10, 0, 65535},
        {P_U16, "65536", 10, -1, 0},
        {P_U16, "-1", 10, -1, 0},
        {P_U16, "-0", 10, 0, 0},
        {P_U16, "0x", 0, -1, 0},
        {P_U8, "255", 10, 0, 255},
        {P_U8, "256", 10, -1, 0},
        {P_U8, "4294967296", 10, -1, 0},
        {P_U8, "0xff", 16, 0, 255},
        {P_S16, "-32768", 10, 0, (unsigned long long)-32768LL},
        {P_S16, "32767", 10, 0, 32767},
        {P_S16, "32768", 10, -1, 0},
        {P_S16, "-32769", 10, -1, 0},
        {P_S8, "-128", 10, 0, (unsigned long long)-128LL},
        {P_S8, "127", 10, 0, 127},
        {P_S8, "128", 10, -1, 0},
        {P_S8, "-129", 10, -1, 0},
    };
    size_t i;
    for (i = 0; i < COUNT(rows); i++) {
        unsigned long long value = 0;
        int untouched = 0;
        int ret = parse_int(rows[i].p, rows[i].text, rows[i].base, &value, &untouched);
        const char *text = rows[i].text ? rows[i].text : "(null)";
        CHECK(ret == rows[i].ret, "%s(\"%s\", %d) returned %d", int_parser_names[rows[i].p], text,
              rows[i].base, ret);
        if (rows[i].ret == 0)
            CHECK(value == rows[i].value, "%s(\"%s\", %d) stored %llu, expected %llu",
                  int_parser_names[rows[i].p], text, rows[i].base, value, rows[i].value);
        else
            CHECK(untouched, "%s(\"%s\", %d) wrote its output on failure",
                  int_parser_names[rows[i].p], text, rows[i].base);
    }
}

/* --- hex strings, keywords, batch input ------------------------------------ */
static void section_text(void) {
    /* ok tells whether the whole text is accepted, and bytes what out holds in either case. Text
       past out_len is still checked: aa:bb:1ff with room for 2 fails after both bytes are stored. */
    static const struct {
        const char *text;
        int out_len;
        int ok;
        const char *bytes; /* out afterwards, as hexstring_n2a prints it */
    } a2n[] = {
        {"aa:b::0c", 4, 1, "aa:0b:00:0c"},
        {"aa:b::0c", 6, 1, "aa:0b:00:0c:00:00"},  /* the rest zero-filled */
        {"AA:00ff", 2, 1, "aa:ff"},
        {"aa:bb:1ff", 2, 0, "aa:bb"},             /* checked past out_len */
        {"aa:zz:cc", 4, 0, "aa:11:11:11"},        /* bytes before it stored */
        {"100", 1, 0, "11"},
    };
    static const struct {
        int out_size;
        /* Three bytes need 8 characters and a NUL. Size 9 shows all of them, size 8 drops the
           whole last byte, and size 2 cannot hold even two digits with the NUL, so the text is
           empty. */
        const char *text;
    } n2a[] = {{9, "de:ad:01"}, {8, "de:ad"}, {6, "de:ad"}, {3, "de"}, {2, ""}};
    static const uint8_t bytes[] = {0xde, 0xad, 0x01};
    static const struct {
        const char *word, *keyword;
        int sign; /* of the result */
    } matching[] = {
        {"li", "link", 0}, {"link", "link", 0}, {"", "link", 0},   {"linkx", "link", -1},
        {"b", "a", -1},    {"a", "b", 1},       {"LINK", "link", 1},
    };
    size_t i;
    for (i = 0; i < COUNT(a2n); i++) {
        uint8_t out[8];
        char shown[32];
        uint8_t *ret;
        /* The filler makes bytes that were not written visible as 11, which is how the row for
           aa:zz:cc shows that storing stopped after aa. */
        memset(out, 0x11, sizeof out);
        ret = hexstring_a2n(a2n[i].text, out, a2n[i].out_len);
        CHECK(ret == (a2n[i].ok ? out : NULL), "hexstring_a2n(\"%s\", %d) returned %p", a2n[i].text,
              a2n[i].out_len, (void *)ret);
        /* The number of bytes to print comes from the expected text, three characters a byte with
           the last colon missing: aa:0b:00:0c has 11 characters, and (11 + 1) / 3 is 4. */
        hexstring_n2a(out, (int)(strlen(a2n[i].bytes) + 1) / 3, shown, sizeof shown);
        CHECK_STR(shown, a2n[i].bytes, a2n[i].text);
    }
    for (i = 0; i < COUNT(n2a); i++) {
        char out[16];
        memset(out, 'x', sizeof out);
        CHECK(hexstring_n2a(bytes, 3, out, n2a[i].out_size) == out, "hexstring_n2a returned another buffer");
        CHECK_STR(out, n2a[i].text, "hexstring_n2a");
        /* The x just behind the given size must survive. The largest size is 9 and out has 16
           bytes, so this index is inside the array. */
        CHECK(out[n2a[i].out_size] == 'x', "hexstring_n2a wrote past %d bytes", n2a[i].out_size);
    }
    for (i = 0; i < COUNT(matching); i++) {
        int got = matches(matching[i].word, matching[i].keyword);
        /* Only the sign is compared, since the size of a nonzero result is not fixed. It follows
           keyword minus word: for LINK against link, l is above L and the sign is 1. */
        int sign = got < 0 ? -1 : got > 0;
        CHECK(sign == matching[i].sign, "matches(\"%s\", \"%s\") = %d", matching[i].word,
              matching[i].keyword, got);
    }
}

/* Reads one stream line by line with a single growing buffer, then splits text in place with
   makeargs. The returned lengths differ from the visible text: the first line has 8 characters
   before the # and 12 from it through the newline, so 20 is returned for a text of 8. The joined
   line has 8 + 5 characters less the backslash and newline, which gives 11. */
static void section_batch(void) {
    static const char input[] = "one two # a comment\nthree \\\nfour\n\n";
    static const struct {
        ssize_t ret;
        const char *line;
        int lines; /* cmdlineno afterwards */
    } rows[] = {
        {20, "one two ", 1},         /* the comment goes, its newline too */
        {11, "three four\n", 3},     /* joined, less 2 for the pair */
        {1, "\n", 4},
    };
    char *line = NULL, *words[8];
    size_t size = 0, i;
    ssize_t ret;
    FILE *f = tmpfile();
    if (f == NULL) {
        CHECK(0, "tmpfile: %s", strerror(errno));
        return;
    }
    fputs(input, f);
    /* The same stream was just written; C requires a repositioning between writing and reading,
       and the test needs the start of the text anyway. */
    rewind(f);
    /* The line counter is a global of the library that keeps counting from call to call, so it has
       to start at 0 for the expected numbers to hold. */
    cmdlineno = 0;
    for (i = 0; i < COUNT(rows); i++) {
        ret = getcmdline(&line, &size, f);
        CHECK(ret == rows[i].ret, "getcmdline line %d returned %ld", (int)i + 1, (long)ret);
        CHECK_STR(line, rows[i].line, "getcmdline");
        CHECK(cmdlineno == rows[i].lines, "cmdlineno %d after line %d", cmdlineno, (int)i + 1);
    }
    /* Reading past the last line must give a negative result and leave the counter at 4. */
    ret = getcmdline(&line, &size, f);
    CHECK(ret < 0 && cmdlineno == 4, "getcmdline at the end: %ld, cmdlineno %d (kept)", (long)ret,
          cmdlineno);
    /* The calls share this one buffer through line and size, so it is freed once, after the last
       of them. */
    free(line);
    fclose(f);

    {
        /* A writable array, not a literal, because the words are cut out of the text itself. Tab,
           carriage return and newline separate words just as blanks do, and blanks at either end
           make no empty words. */
        char text[] = "  ip\troute\r\nadd  ";
        int n = makeargs(text, words, 8);
        CHECK(n == 3, "makeargs: %d words", n);
        CHECK_STR(words[0], "ip", "word 0");
        CHECK_STR(words[1], "route", "word 1");
        CHECK_STR(words[2], "add", "word 2");
        CHECK(words[3] == NULL, "no null after the words");
    }
    {
        /* The C library's strtok position after the last word: glibc keeps
         * it at the line's terminating NUL, so text written there later is
         * read on; musl's is null. */
        char text[] = "a b\0c";
        char *next;
        CHECK(makeargs(text, words, 8) == 2, "makeargs of \"a b\"");
        /* Index 3 is the NUL behind b and index 4 is c. With a blank written at 3 the text goes
           on, so a strtok position kept there finds c next. */
        text[3] = ' ';
        next = strtok(NULL, " ");
#if KESTOVA_TEST_MUSL
        CHECK(next == NULL, "strtok went on after makeargs: \"%s\"", next);
#else
        CHECK(next != NULL && strcmp(next, "c") == 0, "strtok after makeargs: %s", next ? next : "(null)");
#endif
    }
}

/* --- clock rates and time values ---------------------------------------- */
/* The clock of print_timestamp: this program's gettimeofday takes the
 * library's call (the C library's own is interposed), and gives a set
 * time once fake_clock.set. */
static struct {
    /* While 0, calls get the real time; timestamp_at turns it on around a single print_timestamp. */
    int set;
    time_t sec;
    long usec;
} fake_clock;

/* Defined in the program itself, so it is found before the C library's function of that name. Its
   signature has to stay compatible with the declaration in sys/time.h. */
int gettimeofday(struct timeval *restrict tv, void *restrict tz) {
    struct timespec now;
    (void)tz;
    if (fake_clock.set) {
        tv->tv_sec = fake_clock.sec;
        tv->tv_usec = fake_clock.usec;
        return 0;
    }
    /* The real time comes from clock_gettime, since a call to gettimeofday here would be a call to
       this same function. */
    clock_gettime(CLOCK_REALTIME, &now);
    tv->tv_sec = now.tv_sec;
    tv->tv_usec = now.tv_nsec / 1000;
    return 0;
}

/* What print_timestamp writes at the clock's time. */
static void timestamp_at(long long sec, long usec, char *out, size_t size) {
    FILE *f = tmpfile();
    size_t n = 0;
    /* The time is filled in before set turns it on, and the clock goes back to real time after the
       output has been read. */
    fake_clock.sec = (time_t)sec;
    fake_clock.usec = usec;
    fake_clock.set = 1;
    /* An empty string is left when no temporary file can be made, so the comparison in the caller
       fails and does not read an uninitialized buffer. */
    out[0] = '\0';
    if (f == NULL) return;
    CHECK(print_timestamp(f) == 0, "print_timestamp returned another value");
    rewind(f);
    n = fread(out, 1, size - 1, f);
    out[n] = '\0';
    fclose(f);
    fake_clock.set = 0;
}

/* Fixes the tick rate, then tries time words, the sources of the rate and the printed timestamps.
   Fractions of a tick round up: 1ns expects 1 tick at 100 a second. The table also pins 70ms as 7
   ticks but 0.07s as 8. A number without a unit counts ticks directly and sets raw, so 15 gives
   raw 1 and 15j gives raw 0. */
static void section_time(void) {
    static const struct {
        const char *text;
        int base, ret;
        unsigned ticks;
        /* The value -7 means raw must keep what the caller put there. A failing row with 0 leaves
           raw unchecked. */
        int raw;
    } rows[] = { /* at 100 ticks a second */
        {"1s", 0, 0, 100, 0},      {"1.5s", 0, 0, 150, 0},    {"250ms", 0, 0, 25, 0},
        {"0.07s", 0, 0, 8, 0},     {"70ms", 0, 0, 7, 0},      {"1ns", 0, 0, 1, 0},
        {"15", 0, 0, 15, 1},       {"15j", 0, 0, 15, 0},      {"0x10", 0, 0, 16, 1},
        {"10", 16, 0, 16, 1},      {"2SECS", 0, 0, 200, 0},   {"1 s", 0, -1, 0, 0},
        {"1x", 0, -1, 0, 0},       {"-1.5s", 0, -1, 0, -7},   {"", 0, -1, 0, -7},
        {"50000000s", 0, -1, 0, 0}, {"-5", 0, 0, 4294967291u, 1},
    };
    static const struct {
        /* An HZ of 0 falls back to 100, a negative one is taken as it is, and text after the
           digits is ignored. */
        const char *hz;
        int rate;
    } rates[] = {{"250", 250}, {"0", 100}, {"-5", -5}, {"12abc", 12}};
    static const struct {
        long long sec;
        long usec;
        const char *line;
    } stamps[] = { /* in UTC */
        {0, 0, "Timestamp: Thu Jan  1 00:00:00 1970 0 usec\n"},
        {1700000000, 123456, "Timestamp: Tue Nov 14 22:13:20 2023 123456 usec\n"},
        {-86400, 999999, "Timestamp: Wed Dec 31 00:00:00 1969 999999 usec\n"},
        /* The year 10000: glibc prints it; ISO C leaves asctime undefined
         * there and musl would end the process, so the date is empty. */
#if KESTOVA_TEST_MUSL
        {253402300800ll, 1, "Timestamp:  1 usec\n"},
#else
        {253402300800ll, 1, "Timestamp: Sat Jan  1 00:00:00 10000 1 usec\n"},
#endif
        /* A year past the int of struct tm: no date. */
        {67768036191676800ll, 0, "Timestamp:  0 usec\n"},
    };
    size_t i;

    /* Set directly so that the expected ticks do not depend on the machine: 1.5s is 150 ticks
       here. */
    __velmarch_hz_internal = 100;
    for (i = 0; i < COUNT(rows); i++) {
        unsigned ticks = 7;
        int raw = -7;
        int ret = get_jiffies(&ticks, rows[i].text, rows[i].base, &raw);
        CHECK(ret == rows[i].ret, "get_jiffies(\"%s\") returned %d", rows[i].text, ret);
        if (ret == 0)
            CHECK(ticks == rows[i].ticks, "get_jiffies(\"%s\"): %u ticks", rows[i].text, ticks);
        else
            CHECK(ticks == 7, "get_jiffies(\"%s\") wrote its output on failure", rows[i].text);
        /* On failure raw is compared only where the row names a value other than 0; on success it
           is compared every time. */
        if (rows[i].raw != 0 || ret == 0)
            CHECK(raw == rows[i].raw, "get_jiffies(\"%s\"): raw %d", rows[i].text, raw);
    }

    unsetenv("PROC_ROOT");
    for (i = 0; i < COUNT(rates); i++) {
        setenv("HZ", rates[i].hz, 1);
        CHECK(__get_hz() == rates[i].rate, "HZ=%s: rate %d", rates[i].hz, __get_hz());
    }
    unsetenv("HZ");
    /* With HZ unset and the named file missing, no source of a rate is left and the default of 100
       must come out. */
    setenv("PROC_NET_PSCHED", "/nonexistent/psched", 1);
    CHECK(__get_hz() == 100, "without a psched file: %d", __get_hz());
    unsetenv("PROC_NET_PSCHED");
    CHECK(__get_user_hz() == (int)sysconf(_SC_CLK_TCK), "__get_user_hz %d", __get_user_hz());

    /* The expected lines are in UTC, so the zone of the machine must not shift the dates. */
    setenv("TZ", "UTC", 1);
    for (i = 0; i < COUNT(stamps); i++) {
        char line[128];
        /* A narrower time_t would change the value in the cast, and comparing it with the original
           finds that. With 32 bits, the rows for the year 10000 and beyond are skipped. */
        if ((long long)(time_t)stamps[i].sec != stamps[i].sec) continue; /* a 32-bit time_t */
        timestamp_at(stamps[i].sec, stamps[i].usec, line, sizeof line);
        CHECK_STR(line, stamps[i].line, "print_timestamp");
    }
}

/* --- addresses ------------------------------------------------------------ */
static void show_prefix(const net_prefix *p, char *out, size_t size) {
    char addr[64];
    const char *a = rt_addr_n2a(p->family, p->byte_len, p->data, addr, sizeof addr);
    snprintf(out, size, "%d %d %s/%d%s", p->family, p->byte_len, a ? a : "(null)", p->bit_len,
             p->flags & PREFIX_LEN_GIVEN ? " given" : "");
}

static void section_addresses(void) {
    static const struct {
        const char *text;
        int family;
        int prefix; /* through get_prefix_1, else get_addr_1 */
        int ret;
        const char *shown; /* family byte_len address/bit_len [given] */
    } rows[] = {
        {"10.1", AF_UNSPEC, 0, 0, "2 4 10.1.0.0/-1"},
        {"0x7f.1", AF_INET, 0, 0, "2 4 127.1.0.0/-1"},
        {"010.0.0.1", AF_UNSPEC, 0, 0, "2 4 8.0.0.1/-1"},
        {"08.1.1.1", AF_UNSPEC, 0, -1, ""},
        {"256.1.1.1", AF_UNSPEC, 0, -1, ""},
        {"1.2.3.4.5", AF_UNSPEC, 0, -1, ""},
        {"default", AF_INET, 0, 0, "2 4 0.0.0.0/-1"},
        {"any", AF_INET6, 0, 0, "10 16 ::/-1"},
        {"2001:db8::1", AF_UNSPEC, 0, 0, "10 16 2001:db8::1/-1"},
        {"::ffff:1.2.3.4", AF_INET6, 0, 0, "10 16 ::ffff:1.2.3.4/-1"},
        {"2001:db8::1", AF_INET, 0, -1, ""},
        {"1:2:3:4:5:6:7:8:9", AF_UNSPEC, 0, -1, ""},
        {"1.2", AF_DECnet, 0, 0, "12 2 1.2/-1"},
        {"10.0.0.0/255.0.0.0", AF_UNSPEC, 1, 0, "2 4 10.0.0.0/8 given"},
        {"10.1.0.0/16", AF_INET, 1, 0, "2 4 10.1.0.0/16 given"},
        {"10.1.2.3", AF_INET, 1, 0, "2 4 10.1.2.3/32"},
        {"2001:db8::/32", AF_UNSPEC, 1, 0, "10 16 2001:db8::/32 given"},
        {"10.0.0.0/33", AF_INET, 1, -1, ""},
        {"10.0.0.0/255.0.255.0", AF_INET, 1, -1, ""},
        {"default", AF_INET, 1, 0, "2 0 0.0.0.0/0"},
    };
    size_t i;
    for (i = 0; i < COUNT(rows); i++) {
        net_prefix p;
        char text[64], shown[96];
        int ret;
        /* Filled with a pattern that is not zero, so a field the parser forgets to set shows up as
           a strange number and not as a plausible 0. */
        memset(&p, 0x5a, sizeof p);
        /* The parsers take a writable text. This copy has to read the same after the call, whether
           the text was accepted or refused, and the check below compares it. */
        strcpy(text, rows[i].text);
        ret = rows[i].prefix ? get_prefix_1(&p, text, rows[i].family)
                             : get_addr_1(&p, text, rows[i].family);
        CHECK(ret == rows[i].ret, "\"%s\" in family %d: %d", rows[i].text, rows[i].family, ret);
        CHECK_STR(text, rows[i].text, "the text afterwards");
        if (ret == 0) {
            show_prefix(&p, shown, sizeof shown);
            CHECK_STR(shown, rows[i].shown, rows[i].text);
        }
    }

    {
        /* Only ones running down from the top bit form a prefix: 0xffffff00 has 24 of them, while
           0x7fffffff has 31 ones but a zero on top and gives -1. */
        static const struct { uint32_t mask; int bits; } masks[] = {
            {0xffffff00u, 24}, {0, 0}, {0xffffffffu, 32}, {0x80000000u, 1}, {0xff00ff00u, -1}, {0x7fffffffu, -1},
        };
        for (i = 0; i < COUNT(masks); i++)
            CHECK(mask2bits(masks[i].mask) == masks[i].bits, "mask2bits(%#x) = %d", masks[i].mask,
                  mask2bits(masks[i].mask));
    }
    {
        static const struct { const char *a, *b; int bits, ret; } pairs[] = {
            {"10.1.0.0", "10.1.255.255", 16, 0}, {"10.1.0.0", "10.1.255.255", 17, 1},
            {"10.1.0.0", "10.2.0.0", 16, 1},     {"10.1.0.0", "10.1.0.1", 32, -1},
            {"10.1.0.0", "11.1.0.0", 0, 0},      {"2001:db8::2", "2001:db8::3", 127, 0},
            {"2001:db8::2", "2001:db8::3", 128, -1},
        };
        for (i = 0; i < COUNT(pairs); i++) {
            net_prefix a, b;
            get_addr_1(&a, pairs[i].a, AF_UNSPEC);
            get_addr_1(&b, pairs[i].b, AF_UNSPEC);
            CHECK(inet_addr_match(&a, &b, pairs[i].bits) == pairs[i].ret, "inet_addr_match(%s, %s, %d)",
                  pairs[i].a, pairs[i].b, pairs[i].bits);
        }
    }
    {
        static const uint8_t v4[4] = {10, 1, 2, 3};
        char buf[64];
        /* The text has 8 characters and needs a ninth byte for its NUL, so 8 bytes are refused and
           9 are just enough. */
        CHECK(rt_addr_n2a(AF_INET, 4, v4, buf, 8) == NULL, "\"10.1.2.3\" in 8 bytes");
        CHECK_STR(format_host(AF_INET, 4, v4, buf, 9), "10.1.2.3", "format_host in 9 bytes");
        /* An unknown family must return the fixed text and leave the buffer alone; the marker
           shows whether anything was written. */
        strcpy(buf, "kept");
        CHECK_STR(rt_addr_n2a(99, 4, v4, buf, sizeof buf), "???", "an unknown family");
        CHECK_STR(buf, "kept", "buf after an unknown family");
    }
    {
        decnet_addr d;
        ipx_addr x;
        char buf[32];
        memset(&d, 0, sizeof d);
        /* A DECnet address holds a 6-bit area above a 10-bit node, low byte first: 1.2 is 1024 + 2
           = 0x0402, stored as 2 and 4. Area 64 does not fit in six bits and is refused. */
        CHECK(dnet_pton(AF_DECnet, "1.2", &d) == 1 && d.length == 2 && d.bytes[0] == 2 && d.bytes[1] == 4,
              "dnet_pton(\"1.2\")");
        CHECK_STR(dnet_ntop(AF_DECnet, &d, buf, sizeof buf), "1.2", "dnet_ntop");
        CHECK(dnet_pton(AF_DECnet, "64.1", &d) == 0, "dnet_pton of area 64");
        /* Cleared first, so that the EAFNOSUPPORT found afterwards must come from this call. */
        errno = 0;
        CHECK(dnet_pton(AF_INET, "1.2", &d) == -1 && errno == EAFNOSUPPORT, "dnet_pton of AF_INET");
        CHECK(ipx_pton(AF_IPX, "1234abcd.0011223344ff", &x) == 1, "ipx_pton");
        CHECK_STR(ipx_ntop(AF_IPX, &x, buf, sizeof buf), "1234ABCD.0011223344FF", "ipx_ntop");
        CHECK_STR(ipx_ntop(AF_IPX, &x, buf, 9), "1234ABCD", "ipx_ntop in 9 bytes");
        errno = 0;
        CHECK(ipx_ntop(AF_INET, &x, buf, sizeof buf) == NULL && errno == EAFNOSUPPORT, "ipx_ntop of AF_INET");
    }
    {
        /* ret counts the bytes stored. Pairs beyond size are dropped, a dotted address gives its 4
           bytes, and 1g is read up to the g as 01. */
        static const struct { const char *text; int size, ret; const char *bytes; } ll[] = {
            {"00:1a:2b:3c:4d:5e", 6, 6, "00:1a:2b:3c:4d:5e"},
            {"0:1:2:3:4:5", 6, 6, "00:01:02:03:04:05"},
            {"00:1a:2b:3c:4d:5e:6f", 6, 6, "00:1a:2b:3c:4d:5e"},
            {"192.168.1.7", 6, 4, "c0:a8:01:07"},
            {"00:1g", 6, 2, "00:01"},
            {"aa:bb", 0, 0, ""},
        };
        /* The bytes between the first four and the last are zero by the rules of initializers,
           which gives 2001:db8::1. */
        static const uint8_t v6[16] = {0x20, 0x01, 0x0d, 0xb8, [15] = 1};
        static const uint8_t v4[4] = {192, 168, 1, 7};
        char buf[64];
        for (i = 0; i < COUNT(ll); i++) {
            unsigned char out[8];
            char text[32];
            int n;
            strcpy(text, ll[i].text);
            n = ll_addr_a2n(out, ll[i].size, text);
            CHECK(n == ll[i].ret, "ll_addr_a2n(\"%s\") = %d", ll[i].text, n);
            if (n >= 0) {
                ll_addr_n2a(out, n, 1, buf, sizeof buf);
                /* With no bytes stored there is nothing to print, so buf is not trusted to hold an
                   empty text and "" is compared in its place. */
                CHECK_STR(n > 0 ? buf : "", ll[i].bytes, ll[i].text);
            }
        }
        /* The type argument chooses the form: the same kind of bytes prints as an IP address for
           types 768 and 769, but as hex pairs for type 1. */
        CHECK_STR(ll_addr_n2a(v4, 4, 768, buf, sizeof buf), "192.168.1.7", "a tunnel's endpoint");
        CHECK_STR(ll_addr_n2a(v6, 16, 769, buf, sizeof buf), "2001:db8::1", "an IPv6 tunnel's endpoint");
        CHECK_STR(ll_addr_n2a(v4, 4, 1, buf, 6), "c0:a8", "hardware bytes in 6 bytes");
    }
}

/* --- name tables ---------------------------------------------------------- */
enum table { DSFIELD, REALM, SCOPE, PROTO, TABLE };
/* Indexed by enum table and also used as the file names in the configuration directory, so order
   and spelling both matter. */
static const char *const table_names[] = {"rt_dsfield", "rt_realms", "rt_scopes", "rt_protos",
                                          "rt_tables"};

/* One conversion: with a name, name to number (number -1: refused);
 * without, number to name (text: the name, or the number as buf holds
 * it). */
struct step {
    enum table table;
    const char *name;
    /* Wider than the ids themselves, so that -1 for a refusal stays apart from 4294967295, which
       the word -1 gives in the table of routing tables. */
    long long number;
    const char *text;
};

/* Runs the steps in order, and the order is part of some cases: a conversion can load a file and
   so change what later steps see. On a refusal the output must keep 0x5a5a, a number no step
   expects. */
static void run_steps(const struct step *steps, size_t count) {
    size_t i;
    for (i = 0; i < count; i++) {
        const struct step *s = &steps[i];
        char buf[64];
        if (s->name != NULL) {
            uint32_t id = 0x5a5a;
            int ret = -1;
            switch (s->table) {
            case DSFIELD: ret = rtnl_dsfield_a2n(&id, s->name); break;
            case REALM: ret = rtnl_rtrealm_a2n(&id, s->name); break;
            case SCOPE: ret = rtnl_rtscope_a2n(&id, s->name); break;
            case PROTO: ret = rtnl_rtprot_a2n(&id, s->name); break;
            case TABLE: ret = rtnl_rttable_a2n(&id, s->name); break;
            }
            if (s->number < 0)
                CHECK(ret == -1 && id == 0x5a5a, "%s: \"%s\" gave %d, %u", table_names[s->table], s->name,
                      ret, id);
            else
                CHECK(ret == 0 && id == (uint32_t)s->number, "%s: \"%s\" gave %d, %u, expected %lld",
                      table_names[s->table], s->name, ret, id, s->number);
        } else {
            const char *got = NULL;
            /* Four of the functions take an int. The one for routing tables is given the full
               unsigned number instead, since 4294967295 does not fit in an int. */
            int n = (int)s->number;
            switch (s->table) {
            case DSFIELD: got = rtnl_dsfield_n2a(n, buf, sizeof buf); break;
            case REALM: got = rtnl_rtrealm_n2a(n, buf, sizeof buf); break;
            case SCOPE: got = rtnl_rtscope_n2a(n, buf, sizeof buf); break;
            case PROTO: got = rtnl_rtprot_n2a(n, buf, sizeof buf); break;
            case TABLE: got = rtnl_rttable_n2a((uint32_t)s->number, buf, sizeof buf); break;
            }
            CHECK(got != NULL && strcmp(got, s->text) == 0, "%s: %lld gave \"%s\", expected \"%s\"",
                  table_names[s->table], s->number, got ? got : "(null)", s->text);
        }
    }
}
/* The field that is null selects the direction in run_steps: A2N leaves text null, and N2A leaves
   name null. */
#define A2N(t, name, number) {t, name, number, NULL}
#define N2A(t, number, text) {t, NULL, number, text}

/* Built-in names: what a machine without the files gives. */
static const struct step builtin_steps[] = {
    A2N(SCOPE, "link", 253), A2N(SCOPE, "host", 254), A2N(SCOPE, "nowhere", 255),
    A2N(SCOPE, "global", 0), N2A(SCOPE, 253, "link"), N2A(SCOPE, 77, "77"),
    A2N(SCOPE, "0x10", 16), A2N(SCOPE, "256", -1), A2N(SCOPE, "Link", -1),
    A2N(PROTO, "zebra", 11), A2N(PROTO, "kernel", 2), N2A(PROTO, 4, "static"),
    N2A(PROTO, 250, "250"), A2N(PROTO, "bogus", -1),
    N2A(DSFIELD, 0x99, "0x99"), A2N(DSFIELD, "2a", 0x2a), A2N(DSFIELD, "0x2a", 0x2a),
    A2N(DSFIELD, "100", -1),
    A2N(REALM, "unknown", 0), N2A(REALM, 0, "unknown"), N2A(REALM, 9, "9"),
    A2N(TABLE, "main", 254), A2N(TABLE, "local", 255), A2N(TABLE, "default", 253),
    N2A(TABLE, 254, "main"), N2A(TABLE, 1000, "1000"), A2N(TABLE, "12345", 12345),
    A2N(TABLE, "-1", 4294967295ll), A2N(TABLE, "nosuch", -1), N2A(TABLE, 4294967295ll, "4294967295"),
};

/* The configuration directory of the test build, which the tests fill. */
static void put_file(const char *name, const char *content) {
    char path[512];
    FILE *f;
    snprintf(path, sizeof path, "%s/%s", KESTOVA_TEST_CONFDIR, name);
    f = fopen(path, "w");
    CHECK(f != NULL, "cannot write %s: %s", path, strerror(errno));
    if (f == NULL) return;
    fputs(content, f);
    /* A write error may first show when fclose flushes the buffer, so its result is checked as
       well. */
    CHECK(fclose(f) == 0, "cannot write %s", path);
}

/* Empties the directory of the five files (and of a directory in the
 * place of one). */
static void clear_confdir(void) {
    char path[512];
    size_t i;
    /* The result is ignored because the directory usually exists already; if it is really missing,
       put_file reports it. */
    mkdir(KESTOVA_TEST_CONFDIR, 0755);
    for (i = 0; i < COUNT(table_names); i++) {
        snprintf(path, sizeof path, "%s/%s", KESTOVA_TEST_CONFDIR, table_names[i]);
        /* Unlinking a directory gives EISDIR on Linux, while POSIX names EPERM for it, so both
           lead to rmdir. That removes only an empty directory, which is the kind section_files
           creates. */
        if (unlink(path) != 0 && errno == EISDIR) rmdir(path);
        if (errno == EPERM) rmdir(path);
    }
}

/* The scratch directory is shared with the C++ suite's scenarios, which
 * take turns through a lock on this file; so do the sections that fill or
 * read the configuration directory. */
static void lock_scratch(void) {
    /* The lock belongs to this open descriptor, so fd is left open on purpose: closing it would
       let another process change the files in the middle of a section. */
    int fd = open(KESTOVA_TEST_SCRATCH "/lock", O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    CHECK(fd >= 0, "cannot open the lock: %s", strerror(errno));
    if (fd < 0) return;
    /* A signal may interrupt the wait for the lock; that is retried, and any other error is
       reported and ends the attempt. */
    while (flock(fd, LOCK_EX) != 0)
        if (errno != EINTR) {
            CHECK(0, "cannot lock: %s", strerror(errno));
            return;
        }
    /* Held until the process ends. */
}

static void builtin_body(const void *arg) {
    (void)arg;
    run_steps(builtin_steps, COUNT(builtin_steps));
}

/* Empties the configuration directory, then checks the built-in names in a child and the
   link-layer type and protocol names in this process. Numbers without a name print in decimal
   inside brackets: 0x1234 becomes [4660]. */
static void section_names(void) {
    static const struct { int type; const char *name; } types[] = {
        {1, "ether"}, {772, "loopback"}, {776, "sit"}, {65000, "[65000]"},
    };
    static const struct { int id; const char *name; } protos[] = {
        {0x0800, "ip"}, {0x86dd, "ipv6"}, {0x0806, "arp"}, {0x1234, "[4660]"},
    };
    static const struct { const char *name; int ret; unsigned id; } proto_names[] = {
        {"ip", 0, 0x0800}, {"IPv6", 0, 0x86dd}, {"0x86dd", 0, 0x86dd}, {"35020", 0, 35020},
        {"nosuch", -1, 0x5a}, {"65536", -1, 0x5a},
    };
    struct child_result r;
    char buf[64];
    size_t i;

    clear_confdir();
    /* In a child: the tables' first load happens there. */
    r = run_child(builtin_body, NULL);
    check_child(&r, 0, "", "the built-in names");

    for (i = 0; i < COUNT(types); i++)
        CHECK_STR(ll_type_n2a(types[i].type, buf, sizeof buf), types[i].name, "ll_type_n2a");
    for (i = 0; i < COUNT(protos); i++)
        CHECK_STR(ll_proto_n2a(protos[i].id, buf, sizeof buf), protos[i].name, "ll_proto_n2a");
    for (i = 0; i < COUNT(proto_names); i++) {
        /* The refused rows expect this same 0x5a, so one comparison covers both the stored ids and
           the output left alone on failure. */
        uint16_t id = 0x5a;
        int ret = ll_proto_a2n(&id, proto_names[i].name);
        CHECK(ret == proto_names[i].ret && id == proto_names[i].id, "ll_proto_a2n(\"%s\"): %d, %#x",
              proto_names[i].name, ret, id);
    }
}

/* IP protocols: the C library's protocol database, which differs. */
static void section_ipproto(void) {
    /* An expected -1 stands for a refusal. Numbers are read as decimal even with a leading zero,
       so 010 is 10 and not 8, and 256 is past the largest protocol number accepted. */
    static const struct { const char *name; int proto; } a2n[] = {
        {"tcp", 6}, {"udp", 17}, {"icmp", 1}, {"ipv6-icmp", 58}, {"6", 6}, {"010", 10},
        {"255", 255}, {"256", -1}, {"6x", -1}, {"nosuchproto", -1}, {"", -1},
#if KESTOVA_TEST_MUSL
        /* musl: its built-in table, official names only. */
        {"TCP", -1}, {"sctp", -1}, {"raw", 255}, {"mptcp", -1},
#else
        /* glibc: /etc/protocols, with its aliases (Debian's netbase). */
        {"TCP", 6}, {"sctp", 132}, {"raw", -1}, {"mptcp", 262},
#endif
    };
    static const struct { int proto; const char *name; } n2a[] = {
        {6, "tcp"}, {17, "udp"}, {0, "ip"}, {41, "ipv6"}, {253, "ipproto-253"}, {-1, "ipproto--1"},
#if KESTOVA_TEST_MUSL
        {132, "ipproto-132"}, {255, "raw"}, {262, "ipproto-262"},
#else
        {132, "sctp"}, {255, "ipproto-255"}, {262, "mptcp"},
#endif
    };
    char buf[32], other[32];
    const char *first, *second;
    size_t i;
    for (i = 0; i < COUNT(a2n); i++)
        CHECK(inet_proto_a2n(a2n[i].name) == a2n[i].proto, "inet_proto_a2n(\"%s\") = %d", a2n[i].name,
              inet_proto_a2n(a2n[i].name));
    for (i = 0; i < COUNT(n2a); i++) {
        /* Twice: the second from the cache, with the same text. */
        CHECK_STR(inet_proto_n2a(n2a[i].proto, buf, sizeof buf), n2a[i].name, "inet_proto_n2a");
        CHECK_STR(inet_proto_n2a(n2a[i].proto, other, sizeof other), n2a[i].name, "inet_proto_n2a again");
    }
    /* Cut to len - 1 bytes, the cache holding the whole name; the cached
     * text stays for good, also when another protocol is cached. */
    strcpy(buf, "xxxxxx");
    /* The loop above ended on 262, so this call looks 17 up afresh and fills buf. Three bytes hold
       ud and a NUL, and the x characters behind them must stay. */
    first = inet_proto_n2a(17, buf, 3);
    CHECK(first == buf && memcmp(buf, "ud\0xxx", 6) == 0, "inet_proto_n2a(17) in 3 bytes: \"%s\"", buf);
    strcpy(other, "kept");
    /* The same number again is answered from the cache: the result points to the whole name
       although the first caller got it cut, and the buffer passed here is not written. */
    second = inet_proto_n2a(17, other, sizeof other);
    CHECK(second != other && strcmp(second, "udp") == 0 && strcmp(other, "kept") == 0,
          "the cached name: \"%s\", buf \"%s\"", second, other);
    CHECK_STR(inet_proto_n2a(6, buf, sizeof buf), "tcp", "another protocol");
    /* Callers may keep a returned pointer, so caching tcp must neither overwrite nor release the
       text of udp. */
    CHECK_STR(second, "udp", "the earlier cached name after another was cached");
    strcpy(buf, "kept");
    CHECK(inet_proto_n2a(1, buf, 0) == buf && strcmp(buf, "kept") == 0, "len 0 wrote buf");
}

/* --- fatal paths and messages --------------------------------------------- */
enum fatal_call {
    F_INCOMPLETE, F_DUPARG, F_DUPARG2, F_INVARG, F_MISSARG, F_GET_ADDR, F_GET_ADDR_PACKET,
    F_GET_PREFIX, F_GET_ADDR32, F_MAKEARGS, F_MAKEARGS_ONE, F_LLADDR, F_LLADDR_DOTTED,
};
/* a and b are the arguments in the order the function takes them, which for invarg puts the
   explanation first. Calls that take one text use a alone. */
struct fatal_case {
    enum fatal_call call;
    const char *a, *b;
    int status;
    const char *err;
};

/* Runs in a child of its own, since most cases end the process. Calls that take a writable text
   get a copy of a, or an empty one when a is null. */
static void fatal_body(const void *arg) {
    const struct fatal_case *c = (const struct fatal_case *)arg;
    net_prefix p;
    char text[64], *words[4];
    unsigned char out[8];
    strcpy(text, c->a != NULL ? c->a : "");
    switch (c->call) {
    /* This call and the four after it are expected to end the process, so no break follows them. */
    case F_INCOMPLETE: incomplete_command();
    case F_DUPARG: duparg(c->a, c->b);
    case F_DUPARG2: duparg2(c->a, c->b);
    case F_INVARG: invarg(c->a, c->b);
    case F_MISSARG: missarg(c->a);
    case F_GET_ADDR: get_addr(&p, text, AF_UNSPEC); break;
    case F_GET_ADDR_PACKET: get_addr(&p, text, AF_PACKET); break;
    case F_GET_PREFIX: get_prefix(&p, text, AF_INET); break;
    case F_GET_ADDR32: get_addr32(text); break;
    case F_MAKEARGS: makeargs(text, words, 4); break;
    case F_MAKEARGS_ONE: makeargs(text, words, 1); break;
    case F_LLADDR: ll_addr_a2n(out, sizeof out, text); break;
    case F_LLADDR_DOTTED: ll_addr_a2n(out, sizeof out, text); break;
    }
    /* A status used by no error path here, so it proves that the call came back. The two bad
       link-layer addresses are expected to print a message and still return. */
    exit(42); /* returned: the status tells */
}

/* The status shows how a case ended: 255 from the argument reporters, 1 from the parsers, 42 for a
   normal return. With four slots makeargs takes three words, because the last slot is for the
   closing null; with one slot there is no room for any word. */
static void section_fatal(void) {
    static const struct fatal_case cases[] = {
        {F_INCOMPLETE, NULL, NULL, 255, "Command line is not complete. Try option \"help\"\n"},
        {F_DUPARG, "dev", "eth1", 255, "Error: duplicate \"dev\": \"eth1\" is the second value.\n"},
        {F_DUPARG2, "dev", "eth1", 255, "Error: either \"dev\" is duplicate, or \"eth1\" is a garbage.\n"},
        {F_INVARG, "invalid mtu", "99x", 255, "Error: argument \"99x\" is wrong: invalid mtu\n"},
        {F_MISSARG, "dev", NULL, 255, "Error: argument \"dev\" is required\n"},
        {F_GET_ADDR, "1.2.3.999", NULL, 1, "Error: an inet address is expected rather than \"1.2.3.999\".\n"},
        {F_GET_ADDR, "10.1.2.3", NULL, 42, ""},
        {F_GET_ADDR_PACKET, "10.1.2.3", NULL, 1,
         "Error: \"10.1.2.3\" may be inet address, but it is not allowed in this context.\n"},
        {F_GET_PREFIX, "10.0.0.0/33", NULL, 1, "Error: an inet prefix is expected rather than \"10.0.0.0/33\".\n"},
        {F_GET_ADDR32, "1.2.3.4/8", NULL, 1, "Error: an IP address is expected rather than \"1.2.3.4/8\"\n"},
        {F_MAKEARGS, "a b c d", NULL, 1, "Too many arguments to command\n"},
        {F_MAKEARGS, "a b c", NULL, 42, ""},
        {F_MAKEARGS_ONE, "a", NULL, 1, "Too many arguments to command\n"},
        {F_LLADDR, "00:zz", NULL, 42, "\"zz\" is invalid lladdr.\n"},
        {F_LLADDR_DOTTED, "1.2.3.x", NULL, 42, "\"1.2.3.x\" is invalid lladdr.\n"},
    };
    size_t i;
    for (i = 0; i < COUNT(cases); i++) {
        struct child_result r = run_child(fatal_body, &cases[i]);
        char what[96];
        snprintf(what, sizeof what, "case %d (\"%s\")", (int)i, cases[i].a ? cases[i].a : "");
        check_child(&r, cases[i].status, cases[i].err, what);
    }
}

/* --- name tables read from files ------------------------------------------ */
struct file_scenario {
    const char *what;
    /* Listed in the order of enum table: dsfield, realms, scopes, protos, tables. A null entry
       means that no file is made. */
    const char *files[COUNT(table_names)]; /* content by table; "/dir": a directory */
    const char *err;                       /* its standard error, CONFDIR in place of the path */
    const struct step *steps;
    size_t count;
};

/* Hexadecimal ids are read like decimal ones, and the entries 300 in rt_protos and -5 in rt_tables
   must not become names. 2147483647, the largest int, is still a valid table number. */
static const struct step entries_steps[] = {
    A2N(PROTO, "myproto", 200), N2A(PROTO, 32, "hexproto"), A2N(PROTO, "toolarge", -1),
    N2A(PROTO, 200, "myproto"), A2N(PROTO, "zebra", 11), N2A(PROTO, 100, "100"),
    A2N(TABLE, "custom", 100), N2A(TABLE, 100, "custom"), A2N(TABLE, "big", 2147483647),
    N2A(TABLE, 2147483647, "big"), A2N(TABLE, "neg", -1), A2N(TABLE, "main", 254),
    A2N(DSFIELD, "lowdelay", 0x10), N2A(DSFIELD, 0x10, "lowdelay"),
    A2N(REALM, "ten", 10), N2A(SCOPE, 7, "seven"),
};
/* A built-in name shows until some conversion has loaded the file. */
static const struct step replaced_steps[] = {
    N2A(PROTO, 11, "zebra"), A2N(PROTO, "myzebra", 11), N2A(PROTO, 11, "myzebra"),
    N2A(TABLE, 254, "mymain"), A2N(TABLE, "main", 254), A2N(TABLE, "mymain", 254),
};
/* Entries before the broken line stay usable and those behind it are not read: ten converts, while
   twenty is refused and 20 prints as a number. */
static const struct step corrupted_steps[] = {
    A2N(REALM, "ten", 10), A2N(REALM, "twenty", -1), N2A(REALM, 20, "20"),
    A2N(SCOPE, "first", 1), A2N(SCOPE, "second", -1),
};
/* A directory where a file belongs must act like a missing file: the built-in names still work and
   no message is printed. */
static const struct step not_files_steps[] = {
    A2N(SCOPE, "link", 253), A2N(SCOPE, "mine", -1), A2N(TABLE, "main", 254),
    A2N(TABLE, "mine", -1), A2N(DSFIELD, "mine", -1),
};

/* The first message of the corrupted case ends in two newlines because the bad line brings its
   own; broken is the last text of its file and has none. Realms are reported before scopes because
   the steps convert in that order. */
static const struct file_scenario scenarios[] = {
    {"entries of every table",
     {"0x10 lowdelay\n", "10 ten\n", "7 seven\n",
      "200 myproto\n0x20 hexproto\n# a comment\n\n300 toolarge\n",
      "100 custom\n2147483647 big\n-5 neg\n"},
     "", entries_steps, COUNT(entries_steps)},
    {"names replacing built-in ones",
     {NULL, NULL, NULL, "11 myzebra\n", "254 mymain\n"}, "", replaced_steps, COUNT(replaced_steps)},
    {"a corrupted line ends the reading",
     {NULL, "10 ten\njustaword\n20 twenty\n", "1 first\nbroken", NULL, NULL},
     "Database CONFDIR/rt_realms is corrupted at justaword\n\n"
     "Database CONFDIR/rt_scopes is corrupted at broken\n",
     corrupted_steps, COUNT(corrupted_steps)},
    {"directories in the files' place", {"/dir", NULL, "/dir", NULL, "/dir"}, "", not_files_steps,
     COUNT(not_files_steps)},
    {"no files at all", {NULL, NULL, NULL, NULL, NULL}, "", builtin_steps, COUNT(builtin_steps)},
};

static void scenario_body(const void *arg) {
    const struct file_scenario *s = (const struct file_scenario *)arg;
    run_steps(s->steps, s->count);
}

/* text with every "CONFDIR" replaced by the configured directory. */
static void expand_confdir(const char *text, char *out, size_t size) {
    size_t len = 0;
    /* snprintf returns the length it wanted to write, which may carry len past size. The condition
       then stops the loop, and the last line puts the NUL inside the buffer. */
    while (*text != '\0' && len + 1 < size) {
        if (strncmp(text, "CONFDIR", 7) == 0) {
            len += (size_t)snprintf(out + len, size - len, "%s", KESTOVA_TEST_CONFDIR);
            text += 7;
        } else {
            out[len++] = *text++;
        }
    }
    out[len < size ? len : size - 1] = '\0';
}

/* For each scenario the files are laid out first, and a new child then makes the first
   conversions, because a table already loaded would not show the new content. The directory is
   emptied before each scenario and once more at the end, so no files carry over to the next user. */
static void section_files(void) {
    size_t i, t;
    for (i = 0; i < COUNT(scenarios); i++) {
        struct child_result r;
        char err[1024];
        clear_confdir();
        for (t = 0; t < COUNT(table_names); t++) {
            const char *content = scenarios[i].files[t];
            if (content == NULL) continue;
            if (strcmp(content, "/dir") == 0) {
                char path[512];
                snprintf(path, sizeof path, "%s/%s", KESTOVA_TEST_CONFDIR, table_names[t]);
                CHECK(mkdir(path, 0755) == 0, "mkdir %s: %s", path, strerror(errno));
            } else {
                put_file(table_names[t], content);
            }
        }
        r = run_child(scenario_body, &scenarios[i]);
        expand_confdir(scenarios[i].err, err, sizeof err);
        check_child(&r, 0, err, scenarios[i].what);
    }
    clear_confdir();
}

/* --- locales -------------------------------------------------------------- */
/* Every locale-sensitive reader's results for the shared words, as text. */
static void locale_results(char *out, size_t size) {
    /* len grows by what snprintf wanted to write and may pass size, so each loop tests it before
       size - len is computed; otherwise that difference would wrap to a huge number. */
    size_t i, len = 0;
    /* A fixed rate keeps the texts the same on every machine: 1.5s is 1500 ticks. */
    __velmarch_hz_internal = 1000;
    for (i = 0; i < COUNT(locale_time_words) && len < size; i++) {
        unsigned ticks = 0;
        int raw = -1;
        int ret = get_jiffies(&ticks, locale_time_words[i], 0, &raw);
        len += (size_t)snprintf(out + len, size - len, "get_jiffies \"%s\": %d %u %d\n",
                                locale_time_words[i], ret, ret == 0 ? ticks : 0, raw);
    }
    for (i = 0; i < COUNT(locale_protocol_words) && len < size; i++) {
        uint16_t id = 0;
        int ret = ll_proto_a2n(&id, locale_protocol_words[i]);
        len += (size_t)snprintf(out + len, size - len, "ll_proto_a2n \"%s\": %d %#x\n",
                                locale_protocol_words[i], ret, (unsigned)id);
    }
    for (i = 0; i < COUNT(locale_protocol_words) && len < size; i++) {
        uint32_t id = 0;
        int ret = rtnl_rtscope_a2n(&id, locale_protocol_words[i]);
        len += (size_t)snprintf(out + len, size - len, "rtnl_rtscope_a2n \"%s\": %d %u\n",
                                locale_protocol_words[i], ret, (unsigned)id);
    }
}

static void section_locale(void) {
    static const char *const locales[] = {"de_DE.UTF-8", "tr_TR.ISO-8859-9"};
    static const char *const c_lines[] = {
        "get_jiffies \"1.5s\": 0 1500 0\n", "get_jiffies \"0.5ms\": 0 1 0\n",
        "get_jiffies \"1,5s\": -1 0 0\n",   "get_jiffies \"0x1.8p1s\": 0 3000 0\n",
        "ll_proto_a2n \"IP\": 0 0x800\n",   "ll_proto_a2n \"\xddP\": -1 0\n",
    };
    static char c[8192], other[8192];
    size_t i;
    const char *ci = getenv("CI");
    setlocale(LC_ALL, "C");
    locale_results(c, sizeof c);
    for (i = 0; i < COUNT(c_lines); i++)
        CHECK(strstr(c, c_lines[i]) != NULL, "the C locale gives no line %s", c_lines[i]);
    for (i = 0; i < COUNT(locales); i++) {
        if (setlocale(LC_ALL, locales[i]) == NULL) {
            /* glibc needs the compiled locale (LOCPATH, made by ctest's
             * fixture); musl takes any name. */
            printf("cannot set the locale %s: skipped\n", locales[i]);
            /* A missing locale is a plain skip on a developer's machine, but a failed check where
               CI is set to true, so that the comparison cannot drop out unnoticed there. */
            CHECK(ci == NULL || strcmp(ci, "true") != 0, "the locale %s is needed under CI", locales[i]);
            continue;
        }
#if !KESTOVA_TEST_MUSL
        /* The locale differs where the readers could go wrong.  (musl has
         * neither a decimal comma nor locale case mapping: there its
         * results are the C locale's by construction.) */
        CHECK(strcmp(localeconv()->decimal_point, ",") == 0, "%s: decimal point \"%s\"", locales[i],
              localeconv()->decimal_point);
#endif
        locale_results(other, sizeof other);
        CHECK(strcmp(c, other) == 0, "%s: results differ from the C locale's:\n%s", locales[i], other);
    }
    /* Puts the C locale back, since sections named later on the same command line run in this
       process. */
    setlocale(LC_ALL, "C");
}

/* --- first use from many threads ------------------------------------------ */
/* Under user-mode emulation (qemu) a process starts slowly and forks
 * more slowly still: fewer rounds, longer waits. */
#if KESTOVA_TEST_EMULATED
enum { THREADS = 16, ROUNDS = 4, FORK_ROUNDS = 20, FORK_WAIT = 60 };
#else
/* FORK_WAIT is in seconds; it is given to alarm in each forked child and so bounds how long a hung
   lookup can last. */
enum { THREADS = 16, ROUNDS = 20, FORK_ROUNDS = 300, FORK_WAIT = 5 };
#endif
static pthread_barrier_t start_line;

static const struct step thread_steps[] = {
    A2N(PROTO, "myproto", 200), N2A(PROTO, 200, "myproto"), A2N(TABLE, "custom", 100),
    N2A(TABLE, 100, "custom"), A2N(DSFIELD, "lowdelay", 0x10), A2N(REALM, "ten", 10),
    N2A(SCOPE, 7, "seven"), A2N(SCOPE, "link", 253), A2N(PROTO, "zebra", 11),
    N2A(TABLE, 253, "default"),
};

/* All threads wait at the barrier and then race into their first conversions. Even threads load
   the name tables before the tick rate and protocols, odd ones after, and every thread must get
   the same answers as a single one would. */
static void *first_use(void *arg) {
    static const int protos[] = {6, 17, 1, 41};
    const int me = (int)(intptr_t)arg;
    char buf[32];
    unsigned ticks = 0;
    int k, raw = 0;
    pthread_barrier_wait(&start_line);
    /* Each thread in another order, so that each table's first load meets
     * threads of every kind. */
    if (me % 2 == 0) run_steps(thread_steps, COUNT(thread_steps));
    CHECK(get_jiffies(&ticks, "1s", 0, &raw) == 0 && ticks == 250, "get_jiffies(\"1s\"): %u", ticks);
    for (k = 0; k < 50; k++) {
        /* The starting point shifts with the thread number, so threads ask for different protocols
           at the same moment and keep replacing each other's cached entry. The name is turned back
           into its number, so a mixed-up text shows. */
        int p = protos[(me + k) % 4];
        const char *name = inet_proto_n2a(p, buf, sizeof buf);
        CHECK(inet_proto_a2n(name) == p, "protocol %d: \"%s\"", p, name);
    }
    if (me % 2 == 1) run_steps(thread_steps, COUNT(thread_steps));
    return NULL;
}

static void threads_body(const void *arg) {
    pthread_t threads[THREADS];
    int i;
    (void)arg;
    /* Set before the first thread exists, because changing the environment while other threads
       read it is not safe. */
    setenv("HZ", "250", 1); /* each thread looks the rate up, one stores it */
    pthread_barrier_init(&start_line, NULL, THREADS);
    /* The index travels inside the pointer argument, so no thread depends on a variable of this
       loop that keeps changing. */
    for (i = 0; i < THREADS; i++)
        CHECK(pthread_create(&threads[i], NULL, first_use, (void *)(intptr_t)i) == 0, "pthread_create");
    for (i = 0; i < THREADS; i++) pthread_join(threads[i], NULL);
    CHECK(__velmarch_hz_internal == 250, "the rate stored: %d", __velmarch_hz_internal);
}

/* A first load can happen once in a process, so each round forks a new child to repeat the race.
   The files are the same for all rounds and are written once. */
static void section_threads(void) {
    int round;
    clear_confdir();
    put_file("rt_dsfield", "0x10 lowdelay\n");
    put_file("rt_realms", "10 ten\n");
    put_file("rt_scopes", "7 seven\n");
    put_file("rt_protos", "200 myproto\n");
    put_file("rt_tables", "100 custom\n");
    for (round = 0; round < ROUNDS; round++) {
        struct child_result r = run_child(threads_body, NULL);
        check_child(&r, 0, "", "threads making their first conversions together");
    }
    clear_confdir();
}

/* --- fork while another thread looks protocols up ----------------------- */
static int stop_lookups; /* atomic */

/* Keeps the protocol database busy until told to stop, so that a fork is likely to fall inside a
   lookup. k starts at 0: the first round asks for 17 and then icmp, the next for 6 and then igmp. */
static void *protocol_lookups(void *arg) {
    char buf[32];
    int k = 0;
    (void)arg;
    while (!__atomic_load_n(&stop_lookups, __ATOMIC_RELAXED)) {
        /* Alternating numbers, so that every call asks the database. */
        inet_proto_n2a(k++ % 2 ? 6 : 17, buf, sizeof buf);
        inet_proto_a2n(k % 2 ? "icmp" : "igmp");
    }
    return NULL;
}

#if defined(__has_feature)
#if __has_feature(thread_sanitizer) || __has_feature(address_sanitizer)
#define KESTOVA_TEST_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
#define KESTOVA_TEST_SANITIZER 1
#endif
enum { SKIPPED = 77 }; /* the exit status of a section that cannot run here */

/* Forks again and again while another thread is inside protocol lookups. The child has only the
   forking thread, so a lock held by the other one at that moment would stay taken for good unless
   the library deals with the fork. Each child must finish its own two lookups before its alarm. */
static void section_fork(void) {
    pthread_t t;
    int round, hung = 0;
#ifdef KESTOVA_TEST_SANITIZER
    /* The sanitizers' own allocator can deadlock in a child forked while
     * another thread allocates: a hang of the sanitizer, not of the
     * library. */
    printf("skipped under a sanitizer (its allocator may hang in the child)\n");
    /* Leaves the whole process, so sections named after this one on the command line do not run
       either. */
    exit(SKIPPED);
#endif
    /* valgrind (scripts/memcheck) counts what the parent's other thread
     * held at the fork, such as the protocol database's open stream, as
     * leaked in the child, and so fails a child whose lookups were right. */
    if (getenv("LD_PRELOAD") != NULL && strstr(getenv("LD_PRELOAD"), "vgpreload") != NULL) {
        printf("skipped under valgrind (it counts the other thread's memory as leaked in the child)\n");
        exit(SKIPPED);
    }
    CHECK(pthread_create(&t, NULL, protocol_lookups, NULL) == 0, "pthread_create");
    for (round = 0; round < FORK_ROUNDS && !hung; round++) {
        int status = 0;
        pid_t pid = fork();
        if (pid == 0) {
            char buf[32];
            alarm(FORK_WAIT);
            /* _exit skips exit handlers and stdio flushing, which could wait for a lock the
               vanished thread held or print the parent's buffered text again. */
            _exit(strcmp(inet_proto_n2a(41, buf, sizeof buf), "ipv6") == 0 &&
                          inet_proto_a2n("udp") == 17 ? 0 : 1);
        }
        CHECK(pid > 0 && waitpid(pid, &status, 0) == pid, "fork");
        /* Covers a wrong answer as well as a hang, and the message tells them apart by the signal.
           Either one ends the loop, so a broken build does not wait out the alarm in every round. */
        hung = !WIFEXITED(status) || WEXITSTATUS(status) != 0;
        CHECK(!hung, "round %d: the child's lookups %s", round,
              WIFSIGNALED(status) ? "hung" : "failed");
    }
    /* Reached after a failed round too, as CHECK does not leave the function; without it the join
       would wait forever. */
    __atomic_store_n(&stop_lookups, 1, __ATOMIC_RELAXED);
    pthread_join(t, NULL);
}

/* --- driver --------------------------------------------------------------- */
static const struct {
    const char *name;
    void (*run)(void);
    /* When set, main takes the scratch lock before the section starts. */
    int confdir; /* fills or reads the configuration directory */
} sections[] = {
    {"integers", section_integers, 0}, {"text", section_text, 0},
    {"batch", section_batch, 0},       {"time", section_time, 0},
    {"addresses", section_addresses, 0}, {"names", section_names, 1},
    {"ipproto", section_ipproto, 0},   {"fatal", section_fatal, 0},
    {"files", section_files, 1},       {"locale", section_locale, 1},
    {"threads", section_threads, 1},   {"fork", section_fork, 0},
};

/* Runs the named sections in order in this process and adds up their failures. It exits with 0
   when all checks hold, 1 after a failed check, and 2 for a usage or setup error; the fork section
   may end the process earlier with its skip status. */
int main(int argc, char **argv) {
    size_t i;
    int a;
    if (argc < 2) {
        printf("usage: test_c SECTION...\nsections:");
        for (i = 0; i < COUNT(sections); i++) printf(" %s", sections[i].name);
        printf("\n");
        return 2;
    }
    /* The name files are the scratch directory's, and no vendor directory
     * is read (never the machine's); the children inherit both. */
    if (kestova_set_confdir(KESTOVA_TEST_CONFDIR) != 0 || kestova_set_vendordir("") != 0) {
        printf("test_c: cannot set the name file directories: %s\n", strerror(errno));
        return 2;
    }
    for (a = 1; a < argc; a++) {
        /* The loop has no body: it stops at the matching name or runs to the end, and i equal to
           the count then means the name is unknown. */
        for (i = 0; i < COUNT(sections) && strcmp(sections[i].name, argv[a]) != 0; i++) {}
        if (i == COUNT(sections)) {
            printf("test_c: no section %s\n", argv[a]);
            return 2;
        }
        if (sections[i].confdir) lock_scratch();
        sections[i].run();
    }
    if (failures != 0) printf("%d failed checks\n", failures);
    return failures != 0;
}
