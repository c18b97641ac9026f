# SPDX-License-Identifier: MIT
# Copyright the kestova developers
# 64-bit big-endian IBM Z Linux (long is 64 bits, host order is network
# order) with Debian's cross toolchain: gcc-s390x-linux-gnu,
# g++-s390x-linux-gnu and their binutils.  Target programs run under
# user-mode emulation, so the same ctest runs here as on the host.
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(KESTOVA_CROSS_TRIPLE s390x-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)

find_program(KESTOVA_QEMU qemu-s390x REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${KESTOVA_QEMU} -L ${KESTOVA_CROSS_SYSROOT})
