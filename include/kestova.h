/* SPDX-License-Identifier: MIT */
/* Copyright the kestova developers */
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
 *  - Readers use the C locale's rules in every locale: the decimal point
 *    is ".", case is folded for ASCII letters only, white space is the C
 *    locale's, whatever setlocale the caller has made.
 *  - Every file the library opens is opened close-on-exec.
 *  - Threads: every function may be called from several threads at once
 *    and gives the answers one thread gets, unless its "Attributes:" line
 *    says otherwise.  Those lines use the terms of attributes(7); a line in
 *    a section's banner applies to every declaration of the section, a
 *    line in a declaration's own comment to that declaration alone.  Each
 *    name database file is read once per process, also when threads make
 *    their first conversions together: the others wait for that load and
 *    then answer from the whole table.  get_jiffies reads and fills
 *    __velmarch_hz_internal with 32-bit atomic accesses; a tool that
 *    writes it, or cmdlineno, while its threads use the library orders
 *    that itself.
 *  - Files: the name database files and the psched file are read only
 *    when they are regular files (after symbolic links); a FIFO, a device,
 *    a directory or a socket in their place counts as a file that cannot
 *    be opened, and the open never waits for a FIFO's writer.
 *  - C libraries: glibc and musl give the same results but for the IP
 *    protocol names (musl's built-in table), the strtok position after
 *    makeargs and print_timestamp's years past 9999, as said there.  musl
 *    has no decimal comma and no locale case mapping, so the C-locale
 *    rules above hold there by construction.  No text of the C library's
 *    (strerror) reaches the library's output.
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
 * Attributes: MT-Unsafe race:exit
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
 * otherwise a value with the sign of (keyword byte - word byte) at the
 * first difference.
 * Attributes: MT-Safe */
KESTOVA_API int matches(const char *word, const char *keyword) KESTOVA_NOEXCEPT;

/* ------------------------------------------------------------------------
 * Integer parsers
 * strtol/strtoul/strtoull syntax in base (0 or 2..36): leading white space
 * and a sign allowed, the whole word must be the number.  The 32-bit ones
 * saturate at the 32-bit limits on every host and "-" negates modulo 2^32
 * ("-1" is 4294967295 for the unsigned ones).  Return 0 and write *out, or
 * -1 with *out untouched (null or empty text, trailing bytes, out of
 * range, or a base outside 0 and 2..36).
 * Attributes: MT-Safe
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
 * Attributes: MT-Safe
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

/* Physical lines read by getcmdline so far; callers may reset it.  The
 * count stops at INT_MAX (2147483647) instead of overflowing. */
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
 * *size 0, returns -1.
 * Attributes: MT-Unsafe race:cmdlineno */
KESTOVA_API ssize_t getcmdline(char **line, size_t *size, FILE *stream) KESTOVA_NOEXCEPT;
/* makeargs: splits line in place on " \t\r\n" as strtok does (a NUL at
 * the first separator after each word) into at most max_words - 1 words
 * followed by NULL; returns their count.  Ends any strtok sequence of the
 * caller: the tokenizer is left where strtok's own splitting of the line
 * leaves it, at the line's end: with glibc at the line's terminating NUL
 * (a later strtok(NULL, ...) returns NULL, or reads text written over
 * that NUL meanwhile), with musl null (a later strtok(NULL, ...) returns
 * NULL).  A line with more words prints "Too many arguments to
 * command\n" and calls exit(1).  With max_words below 1 no slot is
 * written (and any word ends the process).
 * Attributes: MT-Unsafe race:strtok */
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
 * /proc/net/psched, a path cut to 1022 bytes), else 100.  In a
 * secure-execution process (set-user-ID, set-group-ID, raised
 * capabilities: secure_getenv) "PROC_NET_PSCHED" and "PROC_ROOT" are not
 * consulted; "HZ", which opens nothing, is.  A source that is there but
 * unusable gives 100 without a look at the next one; a psched path that is
 * not a regular file (a FIFO, a device) is one that cannot be opened.
 * Never 0; looked up anew on every call; leaves errno as it was.
 * Attributes: MT-Safe env */
KESTOVA_API int __get_hz(void) KESTOVA_NOEXCEPT;
/* __get_user_hz: sysconf(_SC_CLK_TCK) as an int (-1 when it fails);
 * leaves errno as it was.
 * Attributes: MT-Safe */
KESTOVA_API int __get_user_hz(void) KESTOVA_NOEXCEPT;

/* ------------------------------------------------------------------------
 * Time values
 * ------------------------------------------------------------------------ */

