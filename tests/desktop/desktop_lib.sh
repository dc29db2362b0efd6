# Shared by the desktop checks: failure, and a private home whose install path names the
# build's program folder (which holds the plug-ins), so that "sonovis --help" lists them.
fail() { echo "FAIL: $*" >&2; exit 1; }

desktop_private_home() {
    work="$(mktemp -d)"
    trap 'rm -rf "$work"' EXIT
    export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
    mkdir -p "$HOME" "$XDG_CONFIG_HOME/sonovis"
    printf '[SonoVis]\nInstallPath=%s\n' "$1" > "$XDG_CONFIG_HOME/sonovis/sonovis.ini"
}

# Every option the program's help names, one a line.
help_options() {
    "$1/sonovis" --help | grep -o -- '--[a-z][a-z0-9-]*' | sort -u
}
