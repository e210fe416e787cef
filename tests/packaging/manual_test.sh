#!/usr/bin/env bash
# The manual pages against the programs' own help, so the two cannot drift
# apart: every command that `varn_pit --help` lists has its entry under
# COMMANDS, and that entry shows every option `varn_pit COMMAND --help` lists;
# every option of either program's --help has its entry under OPTIONS; and
# the manual lists no command or option the program does not know.
#   manual_test.sh VARN_PIT VARN_PIT_MANUAL.scd [VARN_PIT_VIEWER VIEWER_MANUAL.scd]
set -uo pipefail

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# The lines of one "# SECTION" of an scdoc page.
section() {
    awk -v name="# $2" '$0 == name { inside = 1; next } /^# / { inside = 0 } inside' "$1"
}

# The entries of a section: each line that starts with a bold word and is
# followed by its indented description, "*text* ..." then a TAB.
entries() {
    section "$1" "$2" | awk '/^\t/ && previous ~ /^\*/ { print previous } { previous = $0 }'
}

# The options a help text lists: the first word of each line "  -x ..." or
# "  -h, --help ...", every word of a comma-separated list, where the option
# and its VALUE are followed by two spaces and the description.
help_options() {
    grep -E '^ +-[^ ,]*(, +-[^ ,]*)*( [A-Z][A-Z0-9=_.]*)?  ' | grep -oE '^ +-[^ ]*(, +-[^ ]*)*' |
        tr -d ' ' | tr ',' '\n' | sort -u
}

# The options an scdoc text shows in bold: "*--rows*", "*-o*", "*--*".
bold_options() {
    grep -oE '\*-[^*[:space:]]*\*' | tr -d '*' | sort -u
}

# Each option of a help text has an entry under OPTIONS, and each entry
# there is an option of the help.
check_options() {
    local program=$1 manual=$2 option
    local helped shown
    helped=$("$program" --help | help_options)
    shown=$(entries "$manual" OPTIONS | bold_options)
    [[ -n $helped ]] || fail "$program --help lists no options"
    for option in $helped; do
        grep -qxF -- "$option" <<<"$shown" || fail "$manual: OPTIONS lacks $option ($program --help lists it)"
    done
    for option in $shown; do
        grep -qxF -- "$option" <<<"$helped" || fail "$manual: OPTIONS has $option, which $program --help does not list"
    done
}

varn_pit=$1
varn_pit_manual=$2

commands=$("$varn_pit" --help | sed -n 's/^ \{1,\}varn_pit \{1,\}\([a-z][a-z0-9_-]*\).*/\1/p')
[[ -n $commands ]] || fail "varn_pit --help lists no commands"
command_entries=$(entries "$varn_pit_manual" COMMANDS)
for command in $commands; do
    entry=$(grep -E "^\*$command\*( |$)" <<<"$command_entries")
    if [[ -z $entry ]]; then
        fail "$varn_pit_manual: COMMANDS lacks $command"
        continue
    fi
    shown=$(bold_options <<<"$entry")
    for option in $("$varn_pit" "$command" --help | help_options); do
        grep -qxF -- "$option" <<<"$shown" ||
            fail "$varn_pit_manual: the entry of $command lacks $option (varn_pit $command --help lists it)"
    done
    for option in $shown; do
        "$varn_pit" "$command" --help | help_options | grep -qxF -- "$option" ||
            fail "$varn_pit_manual: the entry of $command shows $option, which $command does not take"
    done
done
for command in $(grep -oE '^\*[a-z][a-z0-9_-]*\*' <<<"$command_entries" | tr -d '*'); do
    grep -qxF "$command" <<<"$commands" || fail "$varn_pit_manual: COMMANDS has $command, which varn_pit --help does not list"
done
check_options "$varn_pit" "$varn_pit_manual"

if (($# >= 4)); then
    check_options "$3" "$4"
fi

if ((failures > 0)); then
    echo "$failures difference(s) between the manuals and the programs' help"
    exit 1
fi
echo "the manuals show every command and option of the programs' help"