/* get_jiffies: a number (strtod in the C locale when the word holds '.',
 * then refused when negative; else unsigned 32-bit in base, "-5" being
 * 4294967291) directly followed by an optional unit word (s/sec/secs,
 * ms/msec/msecs, us/usec/usecs, ns/nsec/nsecs, j/hz/jiffies, ASCII case
 * ignored) into whole clock ticks, rounded up.  Seconds are value * rate,
 * the others value * (rate / 1000.0) and so on, each operation rounded to
 * double as on the 32-bit target, on every host.  *raw is set to 1 for a bare
 * number, 0 when a unit word follows (also when it is no unit word); it is
 * not written when the word holds no number or a negative decimal one.
 * Looks the rate up (__get_hz) when __velmarch_hz_internal is 0 and stores
 * it there unless another thread stored a rate first (then converts with
 * that one); otherwise does no I/O and allocates nothing.
 * Returns 0 and writes *out, or -1 when the word holds no number, the unit
 * word is unknown, or the tick count is not in 0..4294967295: a value above
 * it (infinity included) and the negative value of a negative rate are
 * refused, not cut.
 * Attributes: MT-Safe env */
KESTOVA_API int get_jiffies(unsigned int *out, const char *text, int base, int *raw) KESTOVA_NOEXCEPT;
/* print_timestamp: "Timestamp: <asctime text> <usec> usec\n" for the
 * current local time, the newline of asctime's static buffer removed in
 * that buffer.  An unreadable clock gives the epoch and 0 usec; a time the
 * C library cannot format gives an empty date, and so does, elsewhere than
 * on glibc (musl), a year after 9999 or before -999 (ISO C leaves asctime
 * undefined there; musl ends the process).  Returns 0.
 * Attributes: MT-Unsafe race:tmbuf race:asctime env locale */
KESTOVA_API int print_timestamp(FILE *stream) KESTOVA_NOEXCEPT;

/* ------------------------------------------------------------------------
 * Address record and parsing
 * Attributes: MT-Safe
 * ------------------------------------------------------------------------ */

/* mask2bits: the prefix length (0..32) of a netmask whose 1 bits run
 * unbroken from the top, or -1.  mask is a host-order number whose most
 * significant bit is the first bit of the netmask, on every host: a caller
 * holding the four netmask bytes builds it first byte most significant
 * (ntohl of an in_addr's s_addr). */
KESTOVA_API int mask2bits(uint32_t mask) KESTOVA_NOEXCEPT;
/* get_addr_1: one address word into *dst, which is cleared first.  family
 * is AF_UNSPEC or the one family wanted.
 *  - "default", "all", "any" (exactly): family as requested (refused for
 *    AF_DECnet), byte_len 16 for AF_INET6 and 4 otherwise, zero data;
 *  - text holding ':': IPv6 as inet_pton reads it (AF_UNSPEC or AF_INET6);
 *  - with AF_DECnet: "AREA.NODE" as dnet_pton reads it, 2 bytes;
 *  - otherwise IPv4: 1 to 4 parts joined by '.', each 0..255 read as
 *    strtoul does in base 0 with a 32-bit long (C-locale white space and
 *    a sign may lead a part; "0x" hex, leading-0 octal); missing parts are
 *    zero bytes at the end ("10.1" is 10.1.0.0).
 * bit_len is -1 and flags 0.  Returns 0, or -1 with only byte_len,
 * bit_len and flags meaningful (all 0).  Prints nothing; text unchanged. */
KESTOVA_API int get_addr_1(net_prefix *dst, const char *text, int family) KESTOVA_NOEXCEPT;
/* get_prefix_1: an address as get_addr_1 reads it, with an optional
 * "/LENGTH" (a whole unsigned number in base 0) or "/NETMASK" (a dotted
 * IPv4 netmask with contiguous ones).  bit_len is the length given
 * (flags PREFIX_LEN_GIVEN) or the family's full length (128 for AF_INET6,
 * 16 for AF_DECnet, 32 otherwise); a length above it is refused.  A bare
 * keyword gives the requested family with byte_len and bit_len 0.  Address
 * bits past the length are kept.  Returns 0 or -1.  text must be writable:
 * its first '/' may be replaced by a NUL during the call and is always
 * back in place on return. */
