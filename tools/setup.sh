#!/usr/bin/env bash
# Sets SONOVIS up on Debian 12: installs the Debian packages it needs (safe to run again),
# builds a Release build and installs it: the program to ~/.local/bin, the plug-ins and the
# shipped files to the install directory ${XDG_DATA_HOME:-~/.local/share}/sonovis.
#
#   tools/setup.sh              set up, build and install
#   tools/setup.sh --run        ... and start the show on the bundled demo song
#   tools/setup.sh --deps-only  only install the Debian packages
#
# The desktop finds the program too: a menu entry that opens MIDI files (audio/midi), the icon,
# the manual page (man sonovis) and bash completion, all in the user's own data directories.
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(
    build-essential cmake ninja-build pkg-config clang clang-format libclang-rt-14-dev
    qt6-base-dev libxcb1-dev libxcb-shm0-dev libgl-dev libpng-dev zlib1g-dev libdeflate-dev
    libfluidsynth-dev timgm6mb-soundfont libasound2-dev
    libavformat-dev libavcodec-dev libavutil-dev libswscale-dev libswresample-dev
    libgtest-dev libgmock-dev libbenchmark-dev ffmpeg
    xvfb xauth xdotool imagemagick fonts-liberation
    desktop-file-utils libxml2-utils
)

run_as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

install_packages() {
    local missing=()
    for package in "${PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
            missing+=("$package")
    done
    if [ ${#missing[@]} -eq 0 ]; then
        echo "setup: all Debian packages are installed"
        return
    fi
    echo "setup: installing ${missing[*]}"
    run_as_root apt-get update
    run_as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends \
        "${missing[@]}"
}

mode="${1:-}"
install_packages
[ "$mode" = "--deps-only" ] && exit 0

data_home="${XDG_DATA_HOME:-$HOME/.local/share}"
prefix="$HOME/.local"
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DSV_BUILD_TESTS=OFF -DSV_BUILD_BENCH=OFF \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_INSTALL_DATADIR="$data_home"
cmake --build build/release
cmake --install build/release
echo "setup: installed $prefix/bin/sonovis; install directory $data_home/sonovis"

# The menu and the file manager read caches of the entries and icons; refresh them when the
# tools are there (a desktop without them reads the folders directly).
if command -v update-desktop-database >/dev/null; then
    update-desktop-database -q "$data_home/applications" || true
fi
if command -v gtk-update-icon-cache >/dev/null && [ -f "$data_home/icons/hicolor/index.theme" ]; then
    gtk-update-icon-cache -q -t "$data_home/icons/hicolor" || true
fi
# Double-clicking a MIDI file opens the show, unless the user chose another program for them.
if command -v xdg-mime >/dev/null && [ -z "$(xdg-mime query default audio/midi 2>/dev/null)" ]; then
    xdg-mime default sonovis.desktop audio/midi audio/x-midi || true
fi
echo "setup: desktop entry $data_home/applications/sonovis.desktop, manual page: man sonovis"
case ":$PATH:" in
    *":$prefix/bin:"*) ;;
    *) echo "setup: add $prefix/bin to PATH (the desktop entry starts 'sonovis' from there)" ;;
esac

if [ "$mode" = "--run" ]; then
    exec "$prefix/bin/sonovis" "$data_home/sonovis/FUNK.MID"
fi
