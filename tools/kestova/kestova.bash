# SPDX-License-Identifier: MIT
# Copyright the kestova developers
# bash completion for kestova: subcommands, kinds, options and their values,
# and the names of the name tables where a name or number is asked for.
# Needs nothing but bash and the command itself.

# The names (what=names) or numbers (what=numbers) of the table of KIND as
# "kestova check --list" shows it once the files are loaded; dir: the
# directory of --dir, or empty.
_kestova_table() {
    local command=$1 kind=$2 what=$3 dir=$4 file
    case $kind in
        rtprot) file=rt_protos ;;
        rttable) file=rt_tables ;;
        scope) file=rt_scopes ;;
        realm) file=rt_realms ;;
        dsfield) file=rt_dsfield ;;
        *) return ;;
    esac
    local -a args=(check --list)
    [[ -n $dir ]] && args+=(--dir "$dir")
    # Each table's listing follows the line that names its file.
    "$command" "${args[@]}" 2>/dev/null | awk -v file="/$file: " -v what="$what" '
        /^[^ ]/ { mine = index($0, file) > 0; next }
        mine && /^ +[0-9]+  "/ {
            if (what == "numbers") { print $1; next }
            name = $0
            sub(/^ +[0-9]+  "/, "", name)
            sub(/"  \(.*\)$/, "", name)
            if (name !~ /\\/) print name
        }'
}

# File names (directories only with -d) for the word being completed, one
# reply each however many blanks a name holds; readline quotes them and
# marks directories with a slash (-o filenames).
_kestova_files() {
    local IFS=$'\n'
    compopt -o filenames 2>/dev/null
    COMPREPLY=($(compgen "${1:--f}" -- "$cur"))
}

_kestova() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}
    local commands="route parse name match grep check batch hz"
    local word_kinds="integer unsigned u64 u32 u16 u8 s16 s8 addr prefix addr32 lladdr hex
        jiffies dnet ipx rttable rtprot scope realm dsfield llproto ipproto"
    local number_kinds="rttable rtprot scope realm dsfield lltype llproto ipproto"
    local families="unspec inet ipv4 4 inet6 ipv6 6 dnet decnet"
    # The keywords of a route and the table of each, in the order that an
    # abbreviation selects them ("t" is "table").
    local route_keywords="proto table tos dsfield scope realm"
    local -A route_kinds=([proto]=rtprot [table]=rttable [tos]=dsfield [dsfield]=dsfield
        [scope]=scope [realm]=realm)

    # The subcommand, the first word after it, the option --dir, and in a
    # route the kind whose value the word being completed is.
    # patterns: grep's patterns were given by -e or -f, so that every word
    # after the command is a file.
    local i k word command="" first="" ended="" dir="" value_kind="" patterns=""
    for ((i = 1; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        if [[ -z $ended ]]; then
            case $word in
                --) ended=1; continue ;;
                --dir) ((i++)); dir=${COMP_WORDS[i]}; continue ;;
                --dir=*) dir=${word#--dir=}; continue ;;
                --file | -f | -e | --regexp) patterns=1; ((i++)); continue ;;
                --base | --family | --len) ((i++)); continue ;;
                --file=* | --regexp=*) patterns=1; continue ;;
                -?*) continue ;;
            esac
        fi
        if [[ -z $command ]]; then
            command=$word
        elif [[ -z $first ]]; then
            first=$word
        fi
        if [[ $command == route && $word != route ]]; then
            if [[ -n $value_kind ]]; then
                value_kind=""
                continue
            fi
            for k in $route_keywords; do
                if [[ -n $word && $k == "$word"* ]]; then
                    value_kind=${route_kinds[$k]}
                    break
                fi
            done
        fi
    done

    COMPREPLY=()
    case $prev in
        --family) COMPREPLY=($(compgen -W "$families" -- "$cur")); return ;;
        --dir | --vendor-dir) _kestova_files -d; return ;;
        --file | -f) [[ $command == match || $command == grep ]] && _kestova_files; return ;;
        --base | --len | -e | --regexp) return ;;
    esac

    local options="--json --json-lines --help" words=""
    case $command in
        "") options="--json --json-lines --help --version"; words=$commands ;;
        route)
            options+=" --family --dir"
            if [[ -n $value_kind ]]; then
                words=$(_kestova_table "${COMP_WORDS[0]}" "$value_kind" names "$dir")
            else
                words=$route_keywords
            fi
            ;;
        parse)
            options+=" --base --family --len --dir --line-buffered"
            if [[ -z $first ]]; then
                words=$word_kinds
            else
                words=$(_kestova_table "${COMP_WORDS[0]}" "$first" names "$dir")
            fi
            ;;
        name)
            options+=" --dir --line-buffered"
            if [[ -z $first ]]; then
                words=$number_kinds
            else
                # name converts numbers: those the table has names for.
                words=$(_kestova_table "${COMP_WORDS[0]}" "$first" numbers "$dir")
            fi
            ;;
        match)
            options+=" --family -f --file -v --invert-match -c --count -q --quiet"
            options+=" --line-buffered"
            ;;
        grep)
            options+=" -e --regexp -f --file -v --invert-match -i -x -s -c --count -q --quiet"
            options+=" -H --with-filename -h --no-filename -V --line-buffered"
            # The FILEs: every word after the pattern, or after the command
            # when -e or -f gave the patterns.
            [[ $cur != -* && ( -n $first || -n $patterns ) ]] && _kestova_files
            ;;
        check) options+=" --dir --vendor-dir --list" ;;
        batch)
            options+=" --line-buffered"
            [[ $cur != -* ]] && _kestova_files
            ;;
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