KESTOVA_API int get_prefix_1(net_prefix *dst, char *text, int family) KESTOVA_NOEXCEPT;
/* get_addr: as get_addr_1 and returns 0; ends the process with exit(1)
 * after "Error: an inet address is expected rather than \"TEXT\".\n" on
 * stderr for a bad word, or, for family AF_PACKET before the word is read,
 * after "Error: \"TEXT\" may be inet address, but it is not allowed in
 * this context.\n".  That exit is the C library's, with its exit handlers.
 * Attributes: MT-Unsafe race:exit */
KESTOVA_API int get_addr(net_prefix *dst, const char *text, int family) KESTOVA_NOEXCEPT;
/* get_prefix: as get_prefix_1 and returns 0; ends the process with
 * exit(1) after "Error: an inet prefix is expected rather than
 * \"TEXT\".\n", or for AF_PACKET "Error: \"TEXT\" may be inet prefix, but
 * it is not allowed in this context.\n" (TEXT with its '/' in place).  That
 * exit is the C library's, with its exit handlers.
 * Attributes: MT-Unsafe race:exit */
KESTOVA_API int get_prefix(net_prefix *dst, char *text, int family) KESTOVA_NOEXCEPT;
/* get_addr32: an IPv4 address (or a keyword, giving 0) as get_addr_1 reads
 * it with AF_INET, returned as the 32-bit value whose four bytes in memory
 * are the address bytes in order (network byte order, as s_addr).  Ends
 * the process with exit(1) after "Error: an IP address is expected rather
 * than \"TEXT\"\n" on stderr when unusable.  That exit is the C library's,
 * with its exit handlers.
 * Attributes: MT-Unsafe race:exit */
KESTOVA_API uint32_t get_addr32(const char *text) KESTOVA_NOEXCEPT;

/* ------------------------------------------------------------------------
 * Address matching and printing
 * Attributes: MT-Safe
 * ------------------------------------------------------------------------ */

/* inet_addr_match: compares the first bits (0..256) of the data fields of
 * two records, most significant bit of the first byte first; nothing else
 * in the records is consulted, nothing outside them read.  bits < 0 (the
 * bit_len of -1 of a plain address) and bits > 256 compare all 256.  0
 * when they agree; -1 when a byte of the first bits / 32 whole 32-bit
 * words differs; 1 when those agree but the remaining bits % 32 do
 * not. */
KESTOVA_API int inet_addr_match(const net_prefix *addr1, const net_prefix *addr2, int bits) KESTOVA_NOEXCEPT;
/* rt_addr_n2a: prints an address laid out as in net_prefix.data: AF_INET
 * and AF_INET6 as inet_ntop prints them (NULL when buf_size is too small: 16 and
 * 46 bytes always suffice), AF_IPX through ipx_ntop (22 bytes), AF_DECnet
 * through dnet_ntop of the first two bytes (8 bytes).  Returns buf, or the
 * library's constant "???" for any other family, with buf untouched.
 * addr_len is not consulted; a negative buf_size is taken as 0.  Never
 * looks up names. */
KESTOVA_API const char *rt_addr_n2a(int family, int addr_len, const void *addr, char *buf, int buf_size) KESTOVA_NOEXCEPT;
/* format_host: exactly rt_addr_n2a. */
KESTOVA_API const char *format_host(int family, int addr_len, const void *addr, char *buf, int buf_size) KESTOVA_NOEXCEPT;

/* ------------------------------------------------------------------------
 * DECnet and IPX addresses (inet_pton/inet_ntop shapes; errno is set to
 * EAFNOSUPPORT for a wrong family, to 0 on every other path).
 * The printers never write more than buf_size bytes: with too small a
 * buffer they return buf holding the leading part of the text, always
 * NUL-terminated when buf_size >= 1, and write nothing when buf_size <= 0.
 * Attributes: MT-Safe
 * ------------------------------------------------------------------------ */

/* dnet_ntop: "AREA.NODE" in decimal of a decnet_addr with length 2 (8
 * bytes always suffice).  Returns buf; NULL for a wrong family or a length
 * other than 2 (buf untouched). */
KESTOVA_API const char *dnet_ntop(int family, const void *addr, char *buf, int buf_size) KESTOVA_NOEXCEPT;
/* dnet_pton: decimal "AREA.NODE" (area 0..63, node 0..1023, leading zeros
 * allowed, no white space or sign; whatever follows the node's digits is
 * ignored).  Returns 1 with *addr's length and first two bytes written
 * (least significant first), 0 for other text, -1 for a wrong family; on
 * 0 and -1 *addr is untouched. */
