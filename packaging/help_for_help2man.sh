#!/bin/sh
# Runs a program for help2man, with its usage block in the form help2man makes
# a SYNOPSIS of: "Usage:" and the first usage on one line, "or:" before the
# others. Every other line, and the output of --version, passes unchanged.
#   help_for_help2man.sh PROGRAM ARGUMENTS...
program=$1
shift
"$program" "$@" | sed -e '/^Usage:$/{N;s/^Usage:\n *\(.*\)/Usage: \1/;b;}' \
                      -e 's/^  *\(varn_pit .*\)/  or: \1/'
