# SPDX-License-Identifier: MIT
# Copyright the kestova developers
# What every cross build from Debian's cross toolchains shares.  The
# toolchain file of a target sets CMAKE_SYSTEM_PROCESSOR and
# KESTOVA_CROSS_TRIPLE, includes this file, then sets
# CMAKE_CROSSCOMPILING_EMULATOR: how a program of the target runs here.
set(CMAKE_SYSTEM_NAME Linux)
set(KESTOVA_CROSS_SYSROOT /usr/${KESTOVA_CROSS_TRIPLE})

# Headers and libraries of the target only; programs of the host.
set(CMAKE_FIND_ROOT_PATH ${KESTOVA_CROSS_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_C_COMPILER ${KESTOVA_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${KESTOVA_CROSS_TRIPLE}-g++)

# The target's binutils, also for the test scripts that read the library's
# symbol table and dynamic section.
foreach(tool AR RANLIB NM READELF OBJDUMP STRIP)
  string(TOLOWER ${tool} name)
  find_program(CMAKE_${tool} ${KESTOVA_CROSS_TRIPLE}-${name} REQUIRED)
endforeach()
