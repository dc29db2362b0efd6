#!/usr/bin/env bash
# End-to-end start-up on a virtual X display: the program covers the screen with a black
# window titled "SONOVIS", a second start exits at once, and Cancel in the configuration
# dialog closes the program with exit code 0.
#
#   startup_e2e.sh BIN_DIR      (run inside xvfb-run; BIN_DIR holds sonovis and the plug-ins)
set -euo pipefail
. "$(dirname "$0")/e2e_lib.sh"
# A fresh install directory with the build's plug-ins and shipped files.
e2e_setup "$1" FUNK.MID keys.ref SONOVIS.HLP ABOUT.WAV
pid=""
trap 'kill "$pid" 2>/dev/null || true; rm -rf "$work"' EXIT
e2e_record_install_path "$install"
cp "$bin/FUNK.MID" "$work/song.mid"


"$bin/sonovis" "$work/song.mid" &
pid=$!
for _ in $(seq 1 100); do
    window=$(xdotool search --onlyvisible --name '^SONOVIS$' 2>/dev/null | head -n 1 || true)
    [ -n "$window" ] && break
    sleep 0.1
done
[ -n "${window:-}" ] || fail "no window titled SONOVIS"

geometry=$(xdotool getwindowgeometry "$window")
echo "$geometry"
echo "$geometry" | grep -q "Geometry: 1920x1080" || fail "the window does not cover the screen"
echo "$geometry" | grep -q "Position: 0,0" || fail "the window is not at the top-left corner"

# The command-line song became the song list.
grep -qx "file=$work/song.mid" "$install/sonovis.ini" ||
    fail "the command-line song was not written under file"

# The picture is black (the configuration dialog sits in the middle; look at a corner).
sleep 0.5
import -window root -crop 200x200+0+0 +repage "$work/corner.png"
colours=$(convert "$work/corner.png" -format '%k' info:)
mean=$(convert "$work/corner.png" -format '%[fx:mean]' info:)
[ "$colours" = "1" ] && [ "$mean" = "0" ] || fail "the corner is not black ($colours colours, mean $mean)"

# A second copy ends at once with exit code 0.
start=$(date +%s%N)
timeout 10 "$bin/sonovis"
elapsed=$(( ($(date +%s%N) - start) / 1000000 ))
echo "second copy returned after ${elapsed} ms"

# Cancel in the configuration dialog closes the program.
dialog=$(xdotool search --onlyvisible --name 'SONOVIS Configuration' | head -n 1)
[ -n "$dialog" ] || fail "no configuration dialog"
xdotool windowfocus --sync "$dialog" key Escape
for _ in $(seq 1 50); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then fail "the program did not close"; fi
wait "$pid" || fail "exit code $?"
echo "PASS"
