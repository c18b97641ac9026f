#!/bin/sh
# SPDX-License-Identifier: MIT
# Copyright the kestova developers
# The shared library holds only what its exported functions reach: none of
# the diagnostic readers that no checked reader calls (those of the
# integers, the hex strings and ll_addr_a2n's in-place reading), the loader
# interface or the table listings that only the command, the tests and
# the fuzz targets call (they are in the static archive).
# usage: check_unreachable.sh LIBRARY NM
set -eu
lib=$1 nm=$2
found=$("$nm" -C "$lib" | awk '{ $1 = ""; $2 = ""; print }' |
  grep -E 'noted_(signed|unsigned|u64|lladdr|hexstring)|scan_(s32|u64)_noted|load_table|reset_table|reset_all_tables|for_each_name|load_routing_tables|load_indexed_table|load_name_table' || true)
if [ -n "$found" ]; then
  echo "$lib defines functions no export reaches:"
  echo "$found"
  exit 1
fi
