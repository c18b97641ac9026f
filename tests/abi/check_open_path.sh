#!/bin/sh
# SPDX-License-Identifier: MIT
# Copyright the kestova developers
# The shared library opens its files with open(2) itself: it calls the C
# library's open directly and holds no object of its own on the way (a
# function pointer, say, that a program could overwrite).
# usage: check_open_path.sh LIBRARY NM
set -eu
lib=$1 nm=$2
status=0
if ! "$nm" -D "$lib" | grep -Eq ' U open(64)?(@|$)'; then
  echo "$lib does not call the C library's open"
  status=1
fi
found=$("$nm" -C "$lib" | awk '$2 ~ /^[dDbBvVgGsS]$/' | grep -i 'open' || true)
if [ -n "$found" ]; then
  echo "$lib holds objects on its way to open:"
  echo "$found"
  status=1
fi
exit $status
