#!/usr/bin/env bash
# How much faster than real time `sonovis --render` is: FUNK.MID with one generator, written
# as PNG frames, as a YUV4MPEG2 stream to /dev/null, and small PNG frames; then the stream at
# pixel scale 2 (the show draws 960x540, the frames are enlarged to 1920x1080).
#
#   bench/render_bench.sh BIN_DIR [GENERATOR] [SECONDS]
#
# GENERATOR as --generator takes it (default 5, Sparks); SECONDS of the song (default 20).
set -euo pipefail
bin="$(cd "$1" && pwd)"
generator="${2:-5}"
seconds="${3:-20}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config"
mkdir -p "$XDG_CONFIG_HOME/sonovis" "$work/install"
cp "$bin"/SV_IMG1.so "$bin"/SV_IMG2.so "$bin"/FUNK.MID "$work/install"/
printf '[SonoVis]\nInstallPath=%s\n' "$work/install" > "$XDG_CONFIG_HOME/sonovis/sonovis.ini"

run() {  # run LABEL SIZE FPS OUTPUT [OPTION...]
    local label="$1" size="$2" fps="$3" output="$4" start end frames
    shift 4
    start=$(date +%s.%N)
    frames=$("$bin/sonovis" --render "$output" --song "$work/install/FUNK.MID" \
        --generator "$generator" --size "$size" --fps "$fps" --seconds "$seconds" "$@" 2>&1 |
        awk '/^frames:/ { print $2 }')
    end=$(date +%s.%N)
    awk -v l="$label" -v f="$frames" -v s="$seconds" -v a="$start" -v b="$end" \
        'BEGIN { t = b - a; printf "%-28s %6d frames %7.2f s %7.1f fps %6.2fx real time\n", l, f, t, f / t, s / t }'
    rm -rf "$work/frames"
}
run "1920x1080 60 fps PNG" 1920x1080 60 "$work/frames"
run "1920x1080 60 fps y4m" 1920x1080 60 /dev/null --format y4m
run "640x480 60 fps PNG" 640x480 60 "$work/frames"
run "1920x1080 60 fps y4m scale 2" 1920x1080 60 /dev/null --format y4m --scale 2