KESTOVA_API int dnet_pton(int family, const char *text, void *addr) KESTOVA_NOEXCEPT;
/* ipx_ntop: "NNNNNNNN.HHHHHHHHHHHH" (upper-case hex) of an ipx_addr (22
 * bytes hold it).  Returns buf, or NULL for a wrong family. */
KESTOVA_API const char *ipx_ntop(int family, const void *addr, char *buf, int buf_size) KESTOVA_NOEXCEPT;
/* ipx_pton: 0 to 8 hex digits of network, then optionally '.' and 6 node
 * byte pairs, each pair optionally followed by ':'; what follows the sixth
 * pair is ignored.  Returns 1 with *addr written, 0 for other text (*addr
 * then meaningless), -1 for a wrong family (*addr untouched). */
KESTOVA_API int ipx_pton(int family, const char *text, void *addr) KESTOVA_NOEXCEPT;

/* ------------------------------------------------------------------------
 * Link-layer addresses
 * Attributes: MT-Safe
 * ------------------------------------------------------------------------ */

/* ll_addr_a2n: a hardware address word into out (out_size bytes).
 *  - Text holding '.': an IPv4 address as get_addr_1 reads it; returns 4
 *    with its bytes in out, or -1 when out_size < 4 (silently) or the text
 *    is refused (with "\"TEXT\" is invalid lladdr.\n" on stderr).
 *  - Otherwise ':'-separated components, each read as sscanf("%x") reads it
 *    on a 32-bit target (C-locale white space, a sign and "0x" may lead,
 *    junk after the digits is ignored, values past 32 bits saturate) and
 *    0..255; returns the bytes stored, stopping once out is full, 0 when
 *    out_size <= 0, or -1 with "\"COMPONENT\" is invalid lladdr.\n" on
 *    stderr (bytes stored before it stay).  text must be writable: each ':'
 *    ending a component read becomes a NUL and stays one. */
KESTOVA_API int ll_addr_a2n(unsigned char *out, int out_size, char *text) KESTOVA_NOEXCEPT;
/* ll_addr_n2a: for link types 768, 776, 778 with 4 bytes and 769 with 16,
 * the IPv4 or IPv6 address as inet_ntop prints it (NULL when buf_size is too
 * small); otherwise "%02x" pairs joined by ':' (3 * addr_len bytes hold
 * them), cut as snprintf would to a NUL-terminated leading part when
 * buf_size is smaller, nothing written when addr_len or buf_size <= 0.
 * Returns buf. */
KESTOVA_API const char *ll_addr_n2a(const unsigned char *addr, int addr_len, int type, char *buf, int buf_size) KESTOVA_NOEXCEPT;

/* ------------------------------------------------------------------------
 * Indexed name tables (DS field, realm, scope, route protocol)
 *
 * Names for the numbers 0..255: built-in ones, completed from a file of the
 * configuration directory ("/etc/velmarch" unless the library was built
 * with another): rt_dsfield, rt_realms, rt_scopes, rt_protos.  Each file is
 * read at most once per process, by the first conversion that needs it;
 * one that is missing, refused (EACCES), behind a symbolic link loop, not
 * a regular file or unreadable is not tried again.  An open that fails
 * for a passing reason (EMFILE, ENFILE, ENOMEM, EINTR, EAGAIN) leaves the
 * table unloaded: that call answers from the names the table has before
 * its file, and the next call that needs the file opens it again.  A
 * fork() while another thread loads a table waits until that load is
 * done; the child never waits: it keeps the tables loaded before the fork
 * and loads the others itself when it needs them (also a table whose load
 * a signal handler that forked had interrupted).  File format: one
 * "NUMBER NAME" per line (NUMBER decimal, or hexadecimal after "0x"), "#"
 * comments and blank lines, read in pieces of 511 bytes.  The first line
 * that is neither prints "Database PATH is corrupted at LINE\n" on standard
 * error and ends the reading; lines numbered outside 0..255 are ignored.
 *
 * _a2n: the lowest number carrying name (case-sensitive), else name as a
 * number 0..255 (strtoul syntax, base 16 for the DS field, base 0 for the
 * others).  Returns 0 with *id written, or -1 with *id untouched.  A
 * repeated name is answered by a one-entry cache without loading.
 * _n2a: the number's name, or buf holding it ("0x%02x" for a DS field
 * 0..255 without a name, "%d" otherwise; cut to len - 1 bytes and
 * terminated; a len of 0 or below leaves buf untouched).  A number with a
 * name is answered without loading, so a built-in name shows until some
 * conversion has loaded the file.  Names are library-owned and stay valid
 * and unchanged for the life of the process; of the lines naming one
 * number the table keeps the last (the file is read before any of its
 * names is returned).  When no memory is left for a name read from the
 * file, that number has no name.
 * Attributes: MT-Safe
 * ------------------------------------------------------------------------ */

