# Drives a bash completion function as bash does: COMP_WORDS and COMP_CWORD
# set, the function called, COMPREPLY compared. Sourced by the completion
# tests, which set completion_function first.
#   expect WORDS... == "EXPECTED REPLIES, sorted and joined by |"
failures=0
expect() {
    local -a words=()
    while [[ $1 != "==" ]]; do words+=("$1"); shift; done
    local wanted=$2
    COMP_WORDS=("${words[@]}")
    COMP_CWORD=$((${#words[@]} - 1))
    COMPREPLY=()
    "$completion_function"
    local got
    got=$(printf '%s\n' "${COMPREPLY[@]}" | sed '/^$/d' | LC_ALL=C sort -u | paste -sd'|')
    if [[ $got != "$wanted" ]]; then
        echo "FAIL: '${words[*]}': got '$got', wanted '$wanted'"
        failures=$((failures + 1))
    else
        echo "ok: '${words[*]}' -> '$got'"
    fi
}

# Ends the test: fails when a case failed.
expect_done() {
    if ((failures > 0)); then
        echo "$failures completion case(s) failed"
        exit 1
    fi
    echo "all completion cases passed"
}
