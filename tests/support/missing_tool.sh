#!/bin/sh
# SPDX-License-Identifier: MIT
# Copyright the kestova developers
# Stands in for a test whose tool configure did not find, so that the test
# is registered all the same: says what is missing and skips (status 77,
# the tests' SKIP_RETURN_CODE), or fails when the environment has CI=true.
# Test scripts that look for their tools at run time end the same way
# through skip_or_fail below, sourced.
# usage: missing_tool.sh TEST TOOL [PACKAGE]
skip_or_fail() {
  echo "$1: not found: $2 (Debian: ${3:-$2}; scripts/install-deps installs it)"
  if [ "${CI:-}" = true ]; then
    echo "CI=true: every test must run"
    exit 1
  fi
  exit 77
}
if [ "${0##*/}" = missing_tool.sh ]; then
  skip_or_fail "$@"
fi
