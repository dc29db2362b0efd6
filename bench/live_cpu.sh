#!/usr/bin/env bash
# The CPU the live show costs: FUNK.MID with the built-in synthesizer, one generator at a time,
# full screen. After the show has run for a few seconds, the program's and the X server's
# user + system time (from /proc/PID/stat) are sampled over SECONDS and printed as a share of
# one core.
#
#   xvfb-run -a -s "-screen 0 1920x1080x24" bench/live_cpu.sh BIN_DIR [SECONDS] [GENERATOR...]
#
# GENERATOR is a catalogue position (0 Droplets .. 12 Spiral Carpet); default: all of them.
# With LIVE_CPU_SCALE=N|auto set, the show draws at that pixel scale (the setting "scale").
# With LIVE_CPU_PERF=PREFIX set, perf also records the program over the sampling window into
# PREFIX.GENERATOR.data (read it with `perf report -i ...`).
set -euo pipefail
bin="$(cd "$1" && pwd)"
seconds="${2:-20}"
shift $(($# >= 2 ? 2 : $#))
generators=("$@")
[ ${#generators[@]} -gt 0 ] || generators=(0 1 2 3 4 5 6 7 8 9 10 11 12)
[ -n "${DISPLAY:-}" ] || { echo "run inside xvfb-run -a" >&2; exit 1; }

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

# The X server of this display (xvfb-run starts one per run).
xserver=$(pgrep -f "Xvfb ${DISPLAY} " | head -n 1 || true)
ticks=$(getconf CLK_TCK)
cpu_ticks() {  # cpu_ticks PID -> utime + stime
    awk '{ print $14 + $15 }' "/proc/$1/stat"
}
wait_for_window() {
    for _ in $(seq 1 150); do
        w=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1 || true)
        if [ -n "$w" ]; then echo "$w"; return 0; fi
        sleep 0.1
    done
    return 1
}

printf '%-10s %10s %10s %12s\n' generator program "X server" "lit pixels"
for generator in "${generators[@]}"; do
    printf '[SonoVis]\nigen=%s\nscale=%s\n' "$generator" "${LIVE_CPU_SCALE:-1}" > "$install/sonovis.ini"
    "$bin/sonovis" "$install/FUNK.MID" > "$work/log" 2>&1 &
    pid=$!
    dialog=$(wait_for_window "^SONOVIS Configuration$") || { echo "no configuration dialog:" >&2; cat "$work/log" >&2; exit 1; }
    xdotool windowfocus --sync "$dialog" key Return
    sleep 3
    p0=$(cpu_ticks "$pid")
    x0=$([ -n "$xserver" ] && cpu_ticks "$xserver" || echo 0)
    if [ -n "${LIVE_CPU_PERF:-}" ]; then
        perf record -g -o "$LIVE_CPU_PERF.$generator.data" -p "$pid" -- sleep "$seconds" \
            > /dev/null 2>&1
    else
        sleep "$seconds"
    fi
    p1=$(cpu_ticks "$pid")
    x1=$([ -n "$xserver" ] && cpu_ticks "$xserver" || echo 0)
    # Proof that the show ran: the number of lit pixels on the screen at the end.
    lit=$(import -window root png:- | convert - -fill white +opaque black \
        -format '%[fx:round(mean*w*h)]' info:)
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    pid=""
    awk -v g="$generator" -v p=$((p1 - p0)) -v x=$((x1 - x0)) -v s="$seconds" -v t="$ticks" \
        -v lit="$lit" \
        'BEGIN { printf "%-10s %9.1f%% %9.1f%% %12d\n", g, 100 * p / t / s, 100 * x / t / s, lit }'
    head -n 5 "$work/log" >&2
    sleep 1  # the next instance starts once this one has let go of everything
done
