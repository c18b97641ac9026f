#!/bin/sh
# SPDX-License-Identifier: MIT
# Copyright the kestova developers
# scripts/gen-symbols keeps the released version nodes as they are: a name
# added to KESTOVA_0 or removed from it fails with the reason, a new node
# fails until it has its release, and with its release it gets its names
# at that version in the symbols file.
# usage: check_released_nodes.sh SOURCE_DIR
set -u
src=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
map=$src/src/libkestova.map
cp "$src/debian/libkestova0.symbols" "$tmp/symbols"
status=0

# expect_failure WHAT VERSION_SCRIPT MESSAGE: gen-symbols --check fails,
# saying MESSAGE.
expect_failure() {
  if "$src/scripts/gen-symbols" --check "$2" "$tmp/symbols" > "$tmp/out" 2>&1; then
    echo "FAIL: $1 passes"; status=1
  elif ! grep -qF -e "$3" "$tmp/out"; then
    echo "FAIL: $1 fails without saying \"$3\":"; cat "$tmp/out"; status=1
  else
    echo "ok: $1: $(grep -F -e "$3" "$tmp/out")"
  fi
}

"$src/scripts/gen-symbols" --check "$map" "$tmp/symbols" > "$tmp/out" 2>&1 ||
  { echo "FAIL: the committed files do not pass:"; cat "$tmp/out"; exit 1; }

sed 's/^\( *\)duparg;$/\1duparg;\1kestova_new_name;/' "$map" > "$tmp/added.map"
grep -q kestova_new_name "$tmp/added.map" || { echo "cannot add a name to $map"; exit 1; }
expect_failure "a name added to KESTOVA_0" "$tmp/added.map" \
  "kestova_new_name added to KESTOVA_0, which was released in 0.1.0"

sed '/^ *duparg2;$/d' "$map" > "$tmp/removed.map"
expect_failure "a name removed from KESTOVA_0" "$tmp/removed.map" \
  "duparg2 removed from KESTOVA_0, which was released in 0.1.0"

{ cat "$map"; printf 'KESTOVA_0.99 {\n  global:\n    kestova_new_name;\n} KESTOVA_0;\n'; } > "$tmp/node.map"
expect_failure "a new node without its release" "$tmp/node.map" \
  "version node KESTOVA_0.99 has no release"

# With its release in the table, the new node is written and checks.
sed 's/^KESTOVA_0 0.1.0 released$/&\nKESTOVA_0.99 0.99.0 next/' "$src/scripts/gen-symbols" > "$tmp/gen-symbols"
if sh "$tmp/gen-symbols" "$tmp/node.map" "$tmp/symbols" > "$tmp/out" 2>&1 &&
   sh "$tmp/gen-symbols" --check "$tmp/node.map" "$tmp/symbols" >> "$tmp/out" 2>&1 &&
   grep -qx ' kestova_new_name@KESTOVA_0.99 0.99.0' "$tmp/symbols" &&
   grep -qx ' KESTOVA_0.99@KESTOVA_0.99 0.99.0' "$tmp/symbols" &&
   grep -qx ' duparg@KESTOVA_0 0.1.0' "$tmp/symbols"; then
  echo "ok: a new node with its release gets its names at 0.99.0"
else
  echo "FAIL: a new node with its release:"; cat "$tmp/out" "$tmp/symbols"; status=1
fi
exit $status
