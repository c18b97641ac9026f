/*
 * kestova: readers and printers of the words that Linux network
 * configuration tools take on their command lines and in batch files.
 *
 * Conventions, unless a declaration says otherwise:
 *  - Quiet parsers return 0 on success and -1 on failure, print nothing,
 *    and write their output only on success.
 *  - Text buffers come as a pointer and a size in bytes, terminator
 *    included; numbers formatted into them are cut and terminated as
 *    snprintf does.
 *  - Fatal parsers and reporters write one line to standard error and end
 *    the process; they never return.
 *  - Numbers behave as on a 32-bit Linux target on every host: "unsigned
 *    32-bit" conversions saturate at 4294967295 even where long is 64 bits.
 *  - State (name tables, caches, cmdlineno, the clock rates) is process-wide
 *    and unsynchronised: use those functions from one thread.
 */
#ifndef KESTOVA_H
#define KESTOVA_H

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <sys/types.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__cplusplus) && __cplusplus >= 201103L
#define KESTOVA_NORETURN [[noreturn]]
#define KESTOVA_NOEXCEPT noexcept
#elif defined(__cplusplus)
#define KESTOVA_NORETURN __attribute__((__noreturn__))
#define KESTOVA_NOEXCEPT throw()
#elif defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
#define KESTOVA_NORETURN _Noreturn
#define KESTOVA_NOEXCEPT
#elif defined(__GNUC__)
#define KESTOVA_NORETURN __attribute__((__noreturn__))
#define KESTOVA_NOEXCEPT
#else
#define KESTOVA_NORETURN
#define KESTOVA_NOEXCEPT
#endif

/* Marks the library's interface as exported; everything else in the
 * library is hidden. */
#if defined(__GNUC__)
#define KESTOVA_API __attribute__((__visibility__("default")))
#else
#define KESTOVA_API
#endif

/* ------------------------------------------------------------------------
 * Records
 * ------------------------------------------------------------------------ */

/* net_prefix.flags: a length or netmask was written after "/". */
#define PREFIX_LEN_GIVEN 0x1u

/* One address or prefix.  data holds the address in network byte order,
 * first byte first; bytes past byte_len are 0.  bit_len is -1 for a plain
 * address. */
typedef struct net_prefix {
    uint8_t  family;
    uint8_t  byte_len;
    int16_t  bit_len;
    uint32_t flags;
    uint32_t data[8];
} net_prefix;

/* DECnet address: a Phase IV address uses 2 bytes, least significant
 * first (area * 1024 + node). */
typedef struct decnet_addr {
    uint16_t length;
    uint8_t  bytes[20];
} decnet_addr;

/* IPX address: net is stored most significant byte first on every host. */
typedef struct ipx_addr {
    uint32_t net;
    uint8_t  node[6];
} ipx_addr;

/* ------------------------------------------------------------------------
 * Diagnostics and keyword matching
 * Each reporter writes its one line to standard error and calls exit(-1)
 * (status 255 to a parent).
 * ------------------------------------------------------------------------ */

/* "Command line is not complete. Try option \"help\"\n" */
KESTOVA_NORETURN KESTOVA_API void incomplete_command(void) KESTOVA_NOEXCEPT;
/* "Error: duplicate \"KEYWORD\": \"WORD\" is the second value.\n" */
KESTOVA_NORETURN KESTOVA_API void duparg(const char *keyword, const char *word) KESTOVA_NOEXCEPT;
/* "Error: either \"KEYWORD\" is duplicate, or \"WORD\" is a garbage.\n" */
KESTOVA_NORETURN KESTOVA_API void duparg2(const char *keyword, const char *word) KESTOVA_NOEXCEPT;
/* "Error: argument \"WORD\" is wrong: REASON\n" -- note the word comes
 * second in the call but first in the message. */
KESTOVA_NORETURN KESTOVA_API void invarg(const char *reason, const char *word) KESTOVA_NOEXCEPT;
/* "Error: argument \"KEYWORD\" is required\n" */
KESTOVA_NORETURN KESTOVA_API void missarg(const char *keyword) KESTOVA_NOEXCEPT;

