#!/usr/bin/env bash
# Fails when an ELF file under BIN_DIR has an RPATH or RUNPATH entry that is empty or
# relative (the loader resolves both against the current directory). Every entry must be
# absolute or start with $ORIGIN.
#
#   runpath_check.sh READELF BIN_DIR
set -euo pipefail
readelf="$1"
bin="$2"
checked=0
bad=0
while IFS= read -r -d '' file; do
    [ "$(head -c 4 "$file" | od -An -c | tr -d ' ')" = '177ELF' ] || continue
    checked=$((checked + 1))
    # One line per RPATH / RUNPATH tag; files without one have nothing to check.
    while IFS= read -r line; do
        value="${line#*[}"
        value="${value%]}"
        # Split at ':' keeping empty fields: a leading, trailing or doubled ':' gives one.
        IFS=':' read -r -a entries <<< "$value:"
        [ "${#entries[@]}" -gt 0 ] || entries=("")
        for entry in "${entries[@]}"; do
            case "$entry" in
                '$ORIGIN'* | /*) ;;
                *)
                    echo "FAIL: $file: search path entry '$entry' in '$value'" >&2
                    bad=$((bad + 1))
                    break
                    ;;
            esac
        done
    done < <("$readelf" -d "$file" | grep -E '\((RPATH|RUNPATH)\)' || true)
done < <(find "$bin" -type f \( -name '*.so' -o -perm -u+x \) -print0)
echo "checked $checked ELF files"
[ "$checked" -gt 0 ] || { echo "FAIL: no ELF files in $bin: build first" >&2; exit 1; }
[ "$bad" -eq 0 ] || { echo "FAIL: $bad bad search path entries: the loader would search the current directory" >&2; exit 1; }
echo "PASS"
