#!/usr/bin/env bash
# Picture and sound in sync in an exported video, at its start and after ten minutes: a song of
# two notes, at 1.1 s and at 601.1 s of the show, exported to MP4 with Musical Grid (which
# draws a note while it sounds). For each note: the first frame that shows it and the first
# sound above -40 dBFS, both decoded from the file by ffmpeg, against the note's instant.
# They must lie within one frame of it.
#
#   bench/video_sync_bench.sh BIN_DIR [SIZE] [FPS]      (defaults 320x240, 30)
set -euo pipefail
bin="$(cd "$1" && pwd)"
size="${2:-320x240}"
fps="${3:-30}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config"
mkdir -p "$XDG_CONFIG_HOME/sonovis" "$work/install"
cp "$bin"/SV_IMG1.so "$bin"/SV_IMG2.so "$work/install"/
printf '[SonoVis]\nInstallPath=%s\n' "$work/install" > "$XDG_CONFIG_HOME/sonovis/sonovis.ini"

vlq() {  # the bytes of a MIDI variable-length quantity, as printf escapes
    local n=$1 out
    out=$(printf '\\x%02x' $((n & 0x7F)))
    n=$((n >> 7))
    while [ "$n" -gt 0 ]; do
        out=$(printf '\\x%02x' $(((n & 0x7F) | 0x80)))$out
        n=$((n >> 7))
    done
    printf '%s' "$out"
}
# 120 beats per minute, 480 ticks a beat: 960 ticks a second. The player starts the song
# 0.1 s into the show, at its first event (a silent note-off at tick 0).
track="\x00\xff\x51\x03\x07\xa1\x20\x00\x80\x3c\x00"
track+="$(vlq 960)\x90\x3c\x64$(vlq 480)\x80\x3c\x00"             # 1.0 s .. 1.5 s
track+="$(vlq $((600 * 960 - 480)))\x90\x3c\x64$(vlq 480)\x80\x3c\x00"  # 601.0 s .. 601.5 s
track+="\x00\xff\x2f\x00"
printf "$track" > "$work/track.bin"
length=$(stat -c %s "$work/track.bin")
{
    printf 'MThd\x00\x00\x00\x06\x00\x00\x00\x01\x01\xe0MTrk'
    printf "$(printf '\\x%02x\\x%02x\\x%02x\\x%02x' $((length >> 24)) $(((length >> 16) & 255)) \
        $(((length >> 8) & 255)) $((length & 255)))"
    cat "$work/track.bin"
} > "$work/install/notes.mid"

start=$(date +%s.%N)
"$bin/sonovis" --render "$work/show.mp4" --song "$work/install/notes.mid" \
    --generator "Musical Grid" --size "$size" --fps "$fps" --preset ultrafast 2> "$work/err.txt" |
    grep '^frames:' || { cat "$work/err.txt"; exit 1; }
end=$(date +%s.%N)
awk -v a="$start" -v b="$end" 'BEGIN { printf "export: %.1f s\n", b - a }'

# The first frame from FROM seconds on whose brightest pixel is lit; its time.
first_frame() {
    ffmpeg -v error -i "$work/show.mp4" -map 0:v \
        -vf "select=gte(t\,$1),signalstats,metadata=print:key=lavfi.signalstats.YMAX:file=-" \
        -f null - 2> /dev/null |
        awk '/pts_time/ { sub(/.*pts_time:/, ""); t = $1 }
             /YMAX=/ { split($0, v, "="); if (v[2] > 40) { print t; exit } }' || true
}
# The first sound above -40 dBFS (328 of 32767) from FROM seconds on; its time.
first_sound() {
    ffmpeg -v quiet -i "$work/show.mp4" -map 0:a -af "atrim=start=$1" -f s16le -ac 2 - 2> /dev/null |
        od -An -v -td2 -w2 |
        awk -v from="$1" '{ v = $1 < 0 ? -$1 : $1
            if (v > 328) { printf "%.6f\n", from + int((NR - 1) / 2) / 44100; exit } }' || true
}
check() {  # check LABEL INSTANT FROM
    local picture sound
    picture=$(first_frame "$3")
    sound=$(first_sound "$3")
    awk -v l="$1" -v n="$2" -v p="$picture" -v s="$sound" -v f="$fps" 'BEGIN {
        dp = (p - n) * 1000; ds = (s - n) * 1000; frame = 1000 / f
        ok = (dp >= -frame && dp <= frame && ds >= -frame && ds <= frame) ? "within one frame" : "OUT OF SYNC"
        printf "%-22s note %.4f s  first frame %.4f s (%+.1f ms)  sound %.4f s (%+.2f ms)  %s\n",
               l, n, p, dp, s, ds, ok }'
}
check "at the start" 1.1 0.5
check "after ten minutes" 601.1 600.5
