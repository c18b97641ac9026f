#!/bin/sh
# SPDX-License-Identifier: MIT
# Copyright the kestova developers
# The 32-bit x86 library runs on a processor without SSE: its code names
# no SSE register (%xmm), so the x87 unit does its floating point.
# usage: check_no_sse.sh LIBRARY OBJDUMP
set -eu
lib=$1 objdump=$2
code=$("$objdump" -d "$lib")
case $code in
  *"<get_jiffies"*) ;;
  *) echo "$objdump -d $lib shows no get_jiffies: not the disassembly of the library"; exit 1 ;;
esac
found=$(printf '%s\n' "$code" | grep '%xmm' || true)
if [ -n "$found" ]; then
  echo "$lib uses SSE registers in $(printf '%s\n' "$found" | wc -l) instructions:"
  printf '%s\n' "$found" | head -20
  exit 1
fi
