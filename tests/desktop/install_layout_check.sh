#!/usr/bin/env bash
# Installs the build into a scratch prefix and checks that the desktop finds what it looks for
# in the data directory (the set-up script makes that the user's XDG data directory): the
# entry, the icon theme's sizes, the manual page beside the program and the completion.
#
#   install_layout_check.sh BUILD_DIR
set -euo pipefail
. "$(dirname "$0")/desktop_lib.sh"
build="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
prefix="$work/local"

datadir=$(sed -n 's/^CMAKE_INSTALL_DATADIR:[A-Z]*=//p' "$build/CMakeCache.txt")
case "$datadir" in
    /*) fail "this build installs its data into $datadir, outside any scratch prefix: check a
build configured without an absolute CMAKE_INSTALL_DATADIR" ;;
esac
data="$prefix/${datadir:-share}"
cmake --install "$build" --prefix "$prefix" > "$work/log" 2>&1 ||
    fail "install failed: $(cat "$work/log")"

[ -x "$prefix/bin/sonovis" ] || fail "no launcher $prefix/bin/sonovis"
entry="$data/applications/sonovis.desktop"
[ -f "$entry" ] || fail "no $entry"
desktop-file-validate "$entry" || fail "the installed entry is not valid"
for size in 16 24 32 48 64 128 256; do
    [ -f "$data/icons/hicolor/${size}x${size}/apps/sonovis.png" ] || fail "no ${size}x${size} icon"
done
[ -f "$data/icons/hicolor/scalable/apps/sonovis.svg" ] || fail "no scalable icon"
[ -f "$data/bash-completion/completions/sonovis" ] || fail "no completion where bash-completion looks"
[ -f "$prefix/share/man/man1/sonovis.1" ] || fail "no manual page where man looks beside $prefix/bin"
[ -f "$data/sonovis/SV_IMG1.so" ] || fail "the install directory is not in the data directory"
echo PASS
