/* SPDX-License-Identifier: MIT */
/* Copyright the kestova developers */
/*
 * A tool of its own over the checked readers, built against the installed
 * header alone (the install check builds and runs it so; the test suite
 * against the build tree): a batch that goes on past ten bad words, each
 * with its reason, and ends with a status the tool chooses; the strict
 * numbers, prefixes and networks; eight threads splitting the same line
 * at once.  Prints each failed check and exits 1; exits 0 when all hold.
 */
#define _XOPEN_SOURCE 700

#include <kestova.h>

#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

/* check counts here from the main thread alone. The batch child reports through its pipe and exit
   status, and the splitter threads through wrong[], so the counter needs no lock. */
static int failures;

static void check(int ok, const char *what) {
    if (!ok) {
        printf("FAIL: %s\n", what);
        failures++;
    }
}

/* The tool's own status for "some words were refused". */
#define STATUS_REFUSED 3

/* The batch, in a child: every word refused, one line each on the pipe. */
static const char *const batch[][2] = {
    {"metric", "-1"},         {"metric", "4294967296"}, {"table", "4294967296"},
    {"table", "nosuch"},      {"to", "10.0.0.0/33"},    {"to", "300.1.2.3/8"},
    {"via", "10.1"},          {"lladdr", "00-11-22-33-44-55"},
    {"expires", "3xs"},       {"tos", "0x100"},
};
#define BATCH_WORDS (sizeof batch / sizeof batch[0])

/* Picks one reader by kind and brings the results to 0 or -1: the lladdr reader returns a length
   on success, which run_batch would otherwise take for a refusal. A kind with no branch of its
   own, here tos, goes to the 8-bit reader, where 0x100 is 256 and exceeds 255. */
static int read_word(const char *kind, const char *word, kestova_error *err) {
    uint32_t u32;
    uint8_t u8;
    unsigned ticks;
    unsigned char mac[16];
    net_prefix p;
    if (strcmp(kind, "metric") == 0) return kestova_parse_u32(&u32, word, 10, err);
    if (strcmp(kind, "table") == 0) return kestova_parse_name(KESTOVA_TABLE_RTTABLES, &u32, word, err);
    if (strcmp(kind, "to") == 0) return kestova_parse_prefix(&p, word, AF_UNSPEC, 0, err);
    if (strcmp(kind, "via") == 0) return kestova_parse_addr(&p, word, AF_INET, KESTOVA_ADDR_STRICT, err);
    if (strcmp(kind, "lladdr") == 0) return kestova_parse_lladdr(mac, sizeof mac, word, 6, err) < 0 ? -1 : 0;
    if (strcmp(kind, "expires") == 0) return kestova_parse_jiffies(&ticks, word, 0, NULL, err);
    return kestova_parse_u8(&u8, word, 0, err);
}

/* Runs in the forked child and does not return. It leaves through _exit, which does not flush
   stdio, so fclose(f) must come first or the buffered lines would not reach the pipe. */
static void run_batch(int out) {
    FILE *f = fdopen(out, "w");
    size_t i;
    int refused = 0;
    if (f == NULL) _exit(1);
    for (i = 0; i < BATCH_WORDS; i++) {
        kestova_error err;
        if (read_word(batch[i][0], batch[i][1], &err) != 0) {
            fprintf(f, "line %d: %s \"%s\": %s: %s\n", (int)i + 1, batch[i][0], batch[i][1],
                    kestova_error_name(err.code), err.text);
            refused++;
        }
    }
    fclose(f);
    _exit(refused > 0 ? STATUS_REFUSED : 0);
}

static void batch_goes_on(void) {
    int fds[2], status = -1, lines = 0;
    char line[512];
    FILE *f;
    pid_t child;
    if (pipe(fds) != 0) {
        check(0, "pipe");
        return;
    }
    child = fork();
    if (child == 0) {
        close(fds[0]);
        run_batch(fds[1]);
    }
    /* The parent must drop its copy of the write end, or fgets would wait for an end of file that
       cannot come. The lines are read before waitpid, so the child cannot stay blocked on a full
       pipe. After a failed fork no line arrives and the count check fails. */
    close(fds[1]);
    f = fdopen(fds[0], "r");
    while (f != NULL && fgets(line, sizeof line, f) != NULL) {
        const char *reason = strstr(line, "\": ");
        lines++;
        printf("%s", line);
        /* A code's name and a reason after it. */
        check(reason != NULL && strchr(reason + 3, ':') != NULL && strlen(reason) > 10,
              "a batch line carries the code and a reason");
    }
    if (f != NULL) fclose(f);
    waitpid(child, &status, 0);
    check(lines == (int)BATCH_WORDS, "one line for each of the ten bad words");
    check(WIFEXITED(status) && WEXITSTATUS(status) == STATUS_REFUSED,
          "the batch ends with the tool's own status");
}

