#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Copyright the kestova developers
# scripts/abi-check stops the changes that break programs built against
# the released header, each with a message that names it, and lets a
# function added in a new version node through.  Each change is made in a
# scratch copy of the sources, whose library alone is built (the copies
# in parallel) with the build's compilers, as scripts/abi-refresh builds
# the records, and checked against the committed record.  A library whose
# architecture has no record is skipped, or fails with --require-record.
# usage: check_abi_gate.sh [--require-record] SOURCE_DIR WORK_DIR JOBS CMAKE_ARGUMENT...
set -euo pipefail
require=()
if [ "$1" = --require-record ]; then require=(--require-record); shift; fi
src=$1 work=$2 jobs=$3
shift 3
. "$src/tests/support/missing_tool.sh"
command -v abidiff > /dev/null 2>&1 || skip_or_fail abi_gate abidiff abigail-tools
unset CFLAGS CXXFLAGS CPPFLAGS LDFLAGS
rm -rf "$work"
mkdir -p "$work"

# change NAME FILE SED_SCRIPT: in copy NAME, FILE changed by SED_SCRIPT,
# which must change it.
change() {
  local file=$work/$1/$2
  cp "$file" "$file.orig"
  sed -i -e "$3" "$file"
  if cmp -s "$file" "$file.orig"; then
    echo "FAIL: $1: '$3' changes nothing in $2"
    exit 1
  fi
}

variants=(out_size u16_pointer split_data flags_sign added)
for v in "${variants[@]}"; do
  mkdir "$work/$v"
  cp -R "$src/CMakeLists.txt" "$src/cmake" "$src/include" "$src/src" "$src/docs" "$src/examples" "$work/$v/"
done
h=include/kestova.h
change out_size $h 's/\(hexstring_n2a(.*, char \*out, \)int out_size)/\1long out_size)/'
change out_size src/args/hexstring.cpp 's/\(hexstring_n2a(.*, char \*out, \)int out_size)/\1long out_size)/'
change u16_pointer $h 's/int get_u16(uint16_t \*out,/int get_u16(uint32_t *out,/'
change u16_pointer src/args/integer.cpp 's/int get_u16(uint16_t \*out,/int get_u16(uint32_t *out,/'
change split_data $h 's/^\( *\)uint32_t data\[8\];$/\1uint32_t data[4];\n\1uint32_t data_high[4];/'
change flags_sign $h 's/^\( *\)uint32_t flags;$/\1int32_t  flags;/'
change added $h 's/^KESTOVA_API char \*hexstring_n2a(/KESTOVA_API int kestova_scratch_added(int value) KESTOVA_NOEXCEPT;\n&/'
echo 'int kestova_scratch_added(int value) noexcept { return value + 1; }' >> "$work/added/src/args/hexstring.cpp"
printf 'KESTOVA_SCRATCH {\n  global:\n    kestova_scratch_added;\n} KESTOVA_0;\n' >> "$work/added/src/libkestova.map"

build() {
  cmake -S "$work/$1" -B "$work/$1/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DBUILD_TESTING=OFF -DKESTOVA_BUILD_EXAMPLES=OFF -DKESTOVA_BUILD_TOOLS=OFF "${cmake_args[@]}" \
    > "$work/$1.log" 2>&1 &&
  cmake --build "$work/$1/build" --target kestova -j "$jobs" >> "$work/$1.log" 2>&1
}
cmake_args=("$@")
pids=()
for v in "${variants[@]}"; do
  build "$v" &
  pids+=($!)
done
for i in "${!pids[@]}"; do
  wait "${pids[$i]}" || { tail -n 40 "$work/${variants[$i]}.log"; echo "FAIL: ${variants[$i]}: the library does not build"; exit 1; }
done