/* 0 when word is a leading part of keyword (case-sensitive; the empty
 * word matches every keyword); -1 when word is longer than keyword;
 * otherwise the sign of (keyword byte - word byte) at the first
 * difference. */
KESTOVA_API int matches(const char *word, const char *keyword) KESTOVA_NOEXCEPT;

/* ------------------------------------------------------------------------
 * Integer parsers
 * strtol/strtoul/strtoull syntax in base (0 or 2..36): leading white space
 * and a sign allowed, the whole word must be the number.  The 32-bit ones
 * saturate at the 32-bit limits on every host and "-" negates modulo 2^32
 * ("-1" is 4294967295 for the unsigned ones).  Return 0 and write *out, or
 * -1 with *out untouched (null or empty text, trailing bytes, out of
 * range, or a base outside 0 and 2..36).
 * ------------------------------------------------------------------------ */

/* Any value; beyond the signed 32-bit range stores 2147483647 or
 * -2147483648. */
KESTOVA_API int get_integer(int *out, const char *text, int base) KESTOVA_NOEXCEPT;
/* Any value (same operation as get_u32). */
KESTOVA_API int get_unsigned(unsigned int *out, const char *text, int base) KESTOVA_NOEXCEPT;
/* Any value except 18446744073709551615 (which is also what overflow and
 * "-1" give). */
KESTOVA_API int get_u64(uint64_t *out, const char *text, int base) KESTOVA_NOEXCEPT;
/* Any value. */
KESTOVA_API int get_u32(uint32_t *out, const char *text, int base) KESTOVA_NOEXCEPT;
/* 0..65535. */
KESTOVA_API int get_u16(uint16_t *out, const char *text, int base) KESTOVA_NOEXCEPT;
/* 0..255. */
KESTOVA_API int get_u8(uint8_t *out, const char *text, int base) KESTOVA_NOEXCEPT;
/* -32768..32767. */
KESTOVA_API int get_s16(int16_t *out, const char *text, int base) KESTOVA_NOEXCEPT;
/* -128..127. */
KESTOVA_API int get_s8(int8_t *out, const char *text, int base) KESTOVA_NOEXCEPT;

/* ------------------------------------------------------------------------
 * Hex strings
 * ------------------------------------------------------------------------ */

/* hexstring_a2n: colon-separated hex bytes ("aa:b::0c") into out_len
 * bytes of out.  A component is any number of hex digits of either case
 * (none: 0) whose value is at most 255; components past out_len are still
 * checked, and the bytes left over are zero-filled.  Returns out, or NULL
 * when a component holds another byte or exceeds 255 (the bytes of the
 * components before it are stored, the rest of out is not written). */
KESTOVA_API uint8_t *hexstring_a2n(const char *text, uint8_t *out, int out_len) KESTOVA_NOEXCEPT;
/* hexstring_n2a: in_len bytes as "%02x" pairs joined by ':' into out
 * (3 * in_len bytes hold it all).  A smaller buffer holds the first
 * out_size / 3 pairs, with no colon at the end.  With in_len <= 0 or
 * out_size < 3 the text is empty.  Never writes past out_size (nothing at
 * all when out_size <= 0); always returns out. */
KESTOVA_API char *hexstring_n2a(const uint8_t *in_bytes, int in_len, char *out, int out_size) KESTOVA_NOEXCEPT;

/* ------------------------------------------------------------------------
 * Batch input
 * ------------------------------------------------------------------------ */

/* Physical lines read by getcmdline so far; callers may reset it. */
extern KESTOVA_API int cmdlineno;