/* Every refusal must leave the output at its starting 7. Base 0 would make 010 an octal 8 in
   strtoul; this reader has to report a syntax error instead. */
static void u32_refusals(void) {
    static const struct {
        const char *word;
        int code;
    } cases[] = {{"-1", KESTOVA_E_SYNTAX}, {"010", KESTOVA_E_SYNTAX}, {"4294967296", KESTOVA_E_RANGE}};
    size_t i;
    for (i = 0; i < sizeof cases / sizeof cases[0]; i++) {
        uint32_t v = 7;
        kestova_error err;
        check(kestova_parse_u32(&v, cases[i].word, 0, &err) == -1 && v == 7, cases[i].word);
        check(err.code == cases[i].code, cases[i].word);
    }
}

static void prefixes(void) {
    net_prefix p;
    kestova_error err;
    check(kestova_parse_prefix(&p, "10.0.0.0/33", AF_UNSPEC, 0, &err) == -1 &&
              strstr(err.text, "33") != NULL,
          "10.0.0.0/33 is refused with a text that names 33");
    check(kestova_parse_addr(&p, "1.2.3.04", AF_UNSPEC, KESTOVA_ADDR_STRICT, &err) == -1,
          "1.2.3.04 refused under KESTOVA_ADDR_STRICT");
    check(kestova_parse_addr(&p, "10.1", AF_UNSPEC, KESTOVA_ADDR_STRICT, &err) == -1,
          "10.1 refused under KESTOVA_ADDR_STRICT");
    check(kestova_parse_addr(&p, "1.2.3.04", AF_UNSPEC, 0, &err) == 0 && err.code == 0,
          "1.2.3.04 accepted without flags");
    check(kestova_parse_addr(&p, "10.1", AF_UNSPEC, 0, &err) == 0 && err.code == 0,
          "10.1 accepted without flags");
    check(kestova_parse_prefix(&p, "10.0.0.1/8", AF_UNSPEC, KESTOVA_ADDR_NETWORK, &err) == -1 &&
              err.code == KESTOVA_E_HOST_BITS,
          "10.0.0.1/8 refused under KESTOVA_ADDR_NETWORK");
}

#define THREADS 8
static pthread_barrier_t start;
/* One slot for each thread, written by that thread and read after pthread_join, so the count needs
   neither a lock nor atomics. */
static int wrong[THREADS];

static void *splitter(void *arg) {
    int t = (int)(size_t)arg, round;
    pthread_barrier_wait(&start);
    for (round = 0; round < 5000; round++) {
        /* A fresh array in each round, so whatever a split does to its text cannot reach the next
           round or another thread. Three words need four slots, the last for the null that ends
           the list. */
        char line[] = "a 'b c' \"d\\\"e\"";
        char *words[4];
        kestova_error err;
        int n = kestova_split_words(line, words, 4, KESTOVA_SPLIT_QUOTES, &err);
        if (n != 3 || strcmp(words[0], "a") != 0 || strcmp(words[1], "b c") != 0 ||
            strcmp(words[2], "d\"e") != 0 || words[3] != NULL)
            wrong[t]++;
    }
    return NULL;
}

static void threads_split(void) {
    pthread_t th[THREADS];
    int t;
    pthread_barrier_init(&start, NULL, THREADS);
    for (t = 0; t < THREADS; t++) pthread_create(&th[t], NULL, splitter, (void *)(size_t)t);
    for (t = 0; t < THREADS; t++) pthread_join(th[t], NULL);
    pthread_barrier_destroy(&start);
    for (t = 0; t < THREADS; t++) check(wrong[t] == 0, "a thread split the line into a, b c, d\"e");
}

/* The batch goes first, so its fork happens before this process has started a thread. */
int main(void) {
    batch_goes_on();
    u32_refusals();
    prefixes();
    threads_split();
    printf("%s\n", failures ? "some checks failed" : "all checks hold");
    return failures ? 1 : 0;
}
