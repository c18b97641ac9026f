#!/bin/sh
# SPDX-License-Identifier: MIT
# Copyright the kestova developers
# The names a version script exports: the lines between "global:" and
# "local:" or the end of the node, comments removed, one name a line,
# sorted.
# usage: listed_names.sh VERSION_SCRIPT
set -eu
sed -e 's,/\*.*\*/,,g' "$1" |
  awk '/global:/{on=1; next} /local:/ || /^[ \t]*}/{on=0} on' |
  tr -d ' \t;' | grep -v '^$' | sort
