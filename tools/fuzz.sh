#!/usr/bin/env bash
# Fuzzes one of the readers of outside input for a bounded time:
#
#   tools/fuzz.sh <builddir> <seconds> [target [extra libFuzzer options...]]
#
# target: fuzz_midi_reader (the default; MIDI files), fuzz_midi_byte_parser (raw MIDI input;
# both seeded with the shared MIDI corpus) or fuzz_keystroke_file (keystroke files; seeded
# with a small recording).
#
# <builddir> is a build configured with -DSV_BUILD_FUZZ=ON and clang (tools/test.sh makes
# one). The seeds are copied into a temporary directory, which also receives the inputs the
# fuzzer finds and any crash artifact: nothing is written into the repository. Fails (non-zero
# exit) on a crash, a sanitizer report, a hang (-timeout) or a leak, and says where the input
# that did it was kept.
set -euo pipefail

if [ $# -lt 2 ]; then
    echo "usage: $0 <builddir> <seconds> [libFuzzer options...]" >&2
    exit 2
fi
builddir="$1"
seconds="$2"
target="${3:-fuzz_midi_reader}"
shift $(($# < 3 ? $# : 3))
fuzzer="$builddir/bin/$target"
if [ ! -x "$fuzzer" ]; then
    cmake --build "$builddir" --target "$target"
fi

corpus_dir="$(sed -n 's/^SV_MIDI_CORPUS:[A-Z]*=//p' "$builddir/CMakeCache.txt")"
work="$(mktemp -d "${TMPDIR:-/tmp}/sv_fuzz.XXXXXX")"
mkdir -p "$work/corpus" "$work/artifacts"
if [ "$target" = fuzz_keystroke_file ]; then
    # "1.00", then two records: "a" typed after 1 s, Shift+F2 after 0.5 s.
    printf '1.00\xe8\x03\x00\x00\x02\x01\x61\x00\x00\x00\xf4\x01\x00\x00\x00\x01\x71\x00\x01\x00' \
        > "$work/corpus/two_records"
elif [ -d "$corpus_dir" ]; then
    find "$corpus_dir" -type f -exec cp {} "$work/corpus/" \;
fi
echo "fuzz: $target, $(ls "$work/corpus" | wc -l) seeds from ${corpus_dir:-nowhere}, ${seconds}s, work in $work"

status=0
ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}" "$fuzzer" "$work/corpus" \
    -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
    -artifact_prefix="$work/artifacts/" -print_final_stats=1 "$@" || status=$?

if [ $status -ne 0 ] || [ -n "$(ls -A "$work/artifacts")" ]; then
    echo "fuzz: FAILED (exit $status); the input is kept in $work/artifacts" >&2
    exit 1
fi
rm -rf "$work"
echo "fuzz: no crash"
