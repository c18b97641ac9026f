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
# As an interactive bash has it: the bash-completion library, then the file.
# shellcheck source=/dev/null
[ -r /usr/share/bash-completion/bash_completion ] && source /usr/share/bash-completion/bash_completion
# shellcheck source=/dev/null
source "$completion"
# The completion runs the command by the name on the line.
kestova() { "${kestova[@]}" "$@"; }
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
expect "--json --json-lines --help --version" -
expect "unsigned u64 u32 u16 u8" parse u
expect "s16 s8 scope" --json parse --base 16 s
expect "" parse u8 ""
expect "inet inet6" parse --family in
expect "inet inet6" route --family in
expect "ipv4 ipv6" match --family ip
expect "" parse --base ""
expect "rttable rtprot" name rt
expect "--json --json-lines --help --base --family --len --dir --line-buffered" parse --
expect "--json --json-lines --help --dir --vendor-dir --list" check --
expect "--json --json-lines --help --family -f --file -v --invert-match -c --count -q --quiet --line-buffered" match -
expect "--json --json-lines --help -e --regexp -f --file -v --invert-match -i -x -s -c --count -q --quiet -H --with-filename -h --no-filename -V --line-buffered" grep -
# Options before the command are the command's.
expect "ipv4 ipv6" --json --family ip
expect "u8" --family 4 parse u8
expect "table tos" route 10.0.0.0/8 t
expect "--dir" check --d
expect "rttable rtprot" name --dir "$PWD" rt
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir "$tmp/drafts" "$tmp/dump"
touch "$tmp/draft-file"
expect "$tmp/drafts" check --dir "$tmp/dr"
expect "$tmp/draft-file $tmp/drafts" batch "$tmp/dra"
expect "$tmp/draft-file $tmp/drafts" match -f "$tmp/dra"
expect "$tmp/draft-file $tmp/drafts" grep -f "$tmp/dra"
expect "$tmp/draft-file $tmp/drafts" grep 10.0.0.0/8 "$tmp/dra"
expect "$tmp/draft-file $tmp/drafts" grep -e 10/8 "$tmp/dra"
expect "" grep "$tmp/dra"

# A name with a blank is one reply, and readline is asked to treat the
# replies as file names (quoted, directories marked with a slash).
touch "$tmp/my log" "$tmp/my list"
compopt() { [ "$1 $2" = "-o filenames" ] && echo asked >>"$tmp/compopt"; }
replies() {
    COMP_WORDS=(kestova "$@")
    COMP_CWORD=$#
    : >"$tmp/compopt"
    _kestova
    printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' '|'
}
for line in "grep 10/8" "grep -f" "match -f" "batch"; do
    # shellcheck disable=SC2086
    got=$(replies $line "$tmp/my")
    if [ "$got" != "$tmp/my list|$tmp/my log|" ] || ! grep -q asked "$tmp/compopt"; then
        echo "kestova $line $tmp/my|: replies \"$got\", compopt $(cat "$tmp/compopt")"
        fail=1
    fi
done
got=$(replies check --dir "$tmp/d")
[ "$got" = "$tmp/drafts|$tmp/dump|" ] && grep -q asked "$tmp/compopt" || { echo "check --dir: replies \"$got\""; fail=1; }
unset -f compopt

# The names of the tables after each keyword of a route (abbreviated too),
# after parse KIND, and the numbers after name KIND: the built-in ones and
# those of the files, in --dir's directory when it is given (an empty one
# for the built-in names alone).
expect "none redirect kernel boot static gated ra mrt zebra bird dnrouted xorp ntk dhcp" \
    route --dir "$tmp/dump" 10/8 proto ""
expect "kernel" route --dir "$tmp/dump" 10/8 pro k
expect "default main local" route --dir "$tmp/dump" 10/8 table ""
expect "main" route --dir "$tmp/dump" 10/8 t m
expect "global site link host nowhere" route --dir "$tmp/dump" 10/8 scope ""
expect "unknown" route --dir "$tmp/dump" realm ""
expect "0" route --dir "$tmp/dump" 10/8 tos ""
expect "0" route --dir "$tmp/dump" 10/8 dsfield ""
expect "table tos" route --dir "$tmp/dump" 10/8 proto kernel t
expect "table tos" route --dir "$tmp/dump" proto table t
expect "zebra" parse --dir "$tmp/dump" rtprot z
expect "global" parse --dir "$tmp/dump" scope g
expect "" parse --dir "$tmp/dump" u8 ""
expect "253 254 255" name --dir "$tmp/dump" rttable ""
expect "11" name --dir "$tmp/dump" rtprot 11
printf '42 mine\n0x10 af11\n' >"$tmp/drafts/rt_protos"
printf '0x28 cs5\n' >"$tmp/drafts/rt_dsfield"
printf '7 office\n' >"$tmp/drafts/rt_realms"
printf '100 vpn\n' >"$tmp/drafts/rt_tables"
printf '50 far\n' >"$tmp/drafts/rt_scopes"
expect "mine" route --dir "$tmp/drafts" 10/8 proto mi
expect "mine" route --dir="$tmp/drafts" 10/8 proto mi
expect "" route --dir "$tmp/dump" 10/8 proto mi
expect "vpn" route --dir "$tmp/drafts" table v
expect "cs5" route --dir "$tmp/drafts" tos c
expect "office" route --dir "$tmp/drafts" realm o
expect "far" route --dir "$tmp/drafts" scope f
expect "mine" parse --dir "$tmp/drafts" rtprot mi
expect "4 42" name --dir "$tmp/drafts" rtprot 4
[ $fail -eq 0 ] && echo "completion checked"
exit $fail