/* getcmdline: one logical line into *line, on the getline contract: a
 * '#' ends the physical line's text (its newline too), and a line whose
 * text ends in backslash-newline is joined to the next one without them.
 * Adds 1 to cmdlineno per physical line read.  Returns the bytes read less
 * 2 per backslash-newline removed (comments included); after a join *size
 * is the text's length + 1.
 * When no line follows a backslash-newline, the text so far, without that
 * pair, is the logical line at the end of input; a read error there is
 * returned as at the first line (-1, the caller's block kept).
 * Returns a negative value and writes nothing to stderr when the first
 * read fails (end of input, read error).  When memory runs out while
 * joining: "Out of memory\n" on stderr, the block is freed, *line NULL,
 * *size 0, returns -1. */
KESTOVA_API ssize_t getcmdline(char **line, size_t *size, FILE *stream) KESTOVA_NOEXCEPT;
/* makeargs: splits line in place on " \t\r\n" (uses strtok, ending any
 * strtok sequence of the caller) into at most max_words - 1 words followed
 * by NULL; returns their count.  A line with more words prints "Too many
 * arguments to command\n" and calls exit(1).  With max_words below 1 no
 * slot is written. */
KESTOVA_API int makeargs(char *line, char *words[], int max_words) KESTOVA_NOEXCEPT;

/* ------------------------------------------------------------------------
 * Clock rates
 * ------------------------------------------------------------------------ */

/* Kernel clock rate used by get_jiffies; 0 until first needed.  A tool may
 * store its own rate before its first conversion. */
extern KESTOVA_API int __velmarch_hz_internal;
/* Storage for the tools; the library never touches it. */
extern KESTOVA_API int __velmarch_user_hz_internal;

/* __get_hz: the kernel clock rate from "HZ" (strtol in base 10 with a
 * 32-bit long, negative values passed on, 0 giving 100), else from the
 * psched file ("PROC_NET_PSCHED", "PROC_ROOT"/net/psched or
 * /proc/net/psched, a path cut to 1022 bytes), else 100.  A source that is
 * there but unusable gives 100 without a look at the next one.  Never 0;
 * looked up anew on every call; leaves errno alone on the "HZ" path. */
KESTOVA_API int __get_hz(void) KESTOVA_NOEXCEPT;
/* __get_user_hz: sysconf(_SC_CLK_TCK) as an int (-1 when it fails). */
KESTOVA_API int __get_user_hz(void) KESTOVA_NOEXCEPT;

/* ------------------------------------------------------------------------
 * Time values
 * ------------------------------------------------------------------------ */

/* get_jiffies: a number (strtod when the word holds '.', then refused when
 * negative; else unsigned 32-bit in base, "-5" being 4294967291) directly
 * followed by an optional unit word (s/sec/secs, ms/msec/msecs,
 * us/usec/usecs, ns/nsec/nsecs, j/hz/jiffies, any case) into whole clock
 * ticks, rounded up.  Seconds are value * rate, the others value * (rate /
 * 1000.0) and so on, in double precision.  *raw is set to 1 for a bare
 * number, 0 when a unit word follows (also when it is no unit word); it is
 * not written when the word holds no number or a negative decimal one.
 * Looks the rate up (__get_hz) when __velmarch_hz_internal is 0 and stores
 * it there; otherwise does no I/O and allocates nothing.
 * Returns 0 and writes *out, or -1 when the word holds no number, the unit
 * word is unknown, or the tick count is not in 0..4294967295: a value above
 * it (infinity included) and the negative value of a negative rate are
 * refused, not cut. */
KESTOVA_API int get_jiffies(unsigned int *out, const char *text, int base, int *raw) KESTOVA_NOEXCEPT;
/* print_timestamp: "Timestamp: <asctime text> <usec> usec\n" for the
 * current local time, the newline of asctime's static buffer removed in
 * that buffer.  An unreadable clock gives the epoch and 0 usec; a time the
 * C library cannot format gives an empty date.  Returns 0. */
KESTOVA_API int print_timestamp(FILE *stream) KESTOVA_NOEXCEPT;

/* ------------------------------------------------------------------------
 * Address record and parsing
 * ------------------------------------------------------------------------ */

