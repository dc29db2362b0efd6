# Shared pieces of the end-to-end scripts (sourced, not run): a private home for the program
# and a fresh install directory, and the helpers that wait for windows and look at the screen.
#
#   . "$(dirname "$0")/e2e_lib.sh"
#   e2e_setup BIN_DIR [FILE...]   sets $bin, $work, $install and the XDG folders (and HOME);
#                                 copies the plug-ins and FILEs (names in BIN_DIR) to $install
#   e2e_record_install_path DIR   writes InstallPath into the settings-directory sonovis.ini

fail() { echo "FAIL: $*" >&2; exit 1; }

e2e_setup() {
    bin="$1"
    shift
    work="$(mktemp -d)"
    export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
    export XDG_RUNTIME_DIR="$work/run"
    mkdir -p "$HOME" "$XDG_CONFIG_HOME/sonovis" "$XDG_RUNTIME_DIR"
    chmod 700 "$XDG_RUNTIME_DIR"
    install="$work/install"
    mkdir -p "$install"
    cp "$bin"/SV_IMG1.so "$bin"/SV_IMG2.so "$install"/
    for file in "$@"; do
        cp "$bin/$file" "$install"/
    done
}

e2e_record_install_path() {
    printf '[SonoVis]\nInstallPath=%s\n' "$1" > "$XDG_CONFIG_HOME/sonovis/sonovis.ini"
}

wait_for_window() {  # wait_for_window TITLE-REGEX -> prints the window id
    for _ in $(seq 1 150); do
        w=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1 || true)
        if [ -n "$w" ]; then echo "$w"; return 0; fi
        sleep 0.1
    done
    return 1
}

lit_pixels() {  # the number of non-black pixels on the screen, the control bar's place aside
    import -window root "$work/screen.png"
    # The grey bar (640 x 51, centred one pixel above the bottom edge) would count as a picture.
    local size width height
    size=$(identify -format '%w %h' "$work/screen.png")
    width=${size% *}
    height=${size#* }
    local left=$(( (width - 640) / 2 )) top=$(( height - 52 ))
    convert "$work/screen.png" -fill black \
        -draw "rectangle $left,$top $((left + 639)),$((top + 50))" \
        -fill white +opaque black -format '%[fx:round(mean*w*h)]' info:
}
