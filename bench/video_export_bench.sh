#!/usr/bin/env bash
# How much faster than real time `sonovis --render OUT.mp4` exports a show with its sound:
# FUNK.MID with one generator, H.264 + AAC, at 1920 x 1080 / 60 fps (preset ultrafast) and at
# 1280 x 720 / 30 fps (the default preset, veryfast, and ultrafast).
#
#   bench/video_export_bench.sh BIN_DIR [GENERATOR] [SECONDS]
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

run() {  # run LABEL SIZE FPS [OPTION...]
    local label="$1" size="$2" fps="$3" start end frames cpu
    shift 3
    start=$(date +%s.%N)
    frames=$( { /usr/bin/time -f "cpu %U %S" "$bin/sonovis" --render "$work/show.mp4" \
        --song "$work/install/FUNK.MID" --generator "$generator" --size "$size" --fps "$fps" \
        --seconds "$seconds" "$@" 2>&1; } | awk '/^frames:/ { f = $2 } /^cpu / { c = $2 + $3 }
        END { print f, c }')
    end=$(date +%s.%N)
    awk -v l="$label" -v r="$frames" -v s="$seconds" -v a="$start" -v b="$end" \
        'BEGIN { split(r, v, " "); t = b - a
                 printf "%-36s %6d frames %7.2f s %7.1f fps %6.2fx real time, CPU %.2f s\n",
                        l, v[1], t, v[1] / t, s / t, v[2] }'
    rm -f "$work/show.mp4"
}
run "1920x1080 60 fps mp4 ultrafast" 1920x1080 60 --preset ultrafast
run "1280x720 30 fps mp4 (veryfast)" 1280x720 30
run "1280x720 30 fps mp4 ultrafast" 1280x720 30 --preset ultrafast