/* mask2bits: the prefix length (0..32) of a contiguous netmask given as a
 * host-order number (first netmask bit most significant), or -1. */
KESTOVA_API int mask2bits(uint32_t mask) KESTOVA_NOEXCEPT;
/* get_addr_1: an IPv4 (1 to 4 dotted parts, each in base 0), IPv6 or
 * DECnet address, or "default"/"all"/"any", into *dst (cleared first).
 * Returns 0, or -1 with *dst meaningless. */
KESTOVA_API int get_addr_1(net_prefix *dst, const char *text, int family) KESTOVA_NOEXCEPT;
/* get_prefix_1: an address with optional "/LENGTH" or "/NETMASK".  text
 * must be writable; its '/' is restored before returning. */
KESTOVA_API int get_prefix_1(net_prefix *dst, char *text, int family) KESTOVA_NOEXCEPT;
/* get_addr, get_prefix: as the quiet forms; return 0 or print an "Error: "
 * line and exit(1).  AF_PACKET is refused before the word is read. */
KESTOVA_API int get_addr(net_prefix *dst, const char *text, int family) KESTOVA_NOEXCEPT;
KESTOVA_API int get_prefix(net_prefix *dst, char *text, int family) KESTOVA_NOEXCEPT;
/* get_addr32: an IPv4 address whose bytes in memory are the address bytes
 * in order; prints "Error: an IP address is expected rather than ..." and
 * exit(1) when unusable. */
KESTOVA_API uint32_t get_addr32(const char *text) KESTOVA_NOEXCEPT;

/* ------------------------------------------------------------------------
 * Address matching and printing
 * ------------------------------------------------------------------------ */

/* inet_addr_match: 0 when the first bits (0..256) of both data fields
 * agree; -1 when a whole 32-bit word differs; 1 when only the trailing
 * partial word differs. */
KESTOVA_API int inet_addr_match(const net_prefix *addr1, const net_prefix *addr2, int bits) KESTOVA_NOEXCEPT;
/* rt_addr_n2a, format_host: print an AF_INET, AF_INET6, AF_IPX or AF_DECnet
 * address into buf; "???" for other families; NULL when the printer
 * refuses.  addr_len is not consulted.  No name lookups. */
KESTOVA_API const char *rt_addr_n2a(int family, int addr_len, const void *addr, char *buf, int buf_size) KESTOVA_NOEXCEPT;
KESTOVA_API const char *format_host(int family, int addr_len, const void *addr, char *buf, int buf_size) KESTOVA_NOEXCEPT;

/* ------------------------------------------------------------------------
 * DECnet and IPX addresses (inet_pton/inet_ntop shapes; errno is set to
 * EAFNOSUPPORT for a wrong family, to 0 otherwise)
 * ------------------------------------------------------------------------ */

/* dnet_ntop: "AREA.NODE" of a decnet_addr (8 bytes always suffice). */
KESTOVA_API const char *dnet_ntop(int family, const void *addr, char *buf, int buf_size) KESTOVA_NOEXCEPT;
/* dnet_pton: 1 and *addr written, 0 for bad text, -1 for a wrong family. */
KESTOVA_API int dnet_pton(int family, const char *text, void *addr) KESTOVA_NOEXCEPT;
/* ipx_ntop: "NNNNNNNN.HHHHHHHHHHHH" of an ipx_addr (22 bytes). */
KESTOVA_API const char *ipx_ntop(int family, const void *addr, char *buf, int buf_size) KESTOVA_NOEXCEPT;
/* ipx_pton: 1, 0 for bad text (record meaningless), -1 for a wrong
 * family. */
KESTOVA_API int ipx_pton(int family, const char *text, void *addr) KESTOVA_NOEXCEPT;

/* ------------------------------------------------------------------------
 * Link-layer addresses
 * ------------------------------------------------------------------------ */

