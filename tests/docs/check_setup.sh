#!/bin/sh
# SPDX-License-Identifier: MIT
# Copyright the kestova developers
# What the README promises a newcomer: the first set-up command builds the
# library and the kestova command also where GoogleTest is missing (configure
# then says the tests were not configured), and the kestova command installed
# into a prefix of one's own runs from there with no LD_LIBRARY_PATH (it holds
# the library's objects), and a program linked with a run path as the README
# shows runs against the installed library.  GoogleTest is made missing with
# CMAKE_DISABLE_FIND_PACKAGE_GTest.  Without pkg-config the program of
# one's own is not linked and, the rest checked, the test skips (exit status
# 77), or fails under CI=true.
# usage: check_setup.sh SOURCE_DIR CMAKE C_COMPILER CXX_COMPILER
set -eu
. "$(dirname "$0")/../support/missing_tool.sh"
src=$1 cmake=$2 cc=$3 cxx=$4
# A plain build, as on a newcomer's machine, also when the suite runs with
# sanitizer flags in the environment.
unset CFLAGS CXXFLAGS LDFLAGS
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
build=$tmp/build prefix=$tmp/prefix

"$cmake" -S "$src" -B "$build" -G Ninja -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTOVA_WERROR=ON -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
  > "$tmp/configure.log" 2>&1 ||
  { cat "$tmp/configure.log"; echo "configure failed without GoogleTest"; exit 1; }
tr '\n' ' ' < "$tmp/configure.log" | grep -q 'tests were not configured' ||
  { cat "$tmp/configure.log"; echo "configure did not say that the tests were not configured"; exit 1; }
"$cmake" --build "$build" --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-2}" > "$tmp/build.log" 2>&1 ||
  { tail -n 40 "$tmp/build.log"; echo "the build failed without GoogleTest"; exit 1; }
(cd "$build" && ctest > "$tmp/ctest.log" 2>&1) ||
  { cat "$tmp/ctest.log"; echo "ctest failed in a build without tests"; exit 1; }

words="route 10.1.0.0/16 proto zebra table 100 scope link"
# shellcheck disable=SC2086
"$build/tools/kestova/kestova" $words > "$tmp/built.out"
grep -q 'zebra' "$tmp/built.out" || { cat "$tmp/built.out"; echo "kestova did not show the route"; exit 1; }

"$cmake" --install "$build" --prefix "$prefix" > "$tmp/install.log"
# shellcheck disable=SC2086
env -u LD_LIBRARY_PATH "$prefix/bin/kestova" $words > "$tmp/installed.out" ||
  { echo "the installed kestova does not run without LD_LIBRARY_PATH"; exit 1; }
cmp "$tmp/built.out" "$tmp/installed.out"

# A program of one's own, linked with a run path as the README shows, runs
# against the installed library with no LD_LIBRARY_PATH.
if ! command -v pkg-config > /dev/null 2>&1; then
  echo "set-up without GoogleTest and the installed command checked; no program linked"
  skip_or_fail readme_setup_without_gtest_and_installed_command pkg-config pkgconf
fi
export PKG_CONFIG_PATH="$(dirname "$(find "$prefix" -name kestova.pc | head -n 1)")"
# shellcheck disable=SC2046
"$cc" -o "$tmp/tool" "$src/examples/integers.c" $(pkg-config --cflags --libs kestova) \
  -Wl,-rpath,"$(pkg-config --variable=libdir kestova)"
env -u LD_LIBRARY_PATH "$tmp/tool" > "$tmp/tool.out"
cmp "$src/examples/integers.out" "$tmp/tool.out"
env -u LD_LIBRARY_PATH ldd "$tmp/tool" | grep -q "=> $prefix/.*libkestova.so.0 " ||
  { ldd "$tmp/tool"; echo "the program did not load the installed library"; exit 1; }
echo "set-up without GoogleTest and the installed command checked"
