# SPDX-License-Identifier: MIT
# Copyright the kestova developers
# 32-bit little-endian x86 Linux (Debian's i386 architecture: long is 32
# bits) with Debian's cross toolchain: gcc-i686-linux-gnu,
# g++-i686-linux-gnu and their binutils.  The x86_64 kernel runs i386
# programs itself, but this machine has no i386 C library at the path the
# programs name as their loader; i686-run starts them through the cross C
# library's loader instead, with no emulator.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(KESTOVA_CROSS_TRIPLE i686-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)

set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/i686-run)
set(KESTOVA_CROSS_RUNS_NATIVELY ON)
