#!/bin/sh
# SPDX-License-Identifier: MIT
# Copyright the kestova developers
# The library's dynamic symbol table holds exactly the names of the version
# script, all under its version node, and it needs nothing but the C
# library at run time.
# usage: check_exports.sh LIBRARY VERSION_SCRIPT NM READELF [LIBC]
#   LIBC is the C library's NEEDED name (glob pattern; default libc.so.*,
#   glibc's; musl's is libc.so).
set -eu
lib=$1 map=$2 nm=$3 readelf=$4 libc=${5-libc.so.*}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

"$(dirname "$0")/listed_names.sh" "$map" > "$tmp/listed"

"$nm" -D --defined-only "$lib" | awk '{print $NF}' |
  grep -v '^KESTOVA_' | sed 's/@.*//' | sort > "$tmp/exported"

status=0
if ! diff -u "$tmp/listed" "$tmp/exported"; then
  echo "exported symbols differ from the version script (- listed, + exported)"
  status=1
fi

# Every exported symbol carries a version of the script.
if "$nm" -D --defined-only --with-symbol-versions "$lib" 2>/dev/null |
     awk '{print $NF}' | grep -v '^KESTOVA_' | grep -v '@@*KESTOVA_'; then
  echo "symbols above carry no KESTOVA_ version"
  status=1
fi

needed=$("$readelf" -d "$lib" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
for n in $needed; do
  # shellcheck disable=SC2254
  case $n in
    $libc) ;;
    *) echo "unexpected NEEDED entry: $n"; status=1 ;;
  esac
done
[ -n "$needed" ] || { echo "no NEEDED entry at all"; status=1; }

soname=$("$readelf" -d "$lib" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
[ "$soname" = libkestova.so.0 ] || { echo "SONAME is '$soname'"; status=1; }
exit $status
