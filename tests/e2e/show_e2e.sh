#!/usr/bin/env bash
# End-to-end show on a virtual X display: OK in the configuration dialog starts FUNK.MID and
# the picture fills with the generator's drawing; a song that cannot be opened shows its
# message and brings the configuration dialog back.
#
#   show_e2e.sh BIN_DIR      (run inside xvfb-run)
set -euo pipefail
. "$(dirname "$0")/e2e_lib.sh"
e2e_setup "$1" FUNK.MID keys.ref SONOVIS.HLP
pid=""
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT
e2e_record_install_path "$install"
# Musical Grid (catalogue position 3), colours as configured.
printf '[SonoVis]\nigen=3\n' > "$install/sonovis.ini"
printf '[Colors]\nrandom=0\n' > "$install/image.ini"


# --- a song that cannot be opened
"$bin/sonovis" "$work/missing.mid" &
pid=$!
dialog=$(wait_for_window '^SONOVIS Configuration$') || fail "no configuration dialog"
xdotool windowfocus --sync "$dialog" key Return
box=$(wait_for_window '^Error$') || fail "no error message"
xdotool windowfocus --sync "$box" key Return
dialog=$(wait_for_window '^SONOVIS Configuration$') || fail "the configuration dialog did not come back"
xdotool windowfocus --sync "$dialog" key Escape
for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && fail "Cancel did not close the program"
wait "$pid" || fail "exit code $?"
pid=""

# --- the demo song
"$bin/sonovis" "$install/FUNK.MID" &
pid=$!
dialog=$(wait_for_window '^SONOVIS Configuration$') || fail "no configuration dialog"
xdotool windowfocus --sync "$dialog" key Return
# The bass plays short notes: look several times, a line must show in one of the pictures.
sleep 2
drawn=0
for _ in $(seq 1 10); do
    lit=$(lit_pixels)
    echo "lit pixels: $lit"
    if [ "$lit" -gt 1000 ]; then drawn=1; break; fi
    sleep 0.3
done
[ "$drawn" = 1 ] || fail "nothing is drawn"
kill -0 "$pid" 2>/dev/null || fail "the program ended during the show"
kill "$pid"
wait "$pid" 2>/dev/null || true
pid=""
echo "PASS"
