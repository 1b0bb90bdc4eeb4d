#!/usr/bin/env bash
# exact-table.sh: run 'kaon -exact' over PLA files and prove every result
# with kaon-verify; one TSV row per file.
#
# usage: scripts/exact-table.sh [-b BUILD] [-t SECONDS] [-o OUT.tsv] FILE ...
#   -b BUILD  build directory holding kaon and kaon-verify (default: build)
#   -t S      kaon's time limit (-t S); the run is killed after 2 S + 10 s of wall time (default 60)
#   -o OUT    the table (default: exact.tsv)
#
# Columns: file, status (ok | timeout | error: <first message line>), cpu_s
# (user + system of the whole process), terms, literals, proven (yes | no),
# lower_bound, verified (yes | NO | -).
set -u
export LC_ALL=C
build=build; limit=60; out=exact.tsv
while getopts "b:t:o:" opt; do
    case $opt in
        b) build=$OPTARG ;;
        t) limit=$OPTARG ;;
        o) out=$OPTARG ;;
        *) exit 2 ;;
    esac
done
shift $((OPTIND - 1))
build=$(cd "$build" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf 'file\tstatus\tcpu_s\tterms\tliterals\tproven\tlower_bound\tverified\n' > "$out"
for f in "$@"; do
    src=$(cd "$(dirname "$f")" && pwd)/$(basename "$f")
    rm -f "$work"/*
    status=ok
    ( cd "$work" && exec /usr/bin/time -f '%U %S' -o "$work/time" timeout $((2 * limit + 10)) \
        "$build/kaon" -exact -t "$limit" "$src" result.pla > "$work/out" 2> "$work/err" )
    rc=$?
    if [ $rc -eq 124 ]; then status=timeout
    elif [ $rc -ne 0 ]; then status="error: $(grep -v '^[0-9.]*; ' "$work/err" | head -1)"; fi
    cpu=$(awk 'NR==1 && NF==2 {printf "%.2f", $1 + $2}' "$work/time" 2>/dev/null)
    terms=-; literals=-; proven=-; bound=-; verified=-
    if [ $rc -eq 0 ]; then
        terms=$(sed -n 's/^Result terms: //p' "$work/out")
        literals=$(sed -n 's/^Result literals: //p' "$work/out")
        if grep -q '^Exact: proven minimum' "$work/out"; then proven=yes; bound=$terms
        else proven=no; bound=$(sed -n 's/^Exact: not proven (lower bound \([0-9]*\) terms)/\1/p' "$work/out"); fi
        if "$build/kaon-verify" "$src" "$work/result.pla" > /dev/null 2>&1; then verified=yes; else verified=NO; fi
    fi
    printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$f" "$status" "${cpu:--}" "$terms" "$literals" "$proven" "$bound" "$verified" >> "$out"
done
