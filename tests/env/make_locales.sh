#!/bin/sh
# SPDX-License-Identifier: MIT
# Copyright the kestova developers
# Compiles the locales of the locale tests into DIR, for LOCPATH=DIR:
# de_DE.UTF-8 (decimal comma) and tr_TR.ISO-8859-9 (dotless i), from the
# sources of Debian's locales package.  Extra arguments go to localedef
# (--big-endian for a big-endian target under emulation, whose C library
# cannot read this machine's own locale files).  When they cannot be made,
# DIR/unavailable says why and the tests skip with that message.
# usage: make_locales.sh DIR [LOCALEDEF_OPTION...]
set -u
dir=$1
shift
rm -rf "$dir"
mkdir -p "$dir"
if ! command -v localedef > /dev/null 2>&1; then
  echo "localedef not found: install Debian's locales package (scripts/install-deps)" > "$dir/unavailable"
  exit 0
fi
for locale in de_DE.UTF-8 tr_TR.ISO-8859-9; do
  # localedef's status is 1 for mere warnings: the files tell.
  localedef "$@" -i "${locale%%.*}" -f "${locale#*.}" "$dir/$locale" > "$dir/$locale.log" 2>&1
  if [ ! -f "$dir/$locale/LC_CTYPE" ] || [ ! -f "$dir/$locale/LC_NUMERIC" ]; then
    { echo "localedef cannot make $locale:"; cat "$dir/$locale.log"; } > "$dir/unavailable"
    exit 0
  fi
done
