#!/usr/bin/env bash
# End-to-end control bar on a virtual X display: with "controlbar" on, OK in the configuration
# dialog starts the show with the grey bar centred at the bottom over the picture; holding the
# mouse on a button darkens it until the release; a click on a channel selects it, a Ctrl-click
# adds one, and the keyboard stays with the show; a click on " q (quit)" ends the program.
#
#   control_bar_e2e.sh BIN_DIR      (run inside xvfb-run)
set -euo pipefail
. "$(dirname "$0")/e2e_lib.sh"
e2e_setup "$1" FUNK.MID keys.ref SONOVIS.HLP
pid=""
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT
e2e_record_install_path "$install"
printf '[SonoVis]\nigen=3\ncontrolbar=1\n' > "$install/sonovis.ini"
printf '[Colors]\nrandom=0\n' > "$install/image.ini"

pixel() {  # pixel IMAGE X Y -> the colour as "r,g,b"
    convert "$1" -format '%[fx:int(255*p{'"$2"','"$3"'}.r)],%[fx:int(255*p{'"$2"','"$3"'}.g)],%[fx:int(255*p{'"$2"','"$3"'}.b)]' info:
}
count_colour() {  # count_colour IMAGE COLOUR -> how many pixels have exactly that colour
    local mark='rgb(1,2,3)'
    convert "$1" -fill "$mark" -opaque "$2" -fill black +opaque "$mark" -fill white -opaque "$mark" \
        -format '%[fx:round(mean*w*h)]' info:
}

"$bin/sonovis" "$install/FUNK.MID" &
pid=$!
dialog=$(wait_for_window '^SONOVIS Configuration$') || fail "no configuration dialog"
xdotool windowfocus --sync "$dialog" key Return
bar=$(wait_for_window '^SONOVIS Control Window$') || fail "no control bar after OK"
geometry=$(xdotool getwindowgeometry "$bar")
echo "$geometry"
# Centred on the 1920 x 1080 screen, one pixel above the bottom edge.
echo "$geometry" | grep -q "Geometry: 640x51" || fail "the bar is not 640 x 51"
echo "$geometry" | grep -q "Position: 640,1028" || fail "the bar is not at the bottom centre"
left=640
top=1028

# The screen shows the bar there, over the show: grey cells, white grid lines, text.
sleep 1
import -window root -crop 640x51+$left+$top +repage "$work/bar.png"
[ "$(pixel "$work/bar.png" 625 6)" = "128,128,128" ] || fail "no grey background in the bar"
[ "$(pixel "$work/bar.png" 625 13)" = "255,255,255" ] || fail "no white grid line in the bar"
grey=$(count_colour "$work/bar.png" "rgb(128,128,128)")
white=$(count_colour "$work/bar.png" "rgb(255,255,255)")
echo "bar: $grey grey and $white white pixels"
[ "$grey" -gt 20000 ] || fail "the bar is not mostly grey ($grey grey pixels)"
[ "$white" -gt 2500 ] || fail "too few white pixels for the grid and the captions ($white)"
[ "$(count_colour "$work/bar.png" "rgb(0,255,0)")" -gt 20 ] ||
    fail "\" = (all)\" is not green at the start of the song"

# Held on " F4(fast)" the button is dark, and light again after the release.
xdotool mousemove $((left + 3 * 77 + 30)) $((top + 2 * 13 + 6)) mousedown 1
sleep 0.5
import -window root -crop 77x13+$((left + 3 * 77))+$((top + 2 * 13)) +repage "$work/held.png"
xdotool mouseup 1
sleep 0.5
import -window root -crop 77x13+$((left + 3 * 77))+$((top + 2 * 13)) +repage "$work/released.png"
held=$(count_colour "$work/held.png" "rgb(0,0,0)")
released=$(count_colour "$work/released.png" "rgb(0,0,0)")
echo "black pixels in \" F4(fast)\": held $held, released $released"
[ "$held" -gt 15 ] || fail "the pressed button is not drawn black"
[ "$released" = 0 ] || fail "the button stays black after the release"
# Released away from the bar: the bar still sees the release (the press grabbed the mouse).
xdotool mousemove $((left + 3 * 77 + 30)) $((top + 2 * 13 + 6)) mousedown 1
sleep 0.3
xdotool mousemove 300 300 mouseup 1
sleep 0.5
import -window root -crop 77x13+$((left + 3 * 77))+$((top + 2 * 13)) +repage "$work/released.png"
[ "$(count_colour "$work/released.png" "rgb(0,0,0)")" = 0 ] ||
    fail "a release away from the bar leaves the button pressed"

# A click on channel 1 (" Clavinet") selects it alone: its label turns green, " = (all)" white.
# The keyboard still reaches the show after the click: "=" selects all channels again.
cell() {  # cell ROW COLUMN -> crops that cell of the bar from the screen into $work/cell.png
    import -window root -crop 77x13+$((left + $2 * 77))+$((top + $1 * 13)) +repage "$work/cell.png"
}
green_in() {  # green_in ROW COLUMN -> green pixels in that cell
    cell "$1" "$2"
    count_colour "$work/cell.png" "rgb(0,255,0)"
}
xdotool mousemove $((left + 30)) $((top + 6)) click 1
sleep 0.5
echo "green pixels after the click: channel 1 $(green_in 0 0), all $(green_in 2 0)"
[ "$(green_in 0 0)" -gt 15 ] || fail "a click on channel 1 did not show it selected"
[ "$(green_in 2 0)" = 0 ] || fail "\" = (all)\" stays green after selecting channel 1"
# Ctrl-click on channel 2 (" Slap Bass") adds it to the selection.
xdotool mousemove $((left + 77 + 30)) $((top + 6)) keydown ctrl click 1 keyup ctrl
sleep 0.5
echo "green pixels after the Ctrl-click: channel 1 $(green_in 0 0), channel 2 $(green_in 0 1)"
[ "$(green_in 0 1)" -gt 15 ] || fail "a Ctrl-click on channel 2 did not add it"
[ "$(green_in 0 0)" -gt 15 ] || fail "a Ctrl-click on channel 2 dropped channel 1"
xdotool key equal
sleep 0.5
echo "green pixels after \"=\": channel 1 $(green_in 0 0), all $(green_in 2 0)"
[ "$(green_in 2 0)" -gt 15 ] || fail "\"=\" typed after a click on the bar did not reach the show"
[ "$(green_in 0 0)" = 0 ] || fail "channel 1 stays green after \"=\""
[ "$(green_in 0 1)" = 0 ] || fail "channel 2 stays green after \"=\""

# A click on " q (quit)" quits, as the key does.
kill -0 "$pid" 2>/dev/null || fail "the program ended during the show"
xdotool mousemove $((left + 7 * 77 + 30)) $((top + 3 * 13 + 6)) click 1
for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && fail "a click on \" q (quit)\" did not end the program"
wait "$pid" || fail "exit code $?"
pid=""
echo "PASS"
