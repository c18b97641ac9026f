#!/bin/bash
# SPDX-License-Identifier: MIT
# Copyright the kestova developers
# Loads the bash completion of kestova into this bash and checks the words
# it offers at typical points of a command line, and that its lists of
# subcommands and kinds are the command's own.
# usage: check_completion.sh COMPLETION_FILE KESTOVA [EMULATOR...]
set -u
completion=$1
shift
kestova=("$@")
# shellcheck source=/dev/null
source "$completion"
complete -p kestova > /dev/null || { echo "the file registers no completion for kestova"; exit 1; }
fail=0

# The words offered for the line "kestova ARGS...", the last one being
# completed.
offered() {
    COMP_WORDS=(kestova "$@")
    COMP_CWORD=$#
    _kestova
    echo "${COMPREPLY[*]}"
}

expect() {
    local expected=$1
    shift
    local got
    got=$(offered "$@")
    if [ "$got" != "$expected" ]; then
        echo "kestova $*|: offered \"$got\", expected \"$expected\""
        fail=1
    fi
}

# The lists the command itself names in its usage errors.
accepted() { "${kestova[@]}" "$@" 2>&1 >/dev/null | sed -n 's/.*; accepted: //p' | tr -d ,; }

expect "$(accepted)" ""
expect "$(accepted parse)" parse ""
expect "$(accepted name)" name ""
expect "parse" pa
expect "--json --help --version" -
expect "unsigned u64 u32 u16 u8" parse u
expect "s16 s8 scope" --json parse --base 16 s
expect "" parse u8 ""
expect "inet inet6" parse --family in
expect "inet inet6" route --family in
expect "" parse --base ""
expect "rttable rtprot" name rt
expect "--json --help --base --family --len --dir" parse --
expect "--json --help --dir --list" check --
expect "--json --help --family" match -
expect "table tos" route 10.0.0.0/8 t
expect "--dir" check --d
expect "rttable rtprot" name --dir "$PWD" rt
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir "$tmp/drafts" "$tmp/dump"
touch "$tmp/draft-file"
expect "$tmp/drafts" check --dir "$tmp/dr"
expect "$tmp/draft-file $tmp/drafts" batch "$tmp/dra"
[ $fail -eq 0 ] && echo "completion checked"
exit $fail
