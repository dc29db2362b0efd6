#!/usr/bin/env bash
# The bash completion loads, completes the options (the show's and the render's) and their
# values, and knows exactly the generators that the installed plug-ins list.
#
#   completion_check.sh DATA_DIR BIN_DIR
set -euo pipefail
. "$(dirname "$0")/desktop_lib.sh"
data="$1"
bin="$2"
desktop_private_home "$bin"

# complete WORD... : the completions bash offers for the last word of "sonovis WORD...".
complete_line() {
    bash --norc --noprofile -c '
        source "$1" || exit 3
        shift
        complete -p sonovis >/dev/null || exit 4
        COMP_WORDS=(sonovis "$@")
        COMP_CWORD=$(( ${#COMP_WORDS[@]} - 1 ))
        _sonovis 2>/dev/null || true
        printf "%s\n" "${COMPREPLY[@]}"' completion "$data/sonovis.bash-completion" "$@"
}

# offers EXPECTED WORD... : whether EXPECTED is among the completions of WORD... (read whole
# first: a grep that stops early would break the pipe, which pipefail counts as a failure).
offers() {
    local expected="$1" offered
    shift
    offered=$(complete_line "$@")
    grep -qxF -- "$expected" <<<"$offered"
}

[ "$(complete_line --sc)" = $'--scale\n--scan' ] || fail "--sc completes to: $(complete_line --sc)"
offers auto --scale '' || fail "--scale does not offer auto"
offers --preset --render out --song x --pre || fail "no --preset for --render"
offers 'Musical\ Grid' --render out --generator mus ||
    fail "--generator mus completes to: $(complete_line --render out --generator mus)"
offers 'The\ Rose' --render out --generator 'the ' || fail "no The Rose"

# Every option of the help is offered (after --render for the render's own).
missing=""
while read -r option; do
    offers "$option" "$option" || offers "$option" --render out "$option" ||
        missing="$missing $option"
done < <(help_options "$bin")
[ -z "$missing" ] || fail "the completion does not offer:$missing"

# The generators: the catalogue of the installed plug-ins, in its order.
installed=$("$bin/sonovis" --help | sed -n 's/^  [0-9][0-9]*  //p')
[ -n "$installed" ] || fail "sonovis --help lists no generators from $bin"
offered=$(bash --norc --noprofile -c 'source "$1"; printf "%s\n" "${_sonovis_generators[@]}"' \
    completion "$data/sonovis.bash-completion")
[ "$installed" = "$offered" ] || fail "the completion's generators differ from the catalogue:
$(diff <(echo "$installed") <(echo "$offered"))"

# A song: MIDI files and folders, not other files.
mkdir -p "$work/songs/sub"
touch "$work/songs/a.mid" "$work/songs/B.MID" "$work/songs/notes.txt"
[ "$(complete_line "$work/songs/" | sort)" = "$(printf '%s\n' "$work/songs/B.MID" \
    "$work/songs/a.mid" "$work/songs/sub" | sort)" ] ||
    fail "a song completes to: $(complete_line "$work/songs/")"
echo PASS
