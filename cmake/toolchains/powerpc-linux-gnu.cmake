# SPDX-License-Identifier: MIT
# Copyright the kestova developers
# 32-bit big-endian PowerPC Linux (long is 32 bits, host order is network
# order) with Debian's cross toolchain: gcc-powerpc-linux-gnu,
# g++-powerpc-linux-gnu and their binutils.  Target programs run under
# user-mode emulation, so the same ctest runs here as on the host.
set(CMAKE_SYSTEM_PROCESSOR powerpc)
set(KESTOVA_CROSS_TRIPLE powerpc-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)

# Every target program (tests, test discovery) runs through this.
find_program(KESTOVA_QEMU qemu-ppc REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${KESTOVA_QEMU} -L ${KESTOVA_CROSS_SYSROOT})
