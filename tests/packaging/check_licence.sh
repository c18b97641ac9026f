#!/bin/sh
# SPDX-License-Identifier: MIT
# Copyright the kestova developers
# Every source, header, script, CMake file, man page and test carries the
# licence line near its top.  Data files (expected outputs, fuzz seeds, ABI
# records, generated package lists) carry none, nor do the one-line man
# pages that only point to their family's page (".so man3/PAGE").
# usage: check_licence.sh SOURCE_DIR
set -eu
cd "$1"
test -f LICENSE || { echo "LICENSE is missing"; exit 1; }
if git rev-parse --is-inside-work-tree > /dev/null 2>&1; then
  list() { git ls-files; }
else
  # An unpacked source tree (a package build): everything but build trees.
  list() {
    find . \( -name build -o -name 'obj-*' -o -name .git -o -path ./debian/tmp \
              -o -path './debian/libkestova*' -o -path ./debian/kestova-tools \) -prune \
           -o -type f -print | sed 's|^\./||'
  }
fi
# The tag in two pieces, so that no licence scanner reads this line as one.
tag='SPDX-''License-Identifier: MIT'
missing=$(list | grep -E '\.(cpp|h|c|map|py|sh|bash|cmake|dict|supp|[0-9])$|\.[0-9]\.in$|\.cmake\.in$|\.pc\.in$|(^|/)CMakeLists\.txt$|^scripts/|^\.ci/|^cmake/toolchains/|^debian/rules$' |
  grep -v -E '(^|/)corpus/' |
  while IFS= read -r f; do
    case $(head -c 4 "$f") in .so\ ) [ "$(wc -l < "$f")" -le 1 ] && continue ;; esac
    head -n 3 "$f" | grep -q -e "$tag" || printf '%s\n' "$f"
  done)
if [ -n "$missing" ]; then
  echo "no '$tag' line in the first three lines of:"
  printf '%s\n' "$missing"
  exit 1
fi
