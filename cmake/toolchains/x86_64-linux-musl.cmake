# SPDX-License-Identifier: MIT
# Copyright the kestova developers
# x86_64 Linux with musl as the C library, from Debian's musl-dev and
# musl-tools (musl-gcc) and clang++ with libc++'s headers (libc++-14-dev).
# No C++ runtime exists for musl here and the library needs none: the C++
# sources see libc++'s headers only, for its templates and constexpr
# code, and nothing of libc++ or libstdc++ is linked.  The library and
# every program are linked by musl-gcc, the C driver.
#
# libstdc++'s headers cannot be used with musl (they test __GLIBC_PREREQ,
# use __locale_t and pthread_cond_clockwait); libc++'s support musl when
# told so (_LIBCPP_HAS_MUSL_LIBC).  The kernel's headers (linux/futex.h)
# come after musl's, from the host's linux-libc-dev, so that no header of
# musl's is ever replaced by a glibc one.
#
# The programs run natively through musl's loader /lib/ld-musl-x86_64.so.1
# (package musl).  For a musl cross toolchain (OpenWrt's, Alpine's cross
# compilers), give its C compiler in KESTOVA_MUSL_CC, clang's target for
# it in KESTOVA_MUSL_TARGET (its first part is the processor), its headers
# in KESTOVA_MUSL_INCLUDE and its kernel headers in
# KESTOVA_MUSL_KERNEL_INCLUDE; its programs then run under
# CMAKE_CROSSCOMPILING_EMULATOR.
set(KESTOVA_MUSL_CC musl-gcc CACHE STRING "The C compiler driver of the musl toolchain")
set(KESTOVA_MUSL_TARGET x86_64-linux-musl CACHE STRING "clang's target for musl")
set(KESTOVA_MUSL_INCLUDE /usr/include/x86_64-linux-musl CACHE PATH "musl's headers")
set(KESTOVA_MUSL_KERNEL_INCLUDE /usr/include /usr/include/x86_64-linux-gnu CACHE STRING
    "Directories of the Linux kernel's headers, searched after musl's")
set(KESTOVA_LIBCXX_INCLUDE /usr/lib/llvm-14/include/c++/v1 CACHE PATH "libc++'s headers")
# The configure checks' projects read this file again: the same choices.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KESTOVA_MUSL_CC KESTOVA_MUSL_TARGET
     KESTOVA_MUSL_INCLUDE KESTOVA_MUSL_KERNEL_INCLUDE KESTOVA_LIBCXX_INCLUDE)

set(CMAKE_SYSTEM_NAME Linux)
string(REGEX MATCH "^[^-]+" CMAKE_SYSTEM_PROCESSOR "${KESTOVA_MUSL_TARGET}")

set(CMAKE_C_COMPILER ${KESTOVA_MUSL_CC})
find_program(CMAKE_CXX_COMPILER NAMES clang++-14 clang++ REQUIRED)
set(CMAKE_CXX_COMPILER_TARGET ${KESTOVA_MUSL_TARGET})

# clang's own headers (stddef.h, the intrinsics) after libc++'s and musl's.
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-resource-dir
                OUTPUT_VARIABLE kestova_clang_resources OUTPUT_STRIP_TRAILING_WHITESPACE)
set(kestova_cxx_flags "-nostdinc -nostdinc++ -D_LIBCPP_HAS_MUSL_LIBC"
    "-isystem ${KESTOVA_LIBCXX_INCLUDE}" "-isystem ${KESTOVA_MUSL_INCLUDE}"
    "-isystem ${kestova_clang_resources}/include")
foreach(dir IN LISTS KESTOVA_MUSL_KERNEL_INCLUDE)
  list(APPEND kestova_cxx_flags "-idirafter ${dir}")
endforeach()
list(JOIN kestova_cxx_flags " " kestova_cxx_flags)
set(CMAKE_CXX_FLAGS_INIT "${kestova_cxx_flags}")

# No C++ program can be linked for musl: the configure checks compile
# only, and whatever CMake would link with clang++ (a program linking
# libkestova.a, whose language is C++) is linked by musl's C driver, so
# that nothing here is ever linked against the host's glibc.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
set(CMAKE_CXX_LINK_EXECUTABLE
    "${KESTOVA_MUSL_CC} <LINK_FLAGS> <OBJECTS> -o <TARGET> <LINK_LIBRARIES>")
set(CMAKE_CXX_CREATE_SHARED_LIBRARY
    "${KESTOVA_MUSL_CC} -shared <LINK_FLAGS> <SONAME_FLAG><TARGET_SONAME> <OBJECTS> -o <TARGET> <LINK_LIBRARIES>")

# For the tests: the C library is musl, NEEDED as "libc.so".
set(KESTOVA_MUSL ON)
set(KESTOVA_LIBC_NEEDED libc.so)
