#!/bin/sh
# SPDX-License-Identifier: MIT
# Copyright the kestova developers
# libkestova.a, taken as one object (its members call each other's
# internal functions): it needs nothing of the C++ runtime, so that a C
# program links it with the C compiler alone; and every name it defines
# for the linker is either one of the version script's or a C++ name in
# the library's namespace, so that none can clash with a client's.
# usage: check_static.sh ARCHIVE VERSION_SCRIPT LD NM
set -eu
archive=$1 map=$2 ld=$3 nm=$4
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

"$ld" -r --whole-archive "$archive" -o "$tmp/all.o"

"$(dirname "$0")/listed_names.sh" "$map" > "$tmp/listed"

status=0
# C++ runtime: any mangled name (operator new, std::, type information) or
# the ABI's support and unwinding functions.
"$nm" -u "$tmp/all.o" | awk '{print $NF}' |
  grep -E '^(_Z|__cxa_|__gxx_|_Unwind_|__dynamic_cast)' > "$tmp/runtime" || true
if [ -s "$tmp/runtime" ]; then
  echo "the archive needs the C++ runtime:"
  cat "$tmp/runtime"
  status=1
fi

# Defined names the linker sees.  Weak definitions of C++ templates and
# inline functions (std:: ones at low optimisation) merge with a client's
# same definitions and cannot clash; weak names with C linkage can.
"$nm" -g --defined-only "$tmp/all.o" | awk '{print $2, $3}' > "$tmp/defined"
[ -s "$tmp/defined" ] || { echo "the archive defines nothing"; exit 1; }
while read -r type name; do
  case $name in
    _ZN7kestova*|_ZNK7kestova*) continue ;;  # const members too
    _Z*) case $type in [WVu]) continue ;; esac ;;
    # 32-bit x86 position-independent code: the compiler's helpers that
    # load the program counter, hidden and merged across objects.
    __x86.get_pc_thunk.*) continue ;;
  esac
  grep -qx "$name" "$tmp/listed" && continue
  echo "defined outside the library's namespace and the version script: $type $name"
  status=1
done < "$tmp/defined"
exit $status
