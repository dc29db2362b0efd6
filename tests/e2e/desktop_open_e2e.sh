#!/usr/bin/env bash
# End-to-end: the program started as the desktop entry starts it ("sonovis %f" with a path
# that holds blanks) offers that song; a second start from the file manager while it runs
# does nothing visible: it ends at once with exit code 0, opens no window and leaves the song
# list alone; and with the pixel scale "auto" on a 1920x1080 screen the window still covers
# the screen while the show is drawn in 2x2 squares.
#
#   desktop_open_e2e.sh BIN_DIR      (run inside xvfb-run)
set -euo pipefail
. "$(dirname "$0")/e2e_lib.sh"
e2e_setup "$1" FUNK.MID keys.ref
pid=""
trap 'kill "$pid" 2>/dev/null || true; rm -rf "$work"' EXIT
e2e_record_install_path "$install"
mkdir -p "$work/My Music"
song="$work/My Music/a funk song.mid"
cp "$bin/FUNK.MID" "$song"
printf '[SonoVis]\nscale=auto\ncontrolbar=0\n' > "$install/sonovis.ini"

# The entry's command line, with the program from the build and %f as the file manager fills
# it: the whole path as one argument.
entry="$(dirname "$0")/../../data/sonovis.desktop"
exec_line=$(sed -n 's/^Exec=//p' "$entry")
[ "$exec_line" = "sonovis %f" ] || fail "unexpected Exec line: $exec_line"
"$bin/sonovis" "$song" &
pid=$!
window=$(wait_for_window '^SONOVIS$') || fail "no window titled SONOVIS"
xdotool getwindowgeometry "$window" | grep -q "Geometry: 1920x1080" ||
    fail "with a pixel scale the window must still cover the screen"
config=$(wait_for_window '^SONOVIS Configuration$') || fail "no configuration dialog"
grep -qx "file=\"$song\"" "$install/sonovis.ini" ||
    fail "the song from the desktop is not the song list: $(grep '^file=' "$install/sonovis.ini")"

# A second start with another file: nothing visible.
cp "$song" "$work/other.mid"
windows_before=$(xdotool search --onlyvisible --name 'SONOVIS' | sort)
start=$(date +%s%N)
code=0
timeout 10 "$bin/sonovis" "$work/other.mid" || code=$?
elapsed=$(( ($(date +%s%N) - start) / 1000000 ))
echo "second start returned $code after ${elapsed} ms"
[ "$code" = 0 ] || fail "the second start ended with exit code $code"
sleep 0.5
[ "$(xdotool search --onlyvisible --name 'SONOVIS' | sort)" = "$windows_before" ] ||
    fail "the second start changed the windows on the screen"
grep -qx "file=\"$song\"" "$install/sonovis.ini" || fail "the second start changed the song list"

# OK plays the song: after a while every 2x2 square of the screen is one colour, and some
# are lit.
xdotool windowfocus --sync "$config" key Return
lit=0
for _ in $(seq 1 15); do
    sleep 1
    import -window root "$work/shot.png"
    lit=$(convert "$work/shot.png" -fill white +opaque black -format '%[fx:round(mean*w*h)]' info:)
    [ "$lit" -gt 0 ] && break
done
echo "lit pixels: $lit"
[ "$lit" -gt 0 ] || fail "the show drew nothing in 15 s"
convert "$work/shot.png" -sample 50% -sample 200% "$work/squares.png"
differing=$(compare -metric AE "$work/shot.png" "$work/squares.png" null: 2>&1 || true)
[ "$differing" = 0 ] || fail "$differing pixels differ from their 2x2 square"

kill -TERM "$pid"  # closes the show as a quit does
for _ in $(seq 1 50); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then fail "the program did not close"; fi
wait "$pid" || fail "exit code $?"
pid=""
echo "PASS"
