#!/usr/bin/env bash
# The manual page renders without a single warning and documents every option the program's
# help names.
#
#   manual_page_check.sh DATA_DIR BIN_DIR
set -euo pipefail
. "$(dirname "$0")/desktop_lib.sh"
data="$1"
bin="$2"
page="$data/sonovis.1"
desktop_private_home "$bin"

warnings=$(groff -man -ww -z "$page" 2>&1) || fail "groff cannot format $page: $warnings"
[ -z "$warnings" ] || fail "groff warns: $warnings"
warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null) || fail "man: $warnings"
[ -z "$warnings" ] || fail "man warns: $warnings"

text=$(MANWIDTH=200 man -l "$page" 2>/dev/null)
for section in NAME SYNOPSIS DESCRIPTION OPTIONS KEYS FILES; do
    grep -qx "$section" <<<"$text" || fail "no section $section"
done
missing=""
while read -r option; do
    grep -q -- "$option" <<<"$text" || missing="$missing $option"
done < <(help_options "$bin")
[ -z "$missing" ] || fail "the manual page does not document:$missing"
echo PASS
