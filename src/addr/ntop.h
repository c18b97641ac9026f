// Printing IPv4 and IPv6 addresses as the C library's inet_ntop prints
// them, without its formatted-output machinery.
#pragma once

#include <sys/socket.h>

namespace kestova {

// inet_ntop(family, addr, buf, size) for AF_INET and AF_INET6: the same
// text (dotted decimal; IPv6 in lower-case hexadecimal groups, the first
// longest run of two or more zero groups as "::", and the last 32 bits in
// dotted form after "::" or "::ffff:"), the same refusal of a buffer too
// small for the text and its NUL (null, errno ENOSPC, buf not written),
// and null with errno EAFNOSUPPORT for any other family.  errno is not
// touched on success.
[[gnu::visibility("hidden")]] const char *format_inet(int family, const void *addr, char *buf,
                                                      socklen_t size) noexcept;

}  // namespace kestova
