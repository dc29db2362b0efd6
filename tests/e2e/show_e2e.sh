#!/usr/bin/env bash
# End-to-end show on a virtual X display: OK in the configuration dialog starts FUNK.MID and
# the picture fills with the generator's drawing; a song that cannot be opened shows its
# message and brings the configuration dialog back.
#
#   show_e2e.sh BIN_DIR      (run inside xvfb-run)
set -euo pipefail
bin="$1"
work="$(mktemp -d)"
pid=""
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/run"
mkdir -p "$XDG_CONFIG_HOME/sonovis" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
install="$work/install"
mkdir -p "$install"
cp "$bin"/SV_IMG1.so "$bin"/SV_IMG2.so "$bin"/FUNK.MID "$bin"/keys.ref "$bin"/SONOVIS.HLP "$install"/
printf '[SonoVis]\nInstallPath=%s\n' "$install" > "$XDG_CONFIG_HOME/sonovis/sonovis.ini"
# Musical Grid (catalogue position 3), colours as configured.
printf '[SonoVis]\nigen=3\n' > "$install/sonovis.ini"
printf '[Colors]\nrandom=0\n' > "$install/image.ini"

fail() { echo "FAIL: $*" >&2; exit 1; }
wait_for_window() {  # wait_for_window TITLE-REGEX -> prints the window id
    for _ in $(seq 1 150); do
        w=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1 || true)
        if [ -n "$w" ]; then echo "$w"; return 0; fi
        sleep 0.1
    done
    return 1
}
lit_pixels() {  # the number of non-black pixels on the screen
    import -window root "$work/screen.png"
    convert "$work/screen.png" -fill white +opaque black -fill black -opaque black \
        -format '%[fx:round(mean*w*h)]' info:
}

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
