#!/usr/bin/env bash
# Builds from scratch and runs the whole test suite: the normal build, the address and
# undefined-behaviour sanitizer build, the thread sanitizer build of the threaded modules and
# short bounded fuzzing runs of the readers of outside input. Fails on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh --deps-only

jobs="${JOBS:-$(nproc)}"

echo "== formatting"
# Every C++ file is kept as clang-format writes it.
git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror
ctest_args=(--output-on-failure --timeout 300 -j "$jobs")

build() {  # build <dir> [--target <target>]... <cmake args...>
    local dir="$1" target=()
    shift
    while [ "${1:-}" = "--target" ]; do
        target+=(--target "$2")
        shift 2
    done
    cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
    cmake --build "$dir" -j "$jobs" "${target[@]}"
}

echo "== tests (RelWithDebInfo)"
build build/test -DCMAKE_BUILD_TYPE=RelWithDebInfo
ctest --test-dir build/test "${ctest_args[@]}"

echo "== tests under address and undefined-behaviour sanitizers"
build build/asan -DCMAKE_BUILD_TYPE=Debug -DSV_SANITIZE="address;undefined" -DSV_BUILD_BENCH=OFF
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    LSAN_OPTIONS="suppressions=$PWD/tests/sanitizer/lsan.supp" \
    ctest --test-dir build/asan "${ctest_args[@]}"

echo "== tests under the thread sanitizer (timers, player, main loop)"
build build/tsan --target sv_tests -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSV_SANITIZE=thread \
    -DSV_BUILD_BENCH=OFF -DSV_TEST_FOLDERS="platform;player"
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/tests/sanitizer/tsan.supp" \
    ctest --test-dir build/tsan "${ctest_args[@]}" -L threaded

if [ -f tests/fuzz/CMakeLists.txt ]; then
    echo "== fuzzing the readers of outside input (bounded)"
    build build/fuzz --target fuzz_midi_reader --target fuzz_midi_byte_parser \
        --target fuzz_keystroke_file -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_C_COMPILER=clang \
        -DCMAKE_CXX_COMPILER=clang++ -DSV_BUILD_FUZZ=ON -DSV_BUILD_TESTS=OFF -DSV_BUILD_BENCH=OFF
    tools/fuzz.sh build/fuzz 60 fuzz_midi_reader
    tools/fuzz.sh build/fuzz 20 fuzz_midi_byte_parser
    tools/fuzz.sh build/fuzz 20 fuzz_keystroke_file
fi
echo "== all tests passed"