status=0
# gate LABEL NAME EXPECTED_STATUS TEXT...: abi-check on copy NAME exits
# with EXPECTED_STATUS and its own lines ("abi-check: ...") hold every TEXT.
gate() {
  local label=$1 v=$2 want=$3 got=0 text
  shift 3
  "$src/scripts/abi-check" --require-record "$work/$v/build/src/libkestova.so.0" > "$work/$v.gate" 2>&1 || got=$?
  if [ "$got" -ne "$want" ]; then
    cat "$work/$v.gate"
    echo "FAIL: $label: abi-check exits $got, not $want"
    status=1
    return
  fi
  for text in "$@"; do
    if ! grep '^abi-check: ' "$work/$v.gate" | grep -F -e "$text" > /dev/null; then
      cat "$work/$v.gate"
      echo "FAIL: $label: abi-check does not say \"$text\""
      status=1
      return
    fi
  done
  echo "ok: $label:"
  grep '^abi-check: ' "$work/$v.gate" | sed 's/^/    /'
}
# A build without the record of its architecture: the gate cannot be
# tested here (abi-check says so), unless the build requires its record.
"$src/scripts/abi-check" ${require[@]+"${require[@]}"} "$work/added/build/src/libkestova.so.0" > "$work/probe" 2>&1 || probe=$?
if [ "${probe:-0}" -eq 77 ]; then
  cat "$work/probe"
  exit 77
fi

gate "hexstring_n2a's out_size int to long" out_size 1 \
  "changed 'function char* hexstring_n2a(const uint8_t*, int, char*, int)'" "parameter 4 of type 'int' changed"
gate "get_u16's uint16_t * to uint32_t *" u16_pointer 1 \
  "changed 'function int get_u16(uint16_t*, const char*, int)'" "'uint16_t*' to: 'uint32_t*'"
gate "net_prefix.data[8] split in two" split_data 1 "changed 'struct net_prefix'" "'uint32_t data_high[4]'" \
  "type name changed from 'uint32_t[8]' to 'uint32_t[4]'"
gate "net_prefix.flags uint32_t to int32_t" flags_sign 1 "changed 'struct net_prefix'" "'net_prefix::flags'" \
  "typedef name changed from uint32_t to int32_t"
gate "a function added in a new node" added 0 "kestova_scratch_added@KESTOVA_SCRATCH"

# The same function in the released node instead, then a released name
# taken out: only the library is linked again.
change added src/libkestova.map '/^KESTOVA_SCRATCH {$/,$d; s/^\( *\)duparg;$/&\n\1kestova_scratch_added;/'
cmake --build "$work/added/build" --target kestova >> "$work/added.log" 2>&1
gate "a function added to the released node" added 1 "kestova_scratch_added added to KESTOVA_0, a released version node"
cp "$work/added/src/libkestova.map.orig" "$work/added/src/libkestova.map"
change added src/libkestova.map '/^KESTOVA_SCRATCH {$/,$d; /^ *duparg2;$/d'
cmake --build "$work/added/build" --target kestova >> "$work/added.log" 2>&1
gate "a released function removed" added 1 "removed 'function void duparg2(const char*, const char*)'"

# A library of an architecture that abi/ has no record of (here: a copy
# of the scripts whose abi/ is empty): said and skipped, so that a
# distribution's build elsewhere goes on; with --require-record, failed.
mkdir -p "$work/other/scripts" "$work/other/abi"
cp "$src/scripts/abi-check" "$src/scripts/gen-symbols" "$work/other/scripts/"
for required in "" --require-record; do
  got=0
  "$work/other/scripts/abi-check" $required "$work/out_size/build/src/libkestova.so.0" > "$work/other.out" 2>&1 || got=$?
  want=77 text="abi-check: no ABI record in abi/ for"
  [ -z "$required" ] || want=1 text="abi-check: FAILED: this build's architecture must have its record"
  if [ $got -ne $want ] || ! grep -F -e "$text" "$work/other.out" > /dev/null; then
    cat "$work/other.out"
    echo "FAIL: no record${required:+ ($required)}: abi-check exits $got, not $want with \"$text\""
    status=1
  else
    echo "ok: no record${required:+ ($required)}: exits $got:"
    sed 's/^/    /' "$work/other.out"
  fi
done

[ $status -ne 0 ] || rm -rf "$work"
exit $status
