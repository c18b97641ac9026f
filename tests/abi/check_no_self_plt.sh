#!/bin/sh
# SPDX-License-Identifier: MIT
# Copyright the kestova developers
# Calls inside the library go straight to its own code, never through the
# dynamic symbol table: no PLT slot (JUMP_SLOT, JMP_SLOT) names a function
# of the version script.  The exported variables' GOT entries (GLOB_DAT)
# are expected: the library must see a client's copy-relocated cmdlineno
# and clock rates.  (Sanitizer builds add data references to functions,
# for their own tables; those are no calls.)
# usage: check_no_self_plt.sh LIBRARY VERSION_SCRIPT READELF
set -eu
lib=$1 map=$2 readelf=$3
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

"$(dirname "$0")/listed_names.sh" "$map" > "$tmp/listed"
# The exported functions: FUNC entries of the dynamic symbol table.
"$readelf" -W --dyn-syms "$lib" | awk '$4 == "FUNC" && $7 != "UND" {print $8}' |
  sed 's/@.*//' | sort -u > "$tmp/functions"
comm -12 "$tmp/listed" "$tmp/functions" > "$tmp/exported_functions"
[ -s "$tmp/exported_functions" ] || { echo "no exported function found in $lib"; exit 1; }

# PLT slots by type and symbol name (version suffix removed).
"$readelf" -W -r "$lib" | awk '$3 ~ /^R_.*_JU?MP_SLOT$/ && NF >= 5 {print $3, $5}' |
  sed 's/@.*//' > "$tmp/relocs"
[ -s "$tmp/relocs" ] || { echo "no PLT relocation read from $lib"; exit 1; }

status=0
while read -r type name; do
  if grep -qx "$name" "$tmp/exported_functions"; then
    echo "$type against the library's own function $name"
    status=1
  fi
done < "$tmp/relocs"
exit $status
