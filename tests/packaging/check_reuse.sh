#!/bin/sh
# SPDX-License-Identifier: MIT
# Copyright the kestova developers
# Every file of the sources states its licence and copyright as REUSE
# asks (reuse lint): in its first lines, or for a file that
# cannot carry a comment in .reuse/dep5; the licence text is
# LICENSES/MIT.txt.  In a git work tree reuse reads what git tracks; in an
# unpacked tree (a tarball, a package build) a copy without the build
# trees is linted.
# usage: check_reuse.sh SOURCE_DIR
set -eu
src=$1
. "$src/tests/support/missing_tool.sh"
command -v reuse > /dev/null 2>&1 || skip_or_fail reuse_lint reuse
if git -C "$src" rev-parse --is-inside-work-tree > /dev/null 2>&1; then
  exec reuse --root "$src" lint
fi
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
(cd "$src" && tar --exclude=./build --exclude='./obj-*' --exclude=./debian/.debhelper \
   --exclude=./debian/tmp --exclude='./debian/libkestova*' --exclude=./debian/kestova-tools \
   --exclude=./debian/files --exclude='./debian/*.substvars' --exclude='./debian/*.log' \
   --exclude=./debian/debhelper-build-stamp --exclude=./.pc -cf - .) | tar -xf - -C "$tmp"
reuse --root "$tmp" lint
