#!/usr/bin/env bash
# The bash completion of varn_pit, driven as bash drives it
# (completion_expect.sh).
#   bash_completion_test.sh COMPLETION_FILE VARN_PIT
set -uo pipefail
completion=$1
program=$2
here=$(cd "$(dirname "$0")" && pwd)

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/bin" "$scratch/files/sub folder"
ln -s "$program" "$scratch/bin/varn_pit"
touch "$scratch/files/"{table.pit,"two words.pit",doc.xml,map.xlsx,notes.txt}
cd "$scratch/files" || exit 1
PATH=$scratch/bin:$PATH

# shellcheck source=/dev/null
source "$completion"

completion_function=_varn_pit
# shellcheck source=completion_expect.sh
source "$here/completion_expect.sh"

# Commands come from --help: every command of its usage, whatever it lists.
commands=$(varn_pit --help | sed -n 's/^ \{1,\}varn_pit \{1,\}\([a-z][a-z0-9_-]*\).*/\1/p' |
    LC_ALL=C sort | paste -sd'|')
[[ $commands == *header*import*memmap*text*xml* ]] || { echo "FAIL: commands '$commands'"; exit 1; }
expect varn_pit "" == "--help|--version|$commands"
expect varn_pit -- == "--help|--version"
expect varn_pit te == "text"
expect varn_pit text -- == "--hex|--no-mb|--rows"
expect varn_pit text table.pit --h == "--hex"
expect varn_pit list "" == "sub folder|table.pit|two words.pit"
expect varn_pit header tw == "two words.pit"
expect varn_pit import "" == "doc.xml|sub folder"
expect varn_pit import doc.xml -o "" == "sub folder|table.pit|two words.pit"
expect varn_pit memmap table.pit -o "" == "map.xlsx|sub folder"
expect varn_pit text --rows "" == ""
expect varn_pit nosuchcommand "" == ""
# Sources of images are folders and packages of any name.
expect varn_pit images -- == "--json|--member|--pit"
expect varn_pit images "" == "doc.xml|map.xlsx|notes.txt|sub folder|table.pit|two words.pit"
expect varn_pit check table.pit --i == "--images"

expect_done
