// SPDX-License-Identifier: MIT
// Copyright the kestova developers
// The headline: what a tool's user waits for in batch mode.  A generated
// file of 1,000,000 command lines is read with getcmdline and makeargs and
// every word is converted the way a tool does it (keywords with matches,
// destinations with get_prefix_1, next hops with get_addr_1, attribute
// names with the name conversions, numbers with get_u32), against the same
// job done with the C library alone (getline, strtok, strcmp keywords,
// inet_pton and strtoul, names found in plain lists read from the same
// files), and against one read + memchr pass over the file: the floor.
// Both jobs also run without their conversions ("headline:split"), so
// that the conversions' share can be told from the reading and splitting.
// "headline:routes" is the same over a second mix of route lines only, a
// fifth of them IPv6, with some comments.
//
// The command words ("steer", "put", "hop", "lane", "cost", ...) are
// invented; the attribute keywords and values are the ones the library
// reads.
#include "bench.h"

#include <kestova.h>

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace bench {

namespace {

constexpr unsigned kLines = 1000000;
constexpr int kMaxWords = 64;

// The name files of this build's configuration directory: the usual names
// and a few of the site's own, each file read by both jobs.
struct name_file {
    const char *file;
    const char *text;
    int base;  // of a number that is no name
};
constexpr name_file kProtos = {"rt_protos",
                               "0\tnone\n1\tredirect\n2\tkernel\n3\tboot\n4\tstatic\n8\tgated\n"
                               "9\tra\n10\tmrt\n11\tzebra\n12\tbird\n13\tdnrouted\n14\txorp\n"
                               "15\tntk\n16\tdhcp\n# the site's own\n42\tvelmesh\n186\tmarchlink\n",
                               0};
constexpr name_file kTables = {"rt_tables",
                               "255\tlocal\n254\tmain\n253\tdefault\n0\tunspec\n#\n100\toffice\n"
                               "101\tlab\n200\tbackup\n",
                               0};
constexpr name_file kScopes = {"rt_scopes",
                               "0\tglobal\n255\tnowhere\n254\thost\n253\tlink\n200\tsite\n", 0};
constexpr name_file kRealms = {"rt_realms", "0\tunknown\n1\tbranch\n2\thq\n", 0};
constexpr name_file kDsfield = {"rt_dsfield", "0x00\t0\n0x10\tswift\n0x08\tbulk\n0xb8\tvoice\n",
                                16};
constexpr const name_file *kNameFiles[] = {&kProtos, &kTables, &kScopes, &kRealms, &kDsfield};

std::string conf_path(const char *file) { return std::string(KESTOVA_BENCH_CONFDIR) + "/" + file; }

void write_name_files() {
    const char *dir = KESTOVA_BENCH_CONFDIR;
    if (strncmp(dir, "/etc", 4) == 0 && (dir[4] == '/' || dir[4] == '\0')) {
        fprintf(stderr, "the headline benchmark writes name files and needs a private directory"
                        " (build with the bench preset)\n");
        exit(2);
    }
    if (mkdir(dir, 0755) != 0 && errno != EEXIST) {
        perror(dir);
        exit(2);
    }
    for (const name_file *f : kNameFiles) {
        FILE *out = fopen(conf_path(f->file).c_str(), "w");
        if (out == nullptr || fputs(f->text, out) < 0 || fclose(out) != 0) {
            perror(f->file);
            exit(2);
        }
    }
}

// Words of the lines, each picked from its own set.
const char *const kProtoWords[] = {"static", "zebra", "kernel", "boot", "bird", "dhcp",
                                   "velmesh", "marchlink", "42", "0x10"};
const char *const kTableWords[] = {"main", "local", "default", "office", "lab", "backup",
                                   "100", "1000", "0x20"};
const char *const kScopeWords[] = {"link", "host", "global", "site", "nowhere", "17"};
const char *const kRealmWords[] = {"branch", "hq", "unknown", "5", "0x1f"};
const char *const kTosWords[] = {"swift", "bulk", "voice", "0x10", "28"};

template <size_t N>
const char *one_of(rng &r, const char *const (&set)[N]) {
    return set[pick(r, N)];
}

// An IPv6 address of one of the usual shapes, some written out in full,
// some IPv4-mapped.
std::string ipv6_text(rng &r) {
    char buf[64];
    switch (pick(r, 6)) {
    case 0:
        snprintf(buf, sizeof buf, "2001:db8:%x::%x", unsigned(r() & 0xffff), unsigned(r() & 0xffff));
        break;
    case 1:
        snprintf(buf, sizeof buf, "fe80::%x:%x:%x:%x", unsigned(r() & 0xffff), unsigned(r() & 0xffff),
                 unsigned(r() & 0xffff), unsigned(r() & 0xffff));
        break;
    case 2:
        snprintf(buf, sizeof buf, "2a00:1450:%x:%x:%x:%x:%x:%x", unsigned(r() & 0xffff),
                 unsigned(r() & 0xffff), unsigned(r() & 0xffff), unsigned(r() & 0xffff),
                 unsigned(r() & 0xffff), unsigned(r() & 0xffff));
        break;
    case 3:
        snprintf(buf, sizeof buf, "::ffff:192.168.%u.%u", pick(r, 256), pick(r, 256));
        break;
    default:
        snprintf(buf, sizeof buf, "2001:db8::%x", unsigned(r() & 0xffff));
        break;
    }
    return buf;
}

// The attributes of a path, in a random order, each present or not.
void attributes(rng &r, std::string &line) {
    const unsigned present = unsigned(r());
    std::string parts[6];
    int n = 0;
    if (present & 1) parts[n++] = std::string(" proto ") + one_of(r, kProtoWords);
    if (present & 2 || n == 0) parts[n++] = std::string(" table ") + one_of(r, kTableWords);
    if (present & 4) parts[n++] = std::string(" scope ") + one_of(r, kScopeWords);
    if (present & 8) parts[n++] = std::string(" realm ") + one_of(r, kRealmWords);
    if (present & 16)
        parts[n++] = std::string(pick(r, 2) ? " tos " : " dsfield ") + one_of(r, kTosWords);
    if (present & 32) parts[n++] = " cost " + std::to_string(pick(r, 2) ? pick(r, 100) : unsigned(r()));
    for (int i = n - 1; i > 0; --i) std::swap(parts[i], parts[pick(r, unsigned(i + 1))]);
    for (int i = 0; i < n; ++i) line += parts[i];
}

// The start of an IPv6 path: its destination network and its next hop.
std::string ipv6_path(rng &r) {
    std::string dst = ipv6_text(r);
    const size_t cut = dst.rfind(':');
    return "steer put " + dst.substr(0, cut) + "::/" + std::to_string(32 + 16 * pick(r, 5)) + " hop " +
           ipv6_text(r) + " port lan" + std::to_string(pick(r, 4));
}

// The second mix: route lines only, a fifth of them IPv6 (destination and
// next hop), with the attributes of a path, some comment lines and some
// trailing comments; no blank or continued lines.
FILE *routes_file(unsigned lines) {
    FILE *f = bench::scratch_file("headline routes file");
    rng r(25);
    char buf[128];
    std::string line;
    for (unsigned n = 0; n < lines; ++n) {
        const unsigned kind = pick(r, 100);
        if (kind < 4) {
            line = "# routes of the data centre";
        } else if (kind < 24) {
            line = ipv6_path(r);
            attributes(r, line);
        } else {
            snprintf(buf, sizeof buf, "steer put %u.%u.%u.0/%u hop 10.%u.%u.%u port lan%u",
                     1 + pick(r, 223), pick(r, 256), pick(r, 256), 16 + 4 * pick(r, 3), pick(r, 256),
                     pick(r, 256), 1 + pick(r, 254), pick(r, 4));
            line = buf;
            attributes(r, line);
        }
        if (kind >= 4 && pick(r, 20) == 0) line += " # checked";
        line += '\n';
        fputs(line.c_str(), f);
    }
    fflush(f);
    return f;
}

// The first `lines` lines of the file, always the same ones.
FILE *lines_file(unsigned lines) {
    FILE *f = bench::scratch_file("headline file");
    rng r(18);
    char buf[128];
    std::string line;
    for (unsigned n = 0; n < lines; ++n) {
        const unsigned kind = pick(r, 100);
        line.clear();
        if (kind < 3) {
            line = "# paths of the branch offices";
        } else if (kind < 5) {
            line = "";
        } else if (kind < 8) {
            line = "lane tune lan" + std::to_string(pick(r, 8)) + " span " +
                   std::to_string(1280 + pick(r, 8000)) + " steady # at once";
        } else if (kind < 20) {
            line = ipv6_path(r);
            attributes(r, line);
        } else if (kind < 23 && n + 1 < lines) {
            // A continued line: the attributes on the next physical line.
            snprintf(buf, sizeof buf, "steer put 10.%u.%u.0/24 \\\n\thop 192.168.%u.%u", pick(r, 256),
                     pick(r, 256), pick(r, 4), 1 + pick(r, 254));
            line = buf;
            attributes(r, line);
            ++n;
        } else {
            if (pick(r, 20) == 0)
                line = "steer put default";
            else {
                snprintf(buf, sizeof buf, "steer %s 10.%u.%u.0/%u", pick(r, 8) ? "put" : "drop",
                         pick(r, 256), pick(r, 256), 16 + 8 * pick(r, 2));
                line = buf;
            }
            snprintf(buf, sizeof buf, " hop 192.168.%u.%u port lan%u", pick(r, 4), 1 + pick(r, 254),
                     pick(r, 4));
            line += buf;
            attributes(r, line);
            if (pick(r, 10) == 0) line += " # moved";
        }
        line += '\n';
        fputs(line.c_str(), f);
    }
    fflush(f);
    return f;
}

FILE *headline_file() {
    static FILE *f = lines_file(kLines);
    return f;
}

// What both jobs add up, so that a run can check that they did the same
// conversions and got the same values.
struct tally {
    uint64_t sum = 0;
    uint64_t count = 0;
    void add(uint64_t v) {
        sum = sum * 31 + v;
        ++count;
    }
    bool operator==(const tally &) const = default;
};

uint32_t bytes_sum(const net_prefix &p) {
    uint32_t s = uint32_t(p.family) << 16 | uint32_t(uint16_t(p.bit_len));
    const auto *b = reinterpret_cast<const uint8_t *>(p.data);
    for (int i = 0; i < p.byte_len; ++i) s = s * 7 + b[i];
    return s;
}

// ---- the tool -----------------------------------------------------------

enum class key { hop, port, proto, table, scope, realm, tos, cost, span, other };

// The walk over one command's words, the same for both jobs: `job` tells
// the words apart and converts them.  The first word names the object,
// the second the command of a path; after them every keyword takes the
// word that follows it, and a path's other words are its destination.
// `continued` is the C library job's: its lines are not joined, so the
// second half of a continued command comes as a line of its own.
template <class Job>
void tool_words(const Job &job, char **words, int n, bool continued, tally &t) {
    int i = 0;
    bool path = true;
    if (!continued) {
        if (n < 2) return;
        path = job.is(words[0], "steer");
        if (!path && !job.is(words[0], "lane")) return;
        if (path && !job.is(words[1], "put") && !job.is(words[1], "drop")) return;
        i = 2;
    }
    net_prefix p;
    uint32_t v;
    for (; i < n; ++i) {
        const key k = job.keyword(words[i]);
        if (k == key::other) {
            if (!path) continue;  // a lane's flags are passed over
            t.add(job.prefix(p, words[i]) == 0 ? bytes_sum(p) : 1);
            continue;
        }
        if (++i == n) break;
        char *w = words[i];
        int r = -1;
        switch (k) {
        case key::hop:
            r = job.address(p, w);
            v = r == 0 ? bytes_sum(p) : 0;
            break;
        case key::port: continue;
        case key::proto: r = job.proto(&v, w); break;
        case key::table: r = job.table(&v, w); break;
        case key::scope: r = job.scope(&v, w); break;
        case key::realm: r = job.realm(&v, w); break;
        case key::tos: r = job.dsfield(&v, w); break;
        case key::cost:
        case key::span: r = job.number(&v, w); break;
        case key::other: break;
        }
        t.add(r == 0 ? v : 1);
    }
}

// A tool tests the keywords it knows in its own order.
template <class Is>
key keyword_of(const char *w, Is is) {
    if (is(w, "hop")) return key::hop;
    if (is(w, "port")) return key::port;
    if (is(w, "proto")) return key::proto;
    if (is(w, "table")) return key::table;
    if (is(w, "scope")) return key::scope;
    if (is(w, "realm")) return key::realm;
    if (is(w, "tos") || is(w, "dsfield")) return key::tos;
    if (is(w, "cost")) return key::cost;
    if (is(w, "span")) return key::span;
    return key::other;
}

// With the library: any leading part of a keyword selects it.
struct library_job {
    static bool is(const char *w, const char *keyword) { return matches(w, keyword) == 0; }
    static key keyword(const char *w) { return keyword_of(w, is); }
    static int prefix(net_prefix &p, char *w) { return get_prefix_1(&p, w, AF_UNSPEC); }
    static int address(net_prefix &p, char *w) { return get_addr_1(&p, w, AF_UNSPEC); }
    static int proto(uint32_t *v, char *w) { return rtnl_rtprot_a2n(v, w); }
    static int table(uint32_t *v, char *w) { return rtnl_rttable_a2n(v, w); }
    static int scope(uint32_t *v, char *w) { return rtnl_rtscope_a2n(v, w); }
    static int realm(uint32_t *v, char *w) { return rtnl_rtrealm_a2n(v, w); }
    static int dsfield(uint32_t *v, char *w) { return rtnl_dsfield_a2n(v, w); }
    static int number(uint32_t *v, char *w) { return get_u32(v, w, 0); }
};

// With the C library alone: whole keywords, inet_pton, strtoul, and the
// names in plain lists read from the same files.
struct name_list {
    std::vector<std::pair<std::string, uint32_t>> names;
    int base;
};

name_list read_list(const name_file &f) {
    name_list l{{}, f.base};
    FILE *in = fopen(conf_path(f.file).c_str(), "r");
    if (in == nullptr) return l;
    char line[512], name[512];
    while (fgets(line, sizeof line, in) != nullptr) {
        unsigned n;
        if (sscanf(line, "0x%x %511s", &n, name) == 2 || sscanf(line, "%u %511s", &n, name) == 2)
            l.names.emplace_back(name, n);
    }
    fclose(in);
    return l;
}

// The lowest number with the name, or the word as a number within the
// table's range.
int list_lookup(const name_list &l, const char *w, uint32_t limit, uint32_t *out) {
    uint32_t best = UINT32_MAX;
    for (const auto &[name, n] : l.names)
        if (n < best && strcmp(name.c_str(), w) == 0) best = n;
    if (best != UINT32_MAX) {
        *out = best;
        return 0;
    }
    char *end;
    errno = 0;
    unsigned long v = strtoul(w, &end, l.base);
    if (end == w || *end != '\0' || errno != 0 || v > limit) return -1;
    *out = uint32_t(v);
    return 0;
}

int c_number(const char *w, uint32_t *out) {
    char *end;
    errno = 0;
    unsigned long v = strtoul(w, &end, 0);
    if (end == w || *end != '\0' || errno != 0 || v > UINT32_MAX) return -1;
    *out = uint32_t(v);
    return 0;
}

void to_prefix(net_prefix &p, int family, const uint8_t *a, int len) {
    p = net_prefix{};
    p.family = uint8_t(family);
    p.byte_len = int16_t(family == AF_INET6 ? 16 : 4);
    p.bit_len = int16_t(len);
    memcpy(p.data, a, size_t(p.byte_len));
}

struct c_job {
    name_list protos, tables, scopes, realms, dsfields;

    static bool is(const char *w, const char *keyword) { return strcmp(w, keyword) == 0; }
    static key keyword(const char *w) { return keyword_of(w, is); }
    static int prefix(net_prefix &p, char *w) {
        if (strcmp(w, "default") == 0) {
            p = net_prefix{};
            return 0;
        }
        uint8_t a[16];
        char *slash = strchr(w, '/');
        if (slash != nullptr) *slash = '\0';
        const int family = strchr(w, ':') != nullptr ? AF_INET6 : AF_INET;
        const int ok = inet_pton(family, w, a);
        if (slash != nullptr) *slash = '/';
        if (ok != 1) return -1;
        const uint32_t full = family == AF_INET6 ? 128 : 32;
        uint32_t len = full;
        if (slash != nullptr && (c_number(slash + 1, &len) != 0 || len > full)) return -1;
        to_prefix(p, family, a, int(len));
        return 0;
    }
    static int address(net_prefix &p, char *w) {
        uint8_t a[16];
        const int family = strchr(w, ':') != nullptr ? AF_INET6 : AF_INET;
        if (inet_pton(family, w, a) != 1) return -1;
        to_prefix(p, family, a, -1);
        return 0;
    }
    int proto(uint32_t *v, char *w) const { return list_lookup(protos, w, 255, v); }
    int table(uint32_t *v, char *w) const { return list_lookup(tables, w, UINT32_MAX, v); }
    int scope(uint32_t *v, char *w) const { return list_lookup(scopes, w, 255, v); }
    int realm(uint32_t *v, char *w) const { return list_lookup(realms, w, 255, v); }
    int dsfield(uint32_t *v, char *w) const { return list_lookup(dsfields, w, 255, v); }
    static int number(uint32_t *v, char *w) { return c_number(w, v); }
};

// ---- the keyword tests alone ------------------------------------------

// The words a tool sets against its keywords, in the order it meets them
// in the file's first lines; the conversions are left out.
struct keyword_recorder : library_job {
    std::vector<std::string> *words;
    key keyword(const char *w) const {
        words->emplace_back(w);
        return library_job::keyword(w);
    }
    static int prefix(net_prefix &, char *) { return -1; }
    static int address(net_prefix &, char *) { return -1; }
    static int proto(uint32_t *, char *) { return -1; }
    static int table(uint32_t *, char *) { return -1; }
    static int scope(uint32_t *, char *) { return -1; }
    static int realm(uint32_t *, char *) { return -1; }
    static int dsfield(uint32_t *, char *) { return -1; }
    static int number(uint32_t *, char *) { return -1; }
};

// Each word through the tool's whole list of keyword tests: matches in
// the library's job, strcmp in the C library's.  The headline's keyword
// share, measured a word at a time.
void register_keywords(unsigned) {
    std::vector<std::string> words;
    const keyword_recorder recorder{{}, &words};
    FILE *f = lines_file(4000);
    rewind(f);
    char *line = nullptr;
    size_t size = 0;
    char *w[kMaxWords];
    tally t;
    while (getcmdline(&line, &size, f) >= 0) tool_words(recorder, w, makeargs(line, w, kMaxWords), false, t);
    free(line);
    fclose(f);
    // Whole keywords and other words only: both tests tell them apart alike.
    for (const std::string &word : words)
        if (library_job::keyword(word.c_str()) != c_job::keyword(word.c_str())) {
            fprintf(stderr, "keywords: the two tests differ on \"%s\"\n", word.c_str());
            exit(1);
        }
    static const word_ring ring(std::move(words));
    pair("keywords",
         [](benchmark::State &s) {
             over_words(s, ring, [](const char *word) { benchmark::DoNotOptimize(library_job::keyword(word)); });
         },
         [](benchmark::State &s) {
             over_words(s, ring, [](const char *word) { benchmark::DoNotOptimize(c_job::keyword(word)); });
         });
}

// ---- the passes -------------------------------------------------------

tally library_pass(FILE *f, char **line, size_t *size, bool convert) {
    tally t;
    char *words[kMaxWords];
    rewind(f);
    cmdlineno = 0;
    while (getcmdline(line, size, f) >= 0) {
        const int n = makeargs(*line, words, kMaxWords);
        if (convert)
            tool_words(library_job{}, words, n, false, t);
        else
            t.add(uint64_t(n));
    }
    return t;
}

// Comments are cut at a word that starts with "#", and a line that ends
// in a lone backslash goes on with the next.
tally c_pass(const c_job &job, FILE *f, char **line, size_t *size, bool convert) {
    tally t;
    char *words[kMaxWords];
    rewind(f);
    bool continued = false;
    while (getline(line, size, f) >= 0) {
        int n = 0;
        for (char *w = strtok(*line, " \t\r\n"); w != nullptr && n < kMaxWords - 1;
             w = strtok(nullptr, " \t\r\n")) {
            if (w[0] == '#') break;
            words[n++] = w;
        }
        words[n] = nullptr;
        if (convert) {
            // A lone backslash ends a line that goes on with the next.
            const bool goes_on = n > 0 && strcmp(words[n - 1], "\\") == 0;
            tool_words(job, words, n - goes_on, continued, t);
            continued = goes_on;
        } else {
            t.add(uint64_t(n));
        }
    }
    return t;
}

uint64_t floor_pass(int fd) {
    static char buf[1 << 16];
    uint64_t lines = 0;
    off_t at = 0;
    for (ssize_t got; (got = pread(fd, buf, sizeof buf, at)) > 0; at += got)
        for (const char *p = buf, *end = buf + got; (p = static_cast<const char *>(memchr(p, '\n', size_t(end - p)))) != nullptr; ++p)
            ++lines;
    return lines;
}

template <class Pass>
void passes(benchmark::State &state, Pass pass) {
    char *line = nullptr;
    size_t size = 0;
    for (auto _ : state) {
        tally t = pass(&line, &size);
        benchmark::DoNotOptimize(t);
    }
    free(line);
    state.SetItemsProcessed(int64_t(state.iterations()) * kLines);
}

// The whole job and the reading and splitting alone, both ways, over the
// file f, as "<name>" and "<name>:split".
void register_mix(const std::string &name, FILE *f, const c_job &names) {
    // One pass of each before any timing: it loads the library's name
    // files and proves that both jobs convert the same words to the same
    // values.
    {
        char *line = nullptr;
        size_t size = 0;
        const tally lib = library_pass(f, &line, &size, true);
        const tally c = c_pass(names, f, &line, &size, true);
        free(line);
        if (!(lib == c)) {
            fprintf(stderr, "%s: the two jobs differ (%llu and %llu conversions)\n", name.c_str(),
                    (unsigned long long)lib.count, (unsigned long long)c.count);
            exit(1);
        }
    }

    pair(name,
         [f](benchmark::State &s) {
             passes(s, [f](char **line, size_t *size) { return library_pass(f, line, size, true); });
         },
         [f, &names](benchmark::State &s) {
             passes(s, [f, &names](char **line, size_t *size) { return c_pass(names, f, line, size, true); });
         });
    pair(name + ":split",
         [f](benchmark::State &s) {
             passes(s, [f](char **line, size_t *size) { return library_pass(f, line, size, false); });
         },
         [f, &names](benchmark::State &s) {
             passes(s, [f, &names](char **line, size_t *size) { return c_pass(names, f, line, size, false); });
         });
}

void register_headline(unsigned) {
    write_name_files();
    FILE *f = headline_file();
    static const c_job names{read_list(kProtos), read_list(kTables), read_list(kScopes),
                             read_list(kRealms), read_list(kDsfield)};
    register_mix("headline", f, names);
    register_mix("headline:routes", routes_file(kLines), names);
    const int fd = fileno(f);
    benchmark::RegisterBenchmark("headline/floor", [fd](benchmark::State &s) {
        passes(s, [fd](char **, size_t *) {
            tally t;
            t.add(floor_pass(fd));
            return t;
        });
    });
}

}  // namespace

KESTOVA_BENCH_GROUP("headline", register_headline);
KESTOVA_BENCH_GROUP("general", register_keywords);

}  // namespace bench
