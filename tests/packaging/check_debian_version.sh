#!/bin/sh
# SPDX-License-Identifier: MIT
# Copyright the kestova developers
# The newest debian/changelog entry packages the project's version.
# usage: check_debian_version.sh CHANGELOG PROJECT_VERSION
set -eu
entry=$(sed -n '1s/^kestova (\([^)]*\)).*/\1/p' "$1")
upstream=${entry%-*}
[ "$upstream" = "$2" ] || {
  echo "debian/changelog packages '$entry', the project is $2: add an entry (dch -v $2)"
  exit 1
}