KESTOVA_API int rtnl_dsfield_a2n(uint32_t *id, const char *name) KESTOVA_NOEXCEPT;
KESTOVA_API const char *rtnl_dsfield_n2a(int id, char *buf, int len) KESTOVA_NOEXCEPT;
KESTOVA_API int rtnl_rtrealm_a2n(uint32_t *id, const char *name) KESTOVA_NOEXCEPT;
KESTOVA_API const char *rtnl_rtrealm_n2a(int id, char *buf, int len) KESTOVA_NOEXCEPT;
/* The scope table also names 200 "site", 253 "link", 254 "host" and 255
 * "nowhere" when it loads, before its file is read. */
KESTOVA_API int rtnl_rtscope_a2n(uint32_t *id, const char *name) KESTOVA_NOEXCEPT;
KESTOVA_API const char *rtnl_rtscope_n2a(int id, char *buf, int len) KESTOVA_NOEXCEPT;
KESTOVA_API int rtnl_rtprot_a2n(uint32_t *id, const char *name) KESTOVA_NOEXCEPT;
KESTOVA_API const char *rtnl_rtprot_n2a(int id, char *buf, int len) KESTOVA_NOEXCEPT;

/* ------------------------------------------------------------------------
 * Routing table names
 *
 * "default" 253, "main" 254, "local" 255, and the lines of rt_tables in the
 * configuration directory (same format; any number 0..2147483647, negative
 * ones ignored), read at most once per process by the first conversion
 * that needs it, with the indexed tables' rules for an open that fails
 * for a passing reason (the built-in entries answer meanwhile) and across
 * fork.  Entries live in 256 buckets by the number's low 8 bits;
 * a line goes in front of its bucket.  When no memory is left for a line's
 * entry, the reading ends at that line, keeping the entries before it; so
 * it does at the line that would make the table hold more than 2^31
 * entries, built-in ones included (or the ceiling the library was built
 * with: the CMake setting KESTOVA_RTTABLE_MAX_ENTRIES).  A file that is not a regular file
 * counts as missing.
 * Attributes: MT-Safe
 * ------------------------------------------------------------------------ */

/* The number of name: among entries of that name (case-sensitive) the one
 * in the lowest bucket, and within a bucket the latest line (a file line
 * before the built-in entry); else name as a number (strtoul syntax in
 * base 0 with a 32-bit unsigned long: "-1" is 4294967295, larger values
 * saturate).  0 with *id written, or -1 with *id untouched.  A repeated
 * name is answered by a one-entry cache without loading. */
KESTOVA_API int rtnl_rttable_a2n(uint32_t *id, const char *name) KESTOVA_NOEXCEPT;
/* The name of the number's entry (the latest line for it, else the
 * built-in name), library-owned and valid for the life of the process; or
 * buf holding the number as "%u" (cut to len - 1 bytes and terminated; a
 * len of 0 or below leaves buf untouched).  Loads the file first. */
KESTOVA_API const char *rtnl_rttable_n2a(uint32_t id, char *buf, int len) KESTOVA_NOEXCEPT;

/* ------------------------------------------------------------------------
 * Link-layer type and protocol names (fixed tables, no state)
 *
 * Protocol numbers are host integers on every host: "ip" is 0x0800, the
 * value of the kernel's ETH_P_IP (a caller that fills a frame or a
 * sockaddr_ll converts it with htons).  On a big-endian host this is also
 * the order of the bytes on the wire.
 * Attributes: MT-Safe
 * ------------------------------------------------------------------------ */

/* The hardware type's name (a constant), or buf holding "[NUMBER]" (cut to
 * len - 1 bytes and terminated; a len of 0 or below leaves buf
 * untouched). */
KESTOVA_API const char *ll_type_n2a(int type, char *buf, int len) KESTOVA_NOEXCEPT;
/* The protocol's name (a constant; 0x0800 is "ip"), or buf holding
 * "[NUMBER]" as above. */
KESTOVA_API const char *ll_proto_n2a(int id, char *buf, int len) KESTOVA_NOEXCEPT;
/* A protocol name (ASCII case ignored), else a number 0..65535 as get_u16
 * reads it in base 0, into *id; 0, or -1 with *id untouched. */
KESTOVA_API int ll_proto_a2n(uint16_t *id, const char *name) KESTOVA_NOEXCEPT;

