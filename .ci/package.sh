#!/usr/bin/env bash
# The Debian package, run by .ci/run after ./make.sh test: built by CPack from
# that build, checked by lintian (any error or warning fails), installed with
# apt-get as a user installs a downloaded package, used from /usr/bin and the
# desktop's folders, then purged, which must leave none of its files behind.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
package=varn-pit-viewer
sudo=()
[ "$(id -u)" -ne 0 ] && sudo=(sudo)

echo "== Debian package"
rm -f "$build"/${package}_*.deb
(cd "$build" && cpack -G DEB)
deb=$(realpath "$(ls "$build"/${package}_*.deb)")
version=$(dpkg-deb -f "$deb" Version)
dpkg-deb -f "$deb" Package Version Depends Recommends

fail() {
  echo "package check failed: $*" >&2
  exit 1
}

# Only the control file and the checksums: the package needs no maintainer
# scripts (its private module is opened by path, so no ldconfig; the menus,
# icons and file types are refreshed by their own packages' triggers).
control=$(dpkg-deb --ctrl-tarfile "$deb" | tar -t | sed 's|^\./||;/^$/d' | sort | paste -sd' ')
[ "$control" = "control md5sums" ] || fail "the package's control area holds: $control"

echo "== lintian"
command -v lintian >/dev/null || fail "lintian is not installed (./make.sh deps installs it)"
lintian_report=$(lintian -EvIL +pedantic --color never "$deb" 2>&1) || true
echo "$lintian_report"
if grep -qE '^[EW]: ' <<<"$lintian_report"; then
  fail "lintian found errors or warnings"
fi

"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "$deb"
trap '"${sudo[@]}" dpkg -P "$package" >/dev/null 2>&1 || true' EXIT
mapfile -t files < <(dpkg -L "$package" | while read -r f; do [ -f "$f" ] && echo "$f"; done)
[ "${#files[@]}" -gt 0 ] || fail "dpkg -L lists no files"

# The programs, from /usr/bin.
[ "$(/usr/bin/varn_pit --version)" = "varn_pit $version" ] || fail "varn_pit --version"
[ "$(/usr/bin/varn_pit_viewer --version)" = "varn_pit_viewer $version" ] ||
  fail "varn_pit_viewer --version"
/usr/bin/varn_pit header samples/sample.pit >/dev/null || fail "varn_pit header"
# layout opens the installed drawing module.
/usr/bin/varn_pit layout samples/sample.pit -o - | grep -q "<svg" || fail "varn_pit layout"
# The XML import and the workbook open the installed formats module.
imported=$(mktemp -d)
/usr/bin/varn_pit xml samples/sample.pit | /usr/bin/varn_pit import - -o "$imported/back.pit" &&
  cmp -s "$imported/back.pit" samples/sample.pit || fail "varn_pit import"
rm -rf "$imported"
/usr/bin/varn_pit memmap samples/sample.pit -o - | head -c 2 | grep -q "PK" || fail "varn_pit memmap"

# The window starts with a file named on its command line (it runs until
# stopped), and an installed copy keeps its settings in the user's folder.
scratch=$(mktemp -d)
mkdir -m 700 "$scratch/runtime"
status=0
env HOME="$scratch" XDG_CONFIG_HOME="$scratch/config" XDG_RUNTIME_DIR="$scratch/runtime" \
  QT_QPA_PLATFORM=offscreen timeout 5 /usr/bin/varn_pit_viewer samples/sample.pit || status=$?
[ "$status" -eq 124 ] || fail "varn_pit_viewer ended with status $status instead of running"
grep -q "^FILE_0=.*samples/sample.pit$" "$scratch/config/varn_pit_viewer/varn_pit_viewer.ini" ||
  fail "the installed viewer did not keep its recent list in the configuration folder"
[ ! -e /usr/bin/varn_pit_viewer.ini ] || fail "the installed viewer wrote into /usr/bin"
rm -rf "$scratch"

# The desktop's view of it: entry, metadata, file type, completion, manual pages.
desktop-file-validate /usr/share/applications/varn_pit_viewer.desktop || fail "desktop entry"
appstreamcli validate --pedantic --no-net /usr/share/metainfo/*varn_pit_viewer.metainfo.xml ||
  fail "AppStream metadata"
[ -f /usr/share/mime/application/x-varn-pit.xml ] || fail "the MIME database lacks the PIT type"
for program in varn_pit varn_pit_viewer; do
  bash -c "source /usr/share/bash-completion/completions/$program && complete -p $program" ||
    fail "bash completion of $program"
  # The manual page is found by man and formats without a warning.
  page=$(man -w "$program") || fail "man finds no page for $program"
  [ "$page" = "/usr/share/man/man1/$program.1.gz" ] || fail "man finds $page for $program"
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "manual page of $program: $warnings"
done
[ -f /usr/share/icons/hicolor/scalable/apps/varn_pit_viewer.svg ] || fail "no scalable icon"
# The documentation folder: the licence's copyright file and the changelog of
# this version.
doc=/usr/share/doc/$package
grep -q "^License: GPL-3+" "$doc/copyright" || fail "copyright file"
changelog=$(mktemp)
zcat "$doc/changelog.gz" >"$changelog"
[ "$(dpkg-parsechangelog -l "$changelog" -S Version)" = "$version" ] ||
  fail "the changelog's newest entry is not version $version"
rm -f "$changelog"

"${sudo[@]}" dpkg -P "$package"
trap - EXIT
if dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -qv "not-installed"; then
  fail "$package is still known to dpkg: $(dpkg-query -W -f='${Status}' "$package")"
fi
for f in "${files[@]}"; do
  [ ! -e "$f" ] || fail "$f is left after dpkg -P"
done
[ ! -e /usr/share/mime/application/x-varn-pit.xml ] || fail "the PIT type is left in the MIME database"
echo "== Debian package: installed, used and removed cleanly (${#files[@]} files)"
