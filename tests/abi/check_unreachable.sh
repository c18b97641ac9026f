#!/bin/sh
# SPDX-License-Identifier: MIT
# Copyright the kestova developers
# The shared library holds only what its exported functions reach.
#
# In every build (on x86_64, where the disassembly names the target of
# each call, jump and address load): every function of the library is
# reached from the exports, the constructors and destructors or a function
# pointer in its data, through calls, jumps and addresses taken.  A
# function that nothing reaches was linked for nothing (every function has
# a section of its own, which the link drops when nothing refers to it).
#
# In optimised builds, on every architecture: none of the diagnostic
# readers that no checked reader calls (those of the integers, the hex
# strings and ll_addr_a2n's in-place reading), the loader interface or the table listings that only the
# command, the tests and the fuzz targets call is in the library (they are
# in the static archive).  The exports call the readers' shared code with
# a null diagnostic record, and the compiler folds the calls of the noted
# readers away; without optimisation those calls stay, and the readers
# with them, reached, so this part holds for optimised builds only.
# usage: check_unreachable.sh LIBRARY NM OBJDUMP READELF OPTIMISED(0|1)
set -eu
lib=$1 nm=$2 objdump=$3 readelf=$4 optimised=$5
status=0
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

if "$readelf" -h "$lib" | grep -q 'Machine:.*X86-64'; then
  # Roots: the exported functions, DT_INIT and DT_FINI, and every address
  # that a relative relocation writes into the data (constructor tables,
  # function pointers).
  "$readelf" --dyn-syms -W "$lib" | awk '$4 == "FUNC" && $7 != "UND" { sub(/@.*/, "", $8); print $8 }' > "$tmp/roots"
  printf '_init\n_fini\n' >> "$tmp/roots"
  "$readelf" -sW "$lib" | awk '$4 == "FUNC" && $7 != "UND" && $3 != 0 { v = $2; sub(/^0+/, "", v); sub(/@.*/, "", $8); print $8, v }' |
    sort -u > "$tmp/functions"
  "$readelf" -rW "$lib" | awk '$3 ~ /RELATIVE/ { v = tolower($4); sub(/^0+/, "", v); print v }' | sort -u > "$tmp/addresses"
  awk 'NR == FNR { at[$1] = 1; next } ($2 in at) { print $1 }' "$tmp/addresses" "$tmp/functions" >> "$tmp/roots"
  # Edges: FUNCTION TARGET for each "<TARGET>" or "<TARGET+0x..>" in the
  # instructions of FUNCTION.
  "$objdump" -d --no-show-raw-insn "$lib" | awk '
    /^[0-9a-f]+ <[^>]+>:$/ { f = $2; gsub(/[<>:]/, "", f); next }
    f != "" && /<[^>]+>/ {
      t = $0; sub(/^[^<]*</, "", t); sub(/>.*$/, "", t); sub(/\+0x[0-9a-f]+$/, "", t)
      if (t != f && t !~ /@/) print f, t
    }' | sort -u > "$tmp/edges"
  # A function is reached when any of its names is (aliases share an
  # address, and the disassembly shows one of them).
  awk '
    FILENAME == ARGV[1] { if (!($1 in reached)) { reached[$1] = 1; queue[n++] = $1 }; next }
    FILENAME == ARGV[2] { out[$1] = out[$1] " " $2; next }
    FILENAME == ARGV[3] { name[FNR] = $1; addr[FNR] = $2; count = FNR; next }
    END {
      for (i = 0; i < n; i++) {
        k = split(out[queue[i]], targets, " ")
        for (j = 1; j <= k; j++) if (!(targets[j] in reached)) { reached[targets[j]] = 1; queue[n++] = targets[j] }
      }
      for (i = 1; i <= count; i++) if (name[i] in reached) live[addr[i]] = 1
      for (i = 1; i <= count; i++) if (!(addr[i] in live)) print name[i]
    }' "$tmp/roots" "$tmp/edges" "$tmp/functions" > "$tmp/unreached"
  if [ -s "$tmp/unreached" ]; then
    echo "$lib holds functions that nothing reaches from its exports:"
    cat "$tmp/unreached"
    status=1
  else
    echo "every one of the $(wc -l < "$tmp/functions") functions of $lib is reached from its exports"
  fi
fi

if [ "$optimised" = 1 ]; then
  found=$("$nm" -C "$lib" | awk '{ $1 = ""; $2 = ""; print }' |
    grep -E 'noted_(signed|unsigned|u64|lladdr|hexstring)|scan_(s32|u64)_noted|load_table|reset_table|reset_all_tables|for_each_name|load_routing_tables|load_indexed_table|load_name_table' || true)
  if [ -n "$found" ]; then
    echo "$lib defines functions no export reaches in an optimised build:"
    echo "$found"
    status=1
  fi
fi
exit $status
