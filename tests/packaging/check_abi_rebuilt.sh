#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Copyright the kestova developers
# The ABI check of a build without debug information (a release build) or
# with variables that AddressSanitizer pads: a scratch copy of the sources
# builds the library once more, with debug information and no flags of the
# build, as scripts/abi-refresh builds the records, with the build's
# compilers; that library passes scripts/abi-check, and the built library
# exports the very names and versions it does.
# usage: check_abi_rebuilt.sh [--require-record] SOURCE_DIR WORK_DIR JOBS LIBRARY READELF CMAKE_ARGUMENT...
set -euo pipefail
require=()
if [ "$1" = --require-record ]; then require=(--require-record); shift; fi
src=$1 work=$2 jobs=$3 lib=$4 readelf=$5
shift 5
. "$src/tests/support/missing_tool.sh"
command -v abidiff > /dev/null 2>&1 || skip_or_fail abi_compatible_with_baseline abidiff abigail-tools
unset CFLAGS CXXFLAGS CPPFLAGS LDFLAGS
rm -rf "$work"
mkdir -p "$work/src"
cp -R "$src/CMakeLists.txt" "$src/cmake" "$src/include" "$src/src" "$src/docs" "$src/examples" "$work/src/"
if ! { cmake -S "$work/src" -B "$work/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
         -DBUILD_TESTING=OFF -DKESTOVA_BUILD_EXAMPLES=OFF -DKESTOVA_BUILD_TOOLS=OFF "$@" &&
       cmake --build "$work/build" --target kestova -j "$jobs"; } > "$work/build.log" 2>&1; then
  tail -n 40 "$work/build.log"
  echo "FAIL: the library with debug information does not build"
  exit 1
fi
# exports LIBRARY: its defined global names with their versions.
exports() {
  "$readelf" --dyn-syms -W "$1" | awk '$5 == "GLOBAL" && $7 != "UND" { print $8 }' | LC_ALL=C sort
}
exports "$lib" > "$work/built"
exports "$work/build/src/libkestova.so.0" > "$work/rebuilt"
if ! diff -u "$work/built" "$work/rebuilt"; then
  echo "FAIL: $lib exports other names than the same sources built with debug information (+)"
  exit 1
fi
echo "$lib is not checked as built (no debug information, or instrumented): checking the same sources built plainly with debug information"
status=0
"$src/scripts/abi-check" ${require[@]+"${require[@]}"} "$work/build/src/libkestova.so.0" || status=$?
[ $status -ne 0 ] || rm -rf "$work"
exit $status
