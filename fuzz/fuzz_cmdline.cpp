// SPDX-License-Identifier: MIT
// Copyright the kestova developers
// getcmdline over a stream holding the input, every logical line split by
// makeargs.  makeargs gets a slot for every word the line can hold, so its
// too-many-words exit is never reached.
#include <kestova.h>

#include "fuzz_support.h"

#include <cstdio>

namespace {

using kestova_fuzz::heap_block;

bool separator(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

size_t count_words(const char *s) {
    size_t n = 0;
    for (bool in = false; *s != '\0'; ++s) {
        bool sep = separator(*s);
        if (!sep && !in) ++n;
        in = !sep;
    }
    return n;
}

void split(const char *line) {
    size_t len = strlen(line);
    heap_block copy(len + 1);
    memcpy(copy.data(), line, len + 1);
    size_t slots = len / 2 + 2;
    heap_block words_block(slots * sizeof(char *));
    char **words = reinterpret_cast<char **>(words_block.data());
    int n = makeargs(copy.data(), words, int(slots));
    FUZZ_CHECK(n >= 0 && size_t(n) == count_words(line));
    FUZZ_CHECK(words[n] == nullptr);
    const char *end = copy.data() + len;
    for (int i = 0; i < n; ++i) {
        FUZZ_CHECK(words[i] >= copy.data() && words[i] < end);
        FUZZ_CHECK(words[i][0] != '\0');
        for (const char *c = words[i]; *c != '\0'; ++c) FUZZ_CHECK(!separator(*c));
        if (i > 0) FUZZ_CHECK(words[i] > words[i - 1]);
    }
}

// The physical lines of the input: newlines, and a last line without one.
int physical_lines(const uint8_t *data, size_t size) {
    int n = 0;
    for (size_t i = 0; i < size; ++i) n += data[i] == '\n';
    return n + (size > 0 && data[size - 1] != '\n');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0) return 0;  // fmemopen refuses an empty buffer
    heap_block input(size);
    memcpy(input.data(), data, size);
    FILE *stream = fmemopen(input.data(), size, "r");
    if (stream == nullptr) abort();

    char *line = nullptr;
    size_t cap = 0;
    cmdlineno = 0;  // callers may reset it; keeps it far from overflowing
    const int first_line = cmdlineno;
    long long counted = 0;
    int calls = 0;
    for (;;) {
        const int before = cmdlineno;
        ssize_t ret = getcmdline(&line, &cap, stream);
        if (ret < 0) {
            FUZZ_CHECK(cmdlineno >= before);
            break;
        }
        ++calls;
        FUZZ_CHECK(cmdlineno > before);
        FUZZ_CHECK(line != nullptr);
        size_t len = strlen(line);
        FUZZ_CHECK(len < cap);
        FUZZ_CHECK(len <= size_t(ret));
        counted += ret;
        split(line);
    }
    free(line);
    fclose(stream);

    // Without a backslash no line is joined: the counts add up to the
    // input, one call per physical line.
    if (memchr(data, '\\', size) == nullptr) {
        FUZZ_CHECK(counted == (long long)size);
        FUZZ_CHECK(calls == physical_lines(data, size));
        FUZZ_CHECK(cmdlineno - first_line == calls);
    }
    return 0;
}
