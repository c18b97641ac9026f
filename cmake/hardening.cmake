# SPDX-License-Identifier: MIT
# Copyright the kestova developers
# Hardening of everything built here, in every build type and preset: the
# stack protector on functions with arrays or addresses taken, bounds
# checks of the C library's string and memory functions (_FORTIFY_SOURCE),
# stack clash protection, control-flow protection on x86 (CET: shadow
# stack and indirect branch tracking), position-independent executables,
# relocations read-only after start-up with every symbol bound at load
# (-z relro -z now) and a non-executable stack.  A flag that the compiler
# or linker does not know for its target (-fcf-protection outside x86) is
# left out; the checks run once per build directory.
# KESTOVA_HARDENING=OFF builds without any of it, to measure its cost.
option(KESTOVA_HARDENING "Build with the hardening flags" ON)
if(NOT KESTOVA_HARDENING)
  return()
endif()
include(CheckCompilerFlag)
include(CheckLinkerFlag)
include(CheckCSourceCompiles)
include(CheckPIESupported)

# _FORTIFY_SOURCE: 3 (object sizes known only at run time too) where the
# compiler has __builtin_dynamic_object_size, else 2; OFF under the
# sanitizers, which replace the same functions and check more.  It needs
# optimisation, so a Debug build (-O0) goes without.
set(KESTOVA_FORTIFY_SOURCE 3 CACHE STRING
    "Level of _FORTIFY_SOURCE in optimised builds: 3 (2 where the compiler lacks 3), 2, or OFF")

# kestova_hardening_compile_flag(FLAG): FLAG for C and C++ where both take it.
function(kestova_hardening_compile_flag flag)
  string(MAKE_C_IDENTIFIER "KESTOVA_HAVE${flag}" var)
  check_compiler_flag(C "${flag}" ${var}_C)
  check_compiler_flag(CXX "${flag}" ${var}_CXX)
  if(${var}_C AND ${var}_CXX)
    add_compile_options(${flag})
  endif()
endfunction()

# kestova_hardening_link_flag(FLAG): FLAG for every link where the linker
# takes it.  A toolchain whose checks build static archives (and so link
# nothing) gets it unchecked on Linux, where every linker knows these.
function(kestova_hardening_link_flag flag)
  string(MAKE_C_IDENTIFIER "KESTOVA_HAVE${flag}" var)
  if(CMAKE_TRY_COMPILE_TARGET_TYPE STREQUAL "STATIC_LIBRARY" AND CMAKE_SYSTEM_NAME STREQUAL "Linux")
    set(${var} ON CACHE INTERNAL "")
  endif()
  check_linker_flag(C "${flag}" ${var})
  if(${var})
    add_link_options(${flag})
  endif()
endfunction()

kestova_hardening_compile_flag(-fstack-protector-strong)
kestova_hardening_compile_flag(-fstack-clash-protection)
kestova_hardening_compile_flag(-fcf-protection=full)
kestova_hardening_link_flag(LINKER:-z,relro)
kestova_hardening_link_flag(LINKER:-z,now)
kestova_hardening_link_flag(LINKER:-z,noexecstack)

set(CMAKE_POSITION_INDEPENDENT_CODE ON)
check_pie_supported(LANGUAGES C CXX)

string(TOUPPER "${CMAKE_BUILD_TYPE}" _kestova_build_type)
if(KESTOVA_FORTIFY_SOURCE AND NOT _kestova_build_type MATCHES "^(DEBUG|)$")
  set(_kestova_fortify ${KESTOVA_FORTIFY_SOURCE})
  if(_kestova_fortify EQUAL 3)
    check_c_source_compiles([[
#if !defined __has_builtin
#error no __has_builtin
#elif !__has_builtin(__builtin_dynamic_object_size)
#error no __builtin_dynamic_object_size
#endif
int main(void) { return 0; }]] KESTOVA_HAVE_DYNAMIC_OBJECT_SIZE)
    if(NOT KESTOVA_HAVE_DYNAMIC_OBJECT_SIZE)
      set(_kestova_fortify 2)
    endif()
  endif()
  # -U first: a level from the caller's flags (dpkg-buildflags gives 2)
  # would otherwise be a redefinition.
  add_compile_options(-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=${_kestova_fortify})
  unset(_kestova_fortify)
endif()
unset(_kestova_build_type)