/* ll_addr_a2n: "aa:bb:..." (each component as sscanf "%x", 0..255) or a
 * dotted IPv4 address into out.  Returns the bytes stored or -1 (with
 * "\"TEXT\" is invalid lladdr.\n" on stderr for a bad word).  text must be
 * writable: the ':' ending each component read becomes NUL. */
KESTOVA_API int ll_addr_a2n(unsigned char *out, int out_size, char *text) KESTOVA_NOEXCEPT;
/* ll_addr_n2a: "%02x" pairs joined by ':', or an IP address for the
 * tunnel link types; NULL when inet_ntop refuses. */
KESTOVA_API const char *ll_addr_n2a(const unsigned char *addr, int addr_len, int type, char *buf, int buf_size) KESTOVA_NOEXCEPT;

/* ------------------------------------------------------------------------
 * Indexed name tables (DS field, realm, scope, route protocol)
 * The files under the configuration directory ("/etc/velmarch" unless the
 * library was built with another) are read once, when first needed.
 * _a2n: 0 with *id written, or -1 with *id untouched.
 * _n2a: the table's name (library-owned, valid for the life of the
 * process) or buf holding the number.
 * ------------------------------------------------------------------------ */

KESTOVA_API int rtnl_dsfield_a2n(uint32_t *id, const char *name) KESTOVA_NOEXCEPT;
KESTOVA_API const char *rtnl_dsfield_n2a(int id, char *buf, int len) KESTOVA_NOEXCEPT;
KESTOVA_API int rtnl_rtrealm_a2n(uint32_t *id, const char *name) KESTOVA_NOEXCEPT;
KESTOVA_API const char *rtnl_rtrealm_n2a(int id, char *buf, int len) KESTOVA_NOEXCEPT;
KESTOVA_API int rtnl_rtscope_a2n(uint32_t *id, const char *name) KESTOVA_NOEXCEPT;
KESTOVA_API const char *rtnl_rtscope_n2a(int id, char *buf, int len) KESTOVA_NOEXCEPT;
KESTOVA_API int rtnl_rtprot_a2n(uint32_t *id, const char *name) KESTOVA_NOEXCEPT;
KESTOVA_API const char *rtnl_rtprot_n2a(int id, char *buf, int len) KESTOVA_NOEXCEPT;

/* ------------------------------------------------------------------------
 * Routing table names
 * ------------------------------------------------------------------------ */

KESTOVA_API int rtnl_rttable_a2n(uint32_t *id, const char *name) KESTOVA_NOEXCEPT;
KESTOVA_API const char *rtnl_rttable_n2a(uint32_t id, char *buf, int len) KESTOVA_NOEXCEPT;

/* ------------------------------------------------------------------------
 * Link-layer type and protocol names (fixed tables)
 * ------------------------------------------------------------------------ */

/* The type's name, or buf holding "[NUMBER]". */
KESTOVA_API const char *ll_type_n2a(int type, char *buf, int len) KESTOVA_NOEXCEPT;
/* The protocol's name, or buf holding "[NUMBER]". */
KESTOVA_API const char *ll_proto_n2a(int id, char *buf, int len) KESTOVA_NOEXCEPT;
/* A protocol name (any case) or a number 0..65535 in base 0 into *id;
 * 0, or -1 with *id untouched. */
KESTOVA_API int ll_proto_a2n(uint16_t *id, const char *name) KESTOVA_NOEXCEPT;

/* ------------------------------------------------------------------------
 * IP protocol names (the system's protocol database, one cached answer
 * per direction)
 * ------------------------------------------------------------------------ */

/* The protocol number, or -1.  Text starting with a digit must be a
 * decimal 0..255 and never reaches the database. */
KESTOVA_API int inet_proto_a2n(const char *name) KESTOVA_NOEXCEPT;
/* The official name, or "ipproto-NUMBER" in buf.  May return the library's
 * cache buffer, whose contents change with later calls. */
KESTOVA_API const char *inet_proto_n2a(int proto, char *buf, int len) KESTOVA_NOEXCEPT;

#ifdef __cplusplus
}
#endif

#endif /* KESTOVA_H */
