#!/usr/bin/env bash
# End-to-end live input on a virtual X display: `sonovis --live --midi-in FIFO` starts the show
# without a song and without the configuration dialog, and notes written into the named pipe
# are drawn.
#
#   live_input_e2e.sh BIN_DIR      (run inside xvfb-run)
set -euo pipefail
. "$(dirname "$0")/e2e_lib.sh"
e2e_setup "$1" keys.ref SONOVIS.HLP
pid=""
trap 'exec 3>&- 2>/dev/null || true; [ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT
e2e_record_install_path "$install"
# Musical Grid (catalogue position 3), no control bar: only the notes light the screen.
printf '[SonoVis]\nigen=3\ncontrolbar=0\n' > "$install/sonovis.ini"
printf '[Colors]\nrandom=0\n' > "$install/image.ini"
fifo="$work/keyboard"
mkfifo "$fifo"

"$bin/sonovis" --live --midi-in "$fifo" &
pid=$!
wait_for_window '^SONOVIS$' > /dev/null || fail "no main window"
sleep 1
xdotool search --onlyvisible --name '^SONOVIS Configuration$' > /dev/null 2>&1 &&
    fail "--live showed the configuration dialog"
before=$(lit_pixels)
echo "lit pixels before playing: $before"
[ "$before" -lt 1000 ] || fail "the screen is lit before any note"

exec 3> "$fifo"
# A run of note-ons on channel 1 with running status, a clock byte among them.
printf '\x90\x30\x64\x34\x64\xf8\x37\x64\x3c\x64\x40\x64\x43\x64\x48\x64' >&3
drawn=0
for _ in $(seq 1 20); do
    lit=$(lit_pixels)
    echo "lit pixels: $lit"
    if [ "$lit" -gt 1000 ]; then drawn=1; break; fi
    sleep 0.3
done
[ "$drawn" = 1 ] || fail "the notes written into the pipe are not drawn"
kill -0 "$pid" 2>/dev/null || fail "the program ended during the live show"
exec 3>&-
sleep 0.5
kill -0 "$pid" 2>/dev/null || fail "the program ended when the pipe's writer left"
kill "$pid"
wait "$pid" 2>/dev/null || true
pid=""
echo "PASS"
