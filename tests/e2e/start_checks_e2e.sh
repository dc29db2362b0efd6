#!/usr/bin/env bash
# End-to-end start-up checks on a virtual X display: an install path that is stale or not
# absolute brings the install-path dialog (and nothing is created or loaded from it), a
# missing HOME or an unusable one-copy lock is reported with exit code 1, and a plug-in cut
# short is reported as one that cannot be loaded.
#
#   start_checks_e2e.sh BIN_DIR      (run inside xvfb-run)
set -euo pipefail
. "$(dirname "$0")/e2e_lib.sh"
e2e_setup "$1" FUNK.MID keys.ref
pid=""
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT
cp "$bin/FUNK.MID" "$work/song.mid"

record_install_path() { e2e_record_install_path "$1"; }
wait_for_exit() {  # wait_for_exit WHAT: the program must end with exit code 0
    for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$pid" 2>/dev/null && fail "$1: the program did not close"
    code=0
    wait "$pid" || code=$?
    pid=""
    [ "$code" = 0 ] || fail "$1: exit code $code"
}

# --- a stale install path: the dialog asks, the folder is not created, the song waits
record_install_path "$work/gone/sonovis"
"$bin/sonovis" "$work/song.mid" &
pid=$!
dialog=$(wait_for_window '^SONOVIS System Error!$') || fail "stale path: no install-path dialog"
[ -e "$work/gone" ] && fail "stale path: the missing install directory was created"
xdotool windowfocus --sync "$dialog" type "$install"
xdotool windowfocus --sync "$dialog" key Return
config=$(wait_for_window '^SONOVIS Configuration$') || fail "stale path: no configuration dialog after the answer"
grep -qx "file=$work/song.mid" "$install/sonovis.ini" ||
    fail "stale path: the command-line song was not written into the new install directory"
[ -e "$work/gone" ] && fail "stale path: the missing install directory was created"
xdotool windowfocus --sync "$config" key Escape
wait_for_exit "stale path"

# --- a relative install path, with plug-ins in the folder the program starts from
for recorded in "install" ""; do
    record_install_path "$recorded"
    (cd "$work" && exec "$bin/sonovis") &
    pid=$!
    dialog=$(wait_for_window '^SONOVIS System Error!$') ||
        fail "install path '$recorded': no install-path dialog"
    [ -e /sonovis.ini ] && fail "install path '$recorded': /sonovis.ini exists"
    xdotool windowfocus --sync "$dialog" key Escape
    wait_for_exit "install path '$recorded'"
done
record_install_path "$install"

# --- no HOME: said on standard error, exit code 1, nothing created
code=0
(cd "$work" && env -u HOME -u XDG_CONFIG_HOME -u XDG_DATA_HOME timeout 10 "$bin/sonovis") \
    2> "$work/err" || code=$?
cat "$work/err"
[ "$code" = 1 ] || fail "no HOME: exit code $code"
grep -q HOME "$work/err" || fail "no HOME: the message does not name HOME"

# --- a one-copy lock that cannot be opened is an error, not another copy
mkdir -p "$HOME/.cache/sonovis/sonovis.lock"
code=0
env -u XDG_RUNTIME_DIR timeout 10 "$bin/sonovis" 2> "$work/err" || code=$?
cat "$work/err"
[ "$code" = 1 ] || fail "blocked lock: exit code $code"
grep -qF "$HOME/.cache/sonovis/sonovis.lock" "$work/err" || fail "blocked lock: the file is not named"
rmdir "$HOME/.cache/sonovis/sonovis.lock"

# --- a plug-in cut to 30,000 bytes cannot be loaded: reported, no crash
head -c 30000 "$bin/SV_IMG2.so" > "$install/SV_IMG2.so"
"$bin/sonovis" &
pid=$!
box=$(wait_for_window 'SV_IMG2\.so$') || fail "cut plug-in: no message"
xdotool windowfocus --sync "$box" key Return
wait_for_exit "cut plug-in"
echo "PASS"
