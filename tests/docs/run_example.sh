#!/bin/sh
# SPDX-License-Identifier: MIT
# Copyright the kestova developers
# Runs an example program of the manual pages and compares what it prints
# with the output its page shows.  A cross build gives the command that
# runs its programs (the emulator with its arguments).
# usage: run_example.sh EXPECTED INPUT PROGRAM [EMULATOR...]
#   INPUT is the program's standard input (/dev/null when it reads none).
set -eu
expected=$1 input=$2 program=$3
shift 3
out=$(mktemp)
trap 'rm -f "$out"' EXIT
status=0
"$@" "$program" < "$input" > "$out" || status=$?
[ "$status" -eq 0 ] || { echo "$program exited with status $status"; exit 1; }
diff -u "$expected" "$out"
