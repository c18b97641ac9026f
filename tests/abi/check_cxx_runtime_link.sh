#!/bin/sh
# SPDX-License-Identifier: MIT
# Copyright the kestova developers
# The library's own link command, as the build ran it, refuses an object
# that uses the C++ runtime: the link has no libstdc++, so operator new is
# an undefined symbol.  The same command without the object links, so the
# failure is the object's.
# usage: check_cxx_runtime_link.sh BUILD_DIR NINJA LIBRARY CXX PROBE_SOURCE
set -u
build=$1 ninja=$2 lib=$3 cxx=$4 probe=$5
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
rel=${lib#"$build"/}
cmd=$(cd "$build" && "$ninja" -t commands "$rel" | tail -n 1)
case $cmd in
  *" -o $rel "*) ;;
  *) echo "cannot find the link of $rel in: $cmd"; exit 1 ;;
esac
"$cxx" -fPIC -fno-exceptions -c "$probe" -o "$tmp/probe.o" || exit 1

# link OUTPUT EXTRA_OBJECT...: the library's link command, writing OUTPUT.
link() {
  out=$1
  shift
  (cd "$build" && eval "$(printf '%s\n' "$cmd" | sed "s| -o $rel | -o $out $* |")")
}
link "$tmp/control.so" > "$tmp/control.log" 2>&1 ||
  { cat "$tmp/control.log"; echo "the library's link command fails as it is"; exit 1; }
# The probe's function is named as a root: the link collects the sections
# no export reaches, which would drop it unlinked.
if link "$tmp/probe.so" "$tmp/probe.o" -Wl,--undefined=kestova_cxx_runtime_probe \
     > "$tmp/probe.log" 2>&1; then
  echo "an object using operator new links into the library:"
  readelf -d "$tmp/probe.so" | grep NEEDED
  exit 1
fi
if ! grep -q "operator new" "$tmp/probe.log"; then
  cat "$tmp/probe.log"
  echo "the link failed, but not on operator new"
  exit 1
fi
grep "operator new" "$tmp/probe.log" | head -n 1
echo "the library's link refuses the C++ runtime"
