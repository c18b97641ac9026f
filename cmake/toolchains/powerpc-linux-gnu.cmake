# 32-bit big-endian PowerPC Linux (long is 32 bits, host order is network
# order) with Debian's cross toolchain: gcc-powerpc-linux-gnu,
# g++-powerpc-linux-gnu and their binutils.  Target programs run under
# user-mode emulation, so the same ctest runs here as on the host.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR powerpc)

set(KESTOVA_CROSS_TRIPLE powerpc-linux-gnu)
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

# Every target program (tests, test discovery) runs through this.
find_program(KESTOVA_QEMU qemu-ppc REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${KESTOVA_QEMU} -L ${KESTOVA_CROSS_SYSROOT})