/* ------------------------------------------------------------------------
 * IP protocol names (the system's protocol database through
 * getprotobyname_r/getprotobynumber_r, one cached answer per direction;
 * the caches hold official names of at most 15 bytes).  The lookups'
 * buffer grows while the C library asks for more, up to 64 MiB: a
 * database line longer than that makes the lookup that meets it fail.
 *
 * With musl, which has no reentrant lookups: through getprotobyname and
 * getprotobynumber under a lock of the library's own, the name copied
 * before the lock is released, so that the text returned lives as long as
 * with glibc.  The names are then musl's built-in table, not
 * /etc/protocols: 36 protocols by official name only (no aliases: "TCP"
 * is unknown), with 255 "raw" and without, among others, 132 "sctp", 136
 * "udplite" and 262 "mptcp".  The lock covers the library's own calls
 * only: a program calling getprotobyname, getprotobynumber or getprotoent
 * itself on another thread races with them (race:protoent).
 * Attributes: MT-Safe (with musl: MT-Safe race:protoent)
 * ------------------------------------------------------------------------ */

/* The protocol number, or -1.  Text starting with a digit must be a
 * decimal 0..255 and never reaches the database (a cached official name
 * is answered first, also one starting with a digit). */
KESTOVA_API int inet_proto_a2n(const char *name) KESTOVA_NOEXCEPT;
/* The official name, or "ipproto-NUMBER", written into buf (cut to len - 1
 * bytes and terminated; a len of 0 or below leaves buf untouched) and
 * returned; or, when the number is the cached one, the library's copy of
 * the name without writing buf.  That copy stays valid and unchanged for
 * the life of the process (the library keeps one per protocol and name it
 * has cached). */
KESTOVA_API const char *inet_proto_n2a(int proto, char *buf, int len) KESTOVA_NOEXCEPT;

/* ------------------------------------------------------------------------
 * Checked readers and the word splitter (since 0.2.0)
 *
 * Readers for tools that decide for themselves what a bad word costs.
 * None of them prints, ends the process or writes into the word (but the
 * splitter, which splits its line in place); none allocates, but
 * kestova_parse_name, which may load a name table as the _a2n functions
 * do (with their message for a corrupted file), and kestova_parse_jiffies,
 * which may look the clock rate up as get_jiffies does.  Each returns 0 (a
 * count for kestova_parse_lladdr and kestova_split_words) on success and
 * -1 on refusal, with its outputs untouched on refusal (but the
 * splitter's).  When err is not null, err->code is set to 0 on success;
 * on refusal the record says why: a KESTOVA_E_* code, the byte of the
 * word where reading stopped (or -1) and the reason in words, always
 * NUL-terminated, without the word itself and without a final newline
 * (of a longer part of the word it quotes, the first 24 bytes and its
 * length: "..." (N bytes)).
 * The record is the caller's, usually on its stack.
 * Attributes: MT-Safe
 * ------------------------------------------------------------------------ */

/* Error codes: kestova_error.code. */
#define KESTOVA_E_SYNTAX 1         /* not the form asked for */
#define KESTOVA_E_RANGE 2          /* a number past the range of its place */
#define KESTOVA_E_FAMILY 3         /* an address of another family */
#define KESTOVA_E_LENGTH 4         /* a prefix length, or a byte count, refused */
#define KESTOVA_E_UNKNOWN_NAME 5   /* neither a name of the table nor a number */
#define KESTOVA_E_TOO_MANY_WORDS 6 /* more words than the slots hold */
#define KESTOVA_E_INVALID 7        /* a bad base, table, flag or size in the call */
#define KESTOVA_E_HOST_BITS 8      /* address bits set past the prefix length */

typedef struct kestova_error {
    int code;       /* KESTOVA_E_*, 0 for none */
    int offset;     /* byte of the word where reading stopped, or -1 */
    char text[160]; /* why, in words */
} kestova_error;

/* Flags of kestova_parse_addr and kestova_parse_prefix. */
#define KESTOVA_ADDR_STRICT 0x1u  /* only inet_pton's forms, a plain decimal length */
#define KESTOVA_ADDR_NETWORK 0x2u /* no address bits set past the length */

/* Flags of kestova_split_words. */
#define KESTOVA_SPLIT_QUOTES 0x1u /* shell quotes and backslashes */

