#!/usr/bin/env bash
# End-to-end: SIGTERM and SIGINT end the program with exit code 0, through the close path,
# both while the configuration dialog is open and while a song plays.
#
#   signals_e2e.sh BIN_DIR      (run inside xvfb-run)
set -euo pipefail
set -m  # background jobs of their own: a non-interactive shell would have them ignore SIGINT
bin="$1"
work="$(mktemp -d)"
pid=""
trap '[ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null; rm -rf "$work"' EXIT
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
export XDG_RUNTIME_DIR="$work/run"
mkdir -p "$HOME" "$XDG_CONFIG_HOME/sonovis" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
install="$work/install"
mkdir -p "$install"
cp "$bin"/SV_IMG1.so "$bin"/SV_IMG2.so "$bin"/FUNK.MID "$bin"/keys.ref "$install"/
printf '[SonoVis]\nInstallPath=%s\n' "$install" > "$XDG_CONFIG_HOME/sonovis/sonovis.ini"

fail() { echo "FAIL: $*" >&2; exit 1; }
wait_for_window() {
    for _ in $(seq 1 150); do
        w=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1 || true)
        if [ -n "$w" ]; then echo "$w"; return 0; fi
        sleep 0.1
    done
    return 1
}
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
