#!/usr/bin/env bash
# The menu entry is valid as the desktop's tools read it, opens MIDI files with the program
# (one path each, as "sonovis %f"), and names an icon that the build draws in every size.
#
#   desktop_entry_check.sh DATA_DIR BIN_DIR
set -euo pipefail
. "$(dirname "$0")/desktop_lib.sh"
data="$1"
bin="$2"
entry="$data/sonovis.desktop"

command -v desktop-file-validate >/dev/null ||
    fail "desktop-file-validate is missing: run tools/setup.sh --deps-only (desktop-file-utils)"
report=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate: $report"
[ -z "$report" ] || fail "desktop-file-validate has remarks: $report"

grep -qx 'Exec=sonovis %f' "$entry" || fail "the entry must start 'sonovis %f'"
grep -qx 'MimeType=audio/midi;audio/x-midi;' "$entry" || fail "the entry must open audio/midi"
grep -qx 'Icon=sonovis' "$entry" || fail "the entry must name the icon sonovis"

for size in 16 24 32 48 64 128 256; do
    icon="$bin/icons/hicolor/${size}x${size}/apps/sonovis.png"
    [ -f "$icon" ] || fail "no $icon (built by draw_icons)"
    [ "$(identify -format '%wx%h' "$icon")" = "${size}x${size}" ] || fail "$icon is not ${size}x${size}"
done
command -v xmllint >/dev/null ||
    fail "xmllint is missing: run tools/setup.sh --deps-only (libxml2-utils)"
svg="$data/sonovis.svg"
problems=$(xmllint --noout "$svg" 2>&1) || fail "$svg is not well-formed: $problems"
[ "$(xmllint --xpath 'name(/*)' "$svg")" = svg ] || fail "$svg has no <svg> root"
[ "$(xmllint --xpath 'string(/*/@viewBox)' "$svg")" = "0 0 64 64" ] ||
    fail "$svg must be drawn on the 64-unit grid of the PNG icons"
echo PASS
