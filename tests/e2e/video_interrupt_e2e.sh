#!/usr/bin/env bash
# End-to-end: Ctrl+C (SIGINT) during a video export stops it at the next frame with exit
# status 130 and leaves a file that plays: every frame written decodes, with its sound.
#
#   video_interrupt_e2e.sh BIN_DIR
set -euo pipefail
set -m  # background jobs of their own: a non-interactive shell would have them ignore SIGINT
. "$(dirname "$0")/e2e_lib.sh"
e2e_setup "$1" FUNK.MID
pid=""
trap '[ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null; rm -rf "$work"' EXIT
e2e_record_install_path "$install"
command -v ffprobe > /dev/null || fail "ffprobe is missing: install Debian's ffmpeg package"

for container in mp4 mkv webm; do
    out="$work/show.$container"
    # The whole song (over a minute, thousands of frames): long enough to be interrupted.
    "$bin/sonovis" --render "$out" --song "$install/FUNK.MID" --size 320x240 \
        2> "$work/err.txt" > /dev/null &
    pid=$!
    sleep 1.5
    kill -0 "$pid" 2>/dev/null || fail "$container: the render ended before the signal"
    kill -INT "$pid"
    code=0
    wait "$pid" || code=$?
    pid=""
    [ "$code" = 130 ] || fail "$container: exit status $code after SIGINT, not 130: $(cat "$work/err.txt")"
    grep -q "stopped by a signal" "$work/err.txt" || fail "$container: no word of the stop"
    frames=$(ffprobe -v error -count_frames -select_streams v -show_entries stream=nb_read_frames \
        -of csv=p=0 "$out")
    [ "${frames:-0}" -gt 0 ] || fail "$container: no frames decode"
    streams=$(ffprobe -v error -show_entries stream=codec_type -of csv=p=0 "$out" | tr '\n' ' ')
    [ "$streams" = "video audio " ] || fail "$container: streams are '$streams'"
    errors=$(ffmpeg -v error -i "$out" -f null - 2>&1 | head -n 3)
    [ -z "$errors" ] || fail "$container: the file does not decode cleanly: $errors"
    seconds=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$out")
    echo "$container: exit 130, $frames frames, $seconds s"
done
echo "PASS"