/* Tables of kestova_parse_name and kestova_load_names. */
#define KESTOVA_TABLE_RTTABLES 0
#define KESTOVA_TABLE_RTPROTOS 1
#define KESTOVA_TABLE_RTSCOPES 2
#define KESTOVA_TABLE_RTREALMS 3
#define KESTOVA_TABLE_DSFIELD 4
#define KESTOVA_TABLE_BIT(t) (1u << (t))
#define KESTOVA_TABLES_ALL 0x1fu

/* kestova_parse_u64 ... _u8: the whole word is digits of base (0 or
 * 2..36; others are KESTOVA_E_INVALID): no white space, no sign.  Base 16
 * takes an optional "0x"/"0X"; base 0 reads hex after "0x"/"0X", refuses
 * a leading "0" before more digits (octal or decimal?) and reads decimal
 * otherwise.  A value past the width is KESTOVA_E_RANGE, never saturated;
 * a word that is no such number KESTOVA_E_SYNTAX. */
KESTOVA_API int kestova_parse_u64(uint64_t *val, const char *word, int base, kestova_error *err) KESTOVA_NOEXCEPT;
KESTOVA_API int kestova_parse_u32(uint32_t *val, const char *word, int base, kestova_error *err) KESTOVA_NOEXCEPT;
KESTOVA_API int kestova_parse_u16(uint16_t *val, const char *word, int base, kestova_error *err) KESTOVA_NOEXCEPT;
KESTOVA_API int kestova_parse_u8(uint8_t *val, const char *word, int base, kestova_error *err) KESTOVA_NOEXCEPT;

/* kestova_parse_addr, kestova_parse_prefix: without flags the readings of
 * get_addr_1 and get_prefix_1, but that a prefix word holding a "/" is
 * read in a copy of at most 255 bytes (a longer one, which only white
 * space or zeros leading a part can make, is KESTOVA_E_LENGTH); *dst is
 * written on success only.
 * KESTOVA_ADDR_STRICT: the address part only as inet_pton reads it (four
 * decimal parts 0..255 without leading zeros, RFC 4291 IPv6 text), no
 * keywords, the length only as plain decimal digits without a leading
 * zero, no netmask; family AF_UNSPEC, AF_INET or AF_INET6 (others are
 * KESTOVA_E_INVALID).  KESTOVA_ADDR_NETWORK: a prefix with address bits
 * set past its length is KESTOVA_E_HOST_BITS (an address has none).
 * Other flag bits are KESTOVA_E_INVALID. */
KESTOVA_API int kestova_parse_addr(net_prefix *dst, const char *word, int family, unsigned flags, kestova_error *err) KESTOVA_NOEXCEPT;
KESTOVA_API int kestova_parse_prefix(net_prefix *dst, const char *word, int family, unsigned flags, kestova_error *err) KESTOVA_NOEXCEPT;

/* kestova_parse_lladdr: the reading of ll_addr_a2n into buf (buf_len
 * bytes), returning the byte count.  An address with more bytes than buf
 * holds, or than 64, is refused where ll_addr_a2n cuts it: KESTOVA_E_LENGTH,
 * or the fault of the first component past the room.  So is, with
 * want_len > 0, any count but want_len (KESTOVA_E_LENGTH).  buf_len below 1 is
 * KESTOVA_E_INVALID. */
KESTOVA_API int kestova_parse_lladdr(unsigned char *buf, int buf_len, const char *word, int want_len, kestova_error *err) KESTOVA_NOEXCEPT;

/* kestova_parse_jiffies: the reading of get_jiffies; *ticks and *raw (raw
 * may be null) are written on success only.  A value without a 32-bit
 * tick count at the clock rate in force is KESTOVA_E_RANGE, its text
 * giving the rate: at a rate of 1000000000, "5s" is refused.
 * Attributes: MT-Safe env */
KESTOVA_API int kestova_parse_jiffies(unsigned *ticks, const char *word, int base, int *raw, kestova_error *err) KESTOVA_NOEXCEPT;

/* kestova_parse_name: a name of table (KESTOVA_TABLE_*; others are
 * KESTOVA_E_INVALID) as the table's _a2n function answers it, else a
 * number read as kestova_parse_u32 reads it in the table's base (16 for
 * the DS field, 0 for the others), 0..255 (any 32-bit number for the
 * routing tables).  A word beginning with a digit that is no such number
 * is KESTOVA_E_SYNTAX or KESTOVA_E_RANGE, other words KESTOVA_E_UNKNOWN_NAME.
 * A name that is also a number in the _a2n functions' looser syntax
 * (strtoul's) and names that same number is read as that number. */
