#!/usr/bin/env bash
# End-to-end: SIGTERM and SIGINT end the program with exit code 0, through the close path,
# both while the configuration dialog is open and while a song plays.
#
#   signals_e2e.sh BIN_DIR      (run inside xvfb-run)
set -euo pipefail
set -m  # background jobs of their own: a non-interactive shell would have them ignore SIGINT
. "$(dirname "$0")/e2e_lib.sh"
e2e_setup "$1" FUNK.MID keys.ref
pid=""
trap '[ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null; rm -rf "$work"' EXIT
e2e_record_install_path "$install"

expect_clean_exit() {  # expect_clean_exit WHAT
    for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$pid" 2>/dev/null && fail "$1: the program is still running"
    code=0
    wait "$pid" || code=$?
    pid=""
    [ "$code" = 0 ] || fail "$1: exit code $code"
    echo "$1: exit code 0"
}

for signal in TERM INT; do
    # While the configuration dialog is open: the dialog ends and the program closes.
    "$bin/sonovis" "$install/FUNK.MID" &
    pid=$!
    wait_for_window '^SONOVIS Configuration$' > /dev/null || fail "no configuration dialog"
    kill -"$signal" "$pid"
    expect_clean_exit "SIG$signal in the dialog"

    # While the song plays.
    "$bin/sonovis" "$install/FUNK.MID" &
    pid=$!
    dialog=$(wait_for_window '^SONOVIS Configuration$') || fail "no configuration dialog"
    xdotool windowfocus --sync "$dialog" key Return
    sleep 2
    kill -0 "$pid" 2>/dev/null || fail "the program ended during the show"
    kill -"$signal" "$pid"
    expect_clean_exit "SIG$signal while playing"
done
echo "PASS"
