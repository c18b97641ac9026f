# SPDX-License-Identifier: MIT
# Copyright the kestova developers
# bash completion for kestova: subcommands, kinds, options and their values.
# Needs nothing but bash itself.

_kestova() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}
    local commands="route parse name match check batch hz"
    local word_kinds="integer unsigned u64 u32 u16 u8 s16 s8 addr prefix addr32 lladdr hex
        jiffies dnet ipx rttable rtprot scope realm dsfield llproto ipproto"
    local number_kinds="rttable rtprot scope realm dsfield lltype llproto ipproto"
    local families="unspec inet inet6 dnet"
    local route_keywords="proto table tos dsfield scope realm"

    # The subcommand and the first word after it, skipping options and
    # the values of the options that take one.
    local i word command="" first="" ended=""
    for ((i = 1; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        if [[ -z $ended ]]; then
            case $word in
                --) ended=1; continue ;;
                --base | --family | --len | --dir) ((i++)); continue ;;
                -?*) continue ;;
            esac
        fi
        if [[ -z $command ]]; then
            command=$word
        elif [[ -z $first ]]; then
            first=$word
        fi
    done

    COMPREPLY=()
    case $prev in
        --family) COMPREPLY=($(compgen -W "$families" -- "$cur")); return ;;
        --dir) COMPREPLY=($(compgen -d -- "$cur")); return ;;
        --base | --len) return ;;
    esac

    local options="--json --help" words=""
    case $command in
        "") options="--json --help --version"; words=$commands ;;
        route) options+=" --family --dir"; words=$route_keywords ;;
        parse) options+=" --base --family --len --dir"; [[ -z $first ]] && words=$word_kinds ;;
        name) options+=" --dir"; [[ -z $first ]] && words=$number_kinds ;;
        match) options+=" --family" ;;
        check) options+=" --dir --list" ;;
        batch) [[ $cur != -* ]] && COMPREPLY=($(compgen -f -- "$cur")) ;;
        hz) ;;
        *) return ;;
    esac
    if [[ $cur == -* && -z $ended ]]; then
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
    elif [[ -n $words ]]; then
        COMPREPLY+=($(compgen -W "$words" -- "$cur"))
    fi
}

complete -F _kestova kestova