KESTOVA_API int kestova_parse_name(int table, uint32_t *id, const char *word, kestova_error *err) KESTOVA_NOEXCEPT;

/* kestova_split_words: the words of line at makeargs' separators (" \t\r\n"),
 * each NUL-terminated in place, into words[0..count - 1] and words[count]
 * null; returns count.  No strtok and no state between calls.  More than
 * max_words - 1 words is KESTOVA_E_TOO_MANY_WORDS with nothing written
 * past words[max_words - 1]; max_words below 1 is KESTOVA_E_INVALID (on a
 * refusal the line and the slots may have been written).
 * KESTOVA_SPLIT_QUOTES: single quotes keep everything up to the next one
 * literally; double quotes keep everything up to the next unescaped one,
 * where backslash-quote stands for a quote and backslash-backslash for a
 * backslash (other backslashes are kept); outside quotes a backslash keeps
 * the byte after it.  The quotes and escaping backslashes are removed; ''
 * is an empty word.  An unclosed quote or a backslash at the end of the
 * line is KESTOVA_E_SYNTAX. */
KESTOVA_API int kestova_split_words(char *line, char **words, int max_words, unsigned flags, kestova_error *err) KESTOVA_NOEXCEPT;

/* kestova_error_name: "syntax", "range", "family", "length",
 * "unknown_name", "too_many_words", "invalid", "host_bits"; "none" for 0,
 * "unknown" for any other code.  A constant. */
KESTOVA_API const char *kestova_error_name(int code) KESTOVA_NOEXCEPT;

/* ------------------------------------------------------------------------
 * Name file locations (since 0.2.0)
 *
 * The five name files (rt_dsfield, rt_realms, rt_scopes, rt_protos,
 * rt_tables) are looked for in the configuration directory ("/etc/velmarch"
 * unless the library was built with another, or the environment variable
 * KESTOVA_CONFDIR, read with secure_getenv(3) at the first load and so
 * ignored in set-user-ID, set-group-ID and capability programs) and, where
 * the configuration directory's file does not exist (its open fails with
 * ENOENT), in the vendor directory (the library's build setting
 * KESTOVA_VENDORDIR, by default DATADIR/velmarch, e.g.
 * "/usr/share/velmarch"), where packages put their defaults.  A
 * configuration file that exists wins whole, also when it cannot be read.
 * After the main file come the drop-ins: the files whose names end in
 * ".conf" in NAME.d/ (rt_tables.d/, ...) of both directories, in the byte
 * order of their names (strcmp), names beginning with "." skipped, a name
 * present in both directories read from the configuration directory only;
 * their lines count as if they followed the main file's.  A malformed line
 * ends that file's reading with the usual message, which names the file as
 * it was opened ("Database PATH is corrupted at LINE"); the files after
 * it are still read.  Drop-ins are read only when they are regular files.
 * Nothing of this changes where none of these files exist and
 * KESTOVA_CONFDIR is not set.
 * Attributes: MT-Safe
 * ------------------------------------------------------------------------ */


/* The directories of the name files from now on: dir is copied; a
 * relative one is taken relative to the working directory at the load.
 * Null: as without a call (kestova_set_confdir: KESTOVA_CONFDIR, else the
 * built-in directory; kestova_set_vendordir: the built-in vendor
 * directory).  For the vendor directory an empty string means none.
 * Returns 0, or -1 with errno EBUSY (a conversion has loaded a table, or
 * kestova_load_names has run, and nothing changes) or ENAMETOOLONG (dir
 * with the longest file name under it, "/rt_dsfield", does not fit in
 * PATH_MAX).  A call racing a first load on another thread either takes
 * effect before that load or fails with EBUSY. */
KESTOVA_API int kestova_set_confdir(const char *dir) KESTOVA_NOEXCEPT;
KESTOVA_API int kestova_set_vendordir(const char *dir) KESTOVA_NOEXCEPT;

/* Loads now the tables whose bits are set in tables (KESTOVA_TABLE_BIT of
 * a table id, KESTOVA_TABLES_ALL for all five) that are not loaded yet,
 * and returns the bits of the tables now loaded.  A table whose file could
 * not be opened for a passing reason keeps its bit clear, and a later call
 * (or conversion) tries again.  Afterwards every _n2a of those tables
 * answers from the files: a built-in name no longer shows before the
 * file's, so a listing prints each number under one name. */
KESTOVA_API unsigned kestova_load_names(unsigned tables) KESTOVA_NOEXCEPT;

#ifdef __cplusplus
}
#endif

#endif /* KESTOVA_H */
