#!/bin/sh
# SPDX-License-Identifier: MIT
# Copyright the kestova developers
# The installed libkestova.a holds only the library's objects: none of the
# loader interface (kestova::names::load_*, reset_*, for_each_* of
# src/names/loader.h; inline helpers of other names, which an unoptimised
# build emits, are no part of it),
# which the command, the tests and the fuzz targets link from a private
# archive of their own.
# usage: check_archive_library_only.sh ARCHIVE NM
set -eu
archive=$1 nm=$2
found=$("$nm" -C --defined-only "$archive" | sed 's/(.*//' |
  grep -E '(^| )kestova::names::(load|reset|for_each)_[A-Za-z0-9_]*$' || true)
if [ -n "$found" ]; then
  echo "$archive holds the loader interface:"
  echo "$found"
  exit 1
fi
