/* SPDX-License-Identifier: MIT */
/* Copyright the kestova developers */
/* The words of the locale tests, read by every reader whose result could
 * depend on the locale (a decimal point, letters compared without case):
 * one table for the C++ suite's locale_words program and the C test
 * program (tests/c). */
#ifndef KESTOVA_TEST_LOCALE_WORDS_H
#define KESTOVA_TEST_LOCALE_WORDS_H

/* Time values with a point, at a rate of 1000: strtod reads the point of
 * the caller's locale.  Also words with a comma, which a decimal-comma
 * locale would read as a fraction. */
static const char *const locale_time_words[] = {
    "1.5s", "0.5ms", "2.25ms", "1.0s", "1.5", "0.07s", " 2.5", "+1.5e1.ms",
    "1,5s", "1,5.s", "1.5,s", "0x1.8p1s", "1.5SEC", "2.5Jiffies", ".5", "5.",
};

/* Protocol names in every case: strcasecmp folds 'I' to a dotless i in a
 * Turkish locale.  0xdd and 0xfd are the dotted capital I and the dotless
 * small i in ISO-8859-9, "\xc4\xb0" the dotted capital I in UTF-8: none of
 * them is an ASCII letter, so none names a protocol. */
static const char *const locale_protocol_words[] = {
    "ip", "IP", "Ip", "iP", "IPV6", "ipv6", "IPv6", "IPX", "IPv4", "TIPC", "Irda",
    "ARP", "\xddP", "\xfdp", "\xddPV6", "\xc4\xb0P", "\xc4\xb1p", "ip ", "0x800",
};

#endif
