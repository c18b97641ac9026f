#!/bin/sh
# SPDX-License-Identifier: MIT
# Copyright the kestova developers
# Installs the build into a throw-away prefix, checks that kestova(1) and
# kestova(3) are there and render with man and groff without a warning,
# and that the installed command does the main job on its own.  A cross
# build also gives the command that runs its programs (the emulator with its
# arguments).
# Without man or groff the pages are not rendered and, the rest checked,
# the test skips (exit status 77), or fails under CI=true.
# usage: check_man.sh BUILD_DIR CMAKE MANDIR BINDIR [EMULATOR...]
set -eu
. "$(dirname "$0")/../support/missing_tool.sh"
missing=
for tool in man groff; do
  command -v "$tool" > /dev/null 2>&1 || missing="$missing $tool"
done
build=$1 cmake=$2 mandir=$3 bindir=$4
shift 4
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
prefix=$tmp/prefix
"$cmake" --install "$build" --prefix "$prefix" > "$tmp/install.log"

for page in man1/kestova.1 man3/kestova.3; do
  file=$prefix/$mandir/$page
  [ -f "$file" ] || { echo "not installed: $mandir/$page"; exit 1; }
  [ -z "$missing" ] || continue
  MANWIDTH=80 man --warnings -l "$file" > "$tmp/out" 2> "$tmp/err"
  if [ -s "$tmp/err" ]; then echo "man warns on $page:"; cat "$tmp/err"; exit 1; fi
  [ -s "$tmp/out" ] || { echo "man rendered nothing for $page"; exit 1; }
  groff -ww -man -Tutf8 -z "$file" 2> "$tmp/err"
  if [ -s "$tmp/err" ]; then echo "groff warns on $page:"; cat "$tmp/err"; exit 1; fi
done

completion=$prefix/share/bash-completion/completions/kestova
[ -f "$completion" ] || { echo "not installed: share/bash-completion/completions/kestova"; exit 1; }

# The installed command does the main job as the built one does, on its
# own: it is linked from the library's objects and needs no libkestova.
words="route 10.1.0.0/16 proto zebra table 100 scope link"
# shellcheck disable=SC2086
"$@" "$build/tools/kestova/kestova" $words > "$tmp/expected"
# shellcheck disable=SC2086
"$@" "$prefix/$bindir/kestova" $words > "$tmp/installed"
cmp "$tmp/expected" "$tmp/installed"
if [ $# -eq 0 ] && ldd "$prefix/$bindir/kestova" | grep -q libkestova; then
  echo "installed kestova needs a libkestova"; exit 1
fi
if [ -n "$missing" ]; then
  echo "installed command checked; the pages are not rendered"
  skip_or_fail man_pages_install_and_render "${missing# }" "man-db groff"
fi
echo "man pages and installed command checked"
