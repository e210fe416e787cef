#!/usr/bin/env bash
# The bash completion of varn_pit_viewer, driven as bash drives it
# (completion_expect.sh): its options read from the program's --help, PIT
# files and folders, Qt's -platform plugins, and "--" ending the options.
#   viewer_completion_test.sh COMPLETION_FILE VARN_PIT_VIEWER
set -uo pipefail
completion=$1
program=$2
here=$(cd "$(dirname "$0")" && pwd)

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/bin" "$scratch/files/sub folder"
ln -s "$program" "$scratch/bin/varn_pit_viewer"
touch "$scratch/files/"{table.pit,"two words.pit",OLD.PIT,-dash.pit,doc.xml,notes.txt}
cd "$scratch/files" || exit 1
PATH=$scratch/bin:$PATH

# shellcheck source=/dev/null
source "$completion"
completion_function=_varn_pit_viewer
# shellcheck source=completion_expect.sh
source "$here/completion_expect.sh"

# The options are the ones --help lists, whatever they are.
options=$(varn_pit_viewer --help | grep -oE '^ +-[^ ]*(, +-[^ ]*)*' | tr -d ' ' | tr ',' '\n' |
    LC_ALL=C sort | paste -sd'|')
[[ $options == "--|--help|--version|-h|-v" ]] || { echo "FAIL: options '$options'"; exit 1; }
expect varn_pit_viewer - == "$options"
expect varn_pit_viewer --h == "--help"
expect varn_pit_viewer "" == "OLD.PIT|sub folder|table.pit|two words.pit"
expect varn_pit_viewer tw == "two words.pit"
expect varn_pit_viewer -- -d == "-dash.pit"
expect varn_pit_viewer -style "" == ""
# -platform offers the plugins Qt has installed, among them the offscreen one
# the tests run on.
platforms=$(for p in /usr/lib/*/qt6/plugins/platforms/libq*.so; do
    p=${p##*/libq}
    echo "${p%.so}"
done | LC_ALL=C sort -u | paste -sd'|')
[[ "|$platforms|" == *"|offscreen|"* ]] || { echo "FAIL: no offscreen plugin in '$platforms'"; exit 1; }
expect varn_pit_viewer -platform "" == "$platforms"
expect varn_pit_viewer -platform off == "offscreen"
expect_done
