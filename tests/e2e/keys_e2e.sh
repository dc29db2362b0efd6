#!/usr/bin/env bash
# End-to-end keyboard commands on a virtual X display: real keys typed with xdotool reach the
# show through the key mapping and the held-key table. What they did is read back from the
# files the commands write: the generator chosen with Tab+3, the channels silenced with "g"
# after Space+7 and Ctrl+1, and the performance saved with "S" (each record's character or
# key and the modifiers held). Then "?" shows the key summary, Esc the configuration dialog,
# and q ends the program.
#
#   keys_e2e.sh BIN_DIR      (run inside xvfb-run)
set -euo pipefail
. "$(dirname "$0")/e2e_lib.sh"
e2e_setup "$1" FUNK.MID keys.ref SONOVIS.HLP
pid=""
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT
e2e_record_install_path "$install"
cp "$install/FUNK.MID" "$work/song.mid"
# Generator 0, no random choice at the song change, all channels played.
printf '[SonoVis]\nigen=0\nchan1-8=255\nchan9-16=255\ncontrolbar=0\n' > "$install/sonovis.ini"

setting() {  # setting KEY -> its value in the main settings file
    sed -n "s/^$1=//p" "$install/sonovis.ini" | tr -d '\r'
}
wait_for_setting() {  # wait_for_setting KEY VALUE
    for _ in $(seq 1 50); do
        [ "$(setting "$1")" = "$2" ] && return 0
        sleep 0.1
    done
    fail "setting $1 is '$(setting "$1")', expected '$2'"
}

"$bin/sonovis" "$work/song.mid" &
pid=$!
dialog=$(wait_for_window '^SONOVIS Configuration$') || fail "no configuration dialog"
xdotool windowfocus --sync "$dialog" key Return
show=$(wait_for_window '^SONOVIS$') || fail "no show window"
sleep 1
xdotool windowfocus --sync "$show"

# Tab held with 3: the third generator, stored at once.
xdotool keydown Tab key 3 keyup Tab
wait_for_setting igen 2
# Space held with 7 selects no channel; Ctrl+1 then adds channel 1; "g" silences it.
xdotool keydown space key 7 keyup space
xdotool key ctrl+1
xdotool type g
wait_for_setting chan1-8 254
wait_for_setting chan9-16 255
# "=" selects all again; "g" with all selected changes nothing.
xdotool type '=g'
sleep 0.3
[ "$(setting chan1-8)" = 254 ] || fail "g with all channels selected changed the mask"
xdotool key shift+F1
xdotool type '+-[]'
# "S" saves the performance beside the song.
xdotool type S
# The keystroke file takes the song's name with the extension in the case of its ".mid".
mkp="$work/song.mkp"
for _ in $(seq 1 50); do [ -f "$mkp" ] && break; sleep 0.1; done
[ -f "$mkp" ] || fail "S saved no keystroke file"

# Each record: delay (4 bytes), message, code, modifiers (2 bytes each), little-endian.
records=$(python3 - "$mkp" <<'EOF'
import struct, sys
data = open(sys.argv[1], "rb").read()
assert data[:4] == b"1.00", data[:4]
for at in range(4, len(data) - 9, 10):
    _, message, code, modifiers = struct.unpack_from("<IHHH", data, at)
    kind = "char" if message == 0x102 else "key"
    print(f"{kind} {code:#04x} {modifiers}")
EOF
)
echo "$records"
expect_record() {
    grep -Eqx "$1" <<< "$records" || fail "no record '$1' in the saved performance"
}
expect_record "char 0x33 8"  # "3" with Tab
expect_record "char 0x37 4"  # "7" with Space
expect_record "char 0x67 0"  # "g"
expect_record "char 0x3d 0"  # "="
expect_record "key 0x70 1"   # F1 with Shift, a generator key
expect_record "char 0x2b [01]"  # "+" needs Shift on some layouts
expect_record "char 0x2d 0"
expect_record "char 0x5b 0"
expect_record "char 0x5d 0"
grep -q "0x31" <<< "$records" && fail "Ctrl+1 was recorded"

# "?" shows the key summary; its OK resumes the show.
xdotool windowfocus --sync "$show" type '?'
summary=$(wait_for_window '^SONOVIS Keyboard Command Summary$') || fail "? showed no key summary"
xdotool windowfocus --sync "$summary" key Return
sleep 0.5
# Esc brings the configuration dialog back; OK resumes.
show=$(wait_for_window '^SONOVIS$') || fail "the show window went away"
xdotool windowfocus --sync "$show" key Escape
dialog=$(wait_for_window '^SONOVIS Configuration$') || fail "Esc did not open the configuration"
xdotool windowfocus --sync "$dialog" key Return
sleep 0.5
# q ends the program.
show=$(wait_for_window '^SONOVIS$') || fail "the show did not resume"
xdotool windowfocus --sync "$show" type q
for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && fail "q did not end the program"
wait "$pid" || fail "exit code $?"
pid=""
echo "PASS"
