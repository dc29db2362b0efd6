#!/usr/bin/env bash
# End-to-end configuration dialog on a virtual X display: the dialog opens with its device
# list, generator list and channel boxes and is worked with the keyboard alone (Alt+letter,
# Tab, Space); OK stores the choices and the show plays; Ctrl+OK writes the song's own
# settings file beside it; Cancel closes the program.
#
#   config_dialog_e2e.sh BIN_DIR      (run inside xvfb-run)
set -euo pipefail
. "$(dirname "$0")/e2e_lib.sh"
e2e_setup "$1" FUNK.MID keys.ref SONOVIS.HLP
pid=""
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT
e2e_record_install_path "$install"
printf '[Colors]\nrandom=0\n' > "$install/image.ini"
# A song in a folder whose name has a blank.
songs="$work/my songs"
mkdir -p "$songs"
cp "$bin/FUNK.MID" "$songs/funk.mid"
settings="$install/sonovis.ini"

setting() {  # setting KEY -> the value in the main settings file
    sed -n "s/^$1=//p" "$settings"
}
wait_for_drawing() {
    sleep 2
    for _ in $(seq 1 10); do
        lit=$(lit_pixels)
        echo "lit pixels: $lit"
        if [ "$lit" -gt 1000 ]; then return 0; fi
        sleep 0.3
    done
    return 1
}
stop_program() {
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    pid=""
}

# --- first start: choose with the keyboard, OK
"$bin/sonovis" "$songs/funk.mid" &
pid=$!
dialog=$(wait_for_window '^SONOVIS Configuration$') || fail "no configuration dialog"
# The dialog is the full one: its size comes from its layout, far larger than a message box.
geometry=$(xdotool getwindowgeometry "$dialog")
echo "$geometry"
width=$(echo "$geometry" | sed -n 's/.*Geometry: \([0-9]*\)x.*/\1/p')
[ "$width" -gt 500 ] || fail "the dialog is only $width pixels wide"
# Alt+D: the device list; Down: the built-in synthesizer after the mapper entry.
# Alt+I: the generator list; Down three times: Musical Grid (position 3).
# Tab: the box of channel 1; Space: channel 1 off. Enter: OK.
xdotool windowfocus --sync "$dialog"
xdotool key --delay 100 alt+d Down alt+i Down Down Down Tab space Return
wait_for_drawing || fail "nothing is drawn after OK"
[ "$(setting port)" = 1 ] || fail "port is '$(setting port)', not 1"
[ "$(setting igen)" = 3 ] || fail "igen is '$(setting igen)', not 3"
[ "$(setting chan1-8)" = 254 ] || fail "chan1-8 is '$(setting chan1-8)', not 254"
[ "$(setting chan9-16)" = 253 ] || fail "chan9-16 is '$(setting chan9-16)', not 253"
[ "$(setting controlbar)" = 1 ] || fail "controlbar is '$(setting controlbar)'"
[ "$(setting file)" = "\"$songs/funk.mid\"" ] || fail "file is '$(setting file)'"
[ -n "$(setting totaltime)" ] || fail "no totaltime"
[ ! -e "$songs/funk.ini" ] || fail "a song's own settings file without Ctrl"
kill -0 "$pid" 2>/dev/null || fail "the program ended during the show"
stop_program

# --- second start: Ctrl+OK keeps the settings as the song's own
"$bin/sonovis" &
pid=$!
dialog=$(wait_for_window '^SONOVIS Configuration$') || fail "no configuration dialog"
xdotool windowfocus --sync "$dialog" key ctrl+Return
for _ in $(seq 1 50); do [ -e "$songs/funk.ini" ] && break; sleep 0.1; done
[ -e "$songs/funk.ini" ] || fail "Ctrl+OK wrote no funk.ini beside the song"
grep -qx 'igen=3' "$songs/funk.ini" || fail "funk.ini lacks igen=3"
grep -qx 'chan1-8=254' "$songs/funk.ini" || fail "funk.ini lacks chan1-8=254"
grep -qx 'random=0' "$songs/funk.ini" || fail "funk.ini is no copy of image.ini"
wait_for_drawing || fail "nothing is drawn after Ctrl+OK"
stop_program

# --- third start: Alt+K shows the key summary, Alt+A the About dialog; Cancel closes
"$bin/sonovis" &
pid=$!
dialog=$(wait_for_window '^SONOVIS Configuration$') || fail "no configuration dialog"
xdotool windowfocus --sync "$dialog" key alt+k
keys=$(wait_for_window '^SONOVIS Keyboard Command Summary$') || fail "Alt+K shows no key summary"
xdotool windowfocus --sync "$keys" key Escape
dialog=$(wait_for_window '^SONOVIS Configuration$') || fail "the dialog did not come back"
xdotool windowfocus --sync "$dialog" key alt+a
about=$(wait_for_window '^About SONOVIS$') || fail "Alt+A shows no About dialog"
xdotool windowfocus --sync "$about" key Return
for _ in $(seq 1 50); do
    [ -z "$(xdotool search --onlyvisible --name '^About SONOVIS$' 2>/dev/null)" ] && break
    sleep 0.1
done
dialog=$(wait_for_window '^SONOVIS Configuration$') || fail "the dialog did not come back"
xdotool windowfocus --sync "$dialog" key Escape
for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && fail "Cancel did not close the program"
wait "$pid" || fail "exit code $?"
pid=""
echo "PASS"
