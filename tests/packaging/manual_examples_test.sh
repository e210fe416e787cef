#!/usr/bin/env bash
# Runs every example of varn_pit(1)'s EXAMPLES section, as a reader would
# type it, in a scratch folder holding the files they name: a table, a folder
# of firmware and three packages with their checksum lines. An example may end
# with status 3 (a difference or an error found, which is what it shows);
# any other failure fails the test.
#   manual_examples_test.sh VARN_PIT MANUAL.scd SAMPLE.pit
set -uo pipefail
program=$(realpath "$1")
manual=$(realpath "$2")
sample=$(realpath "$3")

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/bin" "$scratch/work/firmware"
ln -s "$program" "$scratch/bin/varn_pit"
PATH=$scratch/bin:$PATH
cd "$scratch/work" || exit 1

# The files the examples name.
cp "$sample" table.pit
cp "$sample" firmware/table.pit
head -c 3000000 /dev/zero >firmware/boot.img
head -c 20000000 /dev/zero >firmware/recovery.img
package() { # NAME FILES...: a tar of the files with md5sum's line appended
    local name=$1
    shift
    tar -cf "$name" "$@" && md5sum "$name" >>"$name.line" && cat "$name.line" >>"$name" &&
        rm "$name.line"
}
(cd firmware && package ../AP.tar.md5 boot.img recovery.img) || exit 1
cp "$sample" CSC.pit
package CSC.tar.md5 CSC.pit || exit 1
package BL.tar.md5 CSC.pit || exit 1
rm CSC.pit

# The examples: the lines of each ``` block, with scdoc's \\ read as \.
examples=$(awk '/^# EXAMPLES/ { inside = 1; next } /^# / { inside = 0 }
                inside && /^```/ { block = !block; if (!block) print "#--"; next }
                inside && block' "$manual" | sed 's/\\\\/\\/g')
[[ -n $examples ]] || { echo "FAIL: no examples in $manual"; exit 1; }

failures=0
count=0
example=""
while IFS= read -r line; do
    if [[ $line != "#--" ]]; then
        example+="$line"$'\n'
        continue
    fi
    count=$((count + 1))
    # Each command of the example must end with status 0 or 3.
    output=$(bash -c 'set -o pipefail; trap '\''s=$?; [ $s -eq 3 ] || exit $s'\'' ERR
                      '"$example"'true' 2>&1)
    status=$?
    if ((status != 0)); then
        echo "FAIL (status $status):"
        echo "$example$output"
        failures=$((failures + 1))
    else
        echo "ok: ${example%%$'\n'*} ..."
    fi
    example=""
done <<<"$examples"

if ((failures > 0)); then
    echo "$failures of $count examples failed"
    exit 1
fi
echo "all $count examples ran"
