#!/usr/bin/env bash
# crosscheck.sh: hold kaon-verify against the ABC-based checker verify_pla.sh
# on many results per PLA file, correct and broken, and report where the two
# verdicts differ.
#
# usage: scripts/crosscheck.sh [-b BUILD] [-o OUT.tsv] [-t SECONDS] [-e SECONDS] [-k KINDS] [FILE|DIR ...]
#   FILE|DIR  PLA files, or directories searched for *.pla (default: tests/data/corpus)
#   -b BUILD  build directory holding kaon and kaon-verify (default: build)
#   -o OUT    the table (default: crosscheck.tsv)
#   -t S      timeout per checker run (default: 300)
#   -e S      timeout per espresso run (default: 120); a file whose espresso
#             runs time out gets only the echo and emptied results
#   -k KINDS  the results to check, from the list below (default: all of
#             them); "mutant" stands for dropped, widened and switched in turn
#             from file to file
# Needs espresso and verify_pla.sh: $ESPRESSO or /opt/peers/bin/espresso, and
# $VERIFY_PLA or /work/shared/tools/verify_pla.sh (install with peers.sh).
#
# The results of each file:
#   echo      kaon -nomin (the source itself; '1' rows only count)
#   strict    espresso on the file rewritten as type fr (must cover every on-set minterm)
#   plain     espresso on the file as it is (may leave on-set minterms listed as dc uncovered)
#   dropped   strict without its middle term
#   widened   strict with the first fixed literal of its middle term made '-'
#   switched  strict with the first '1' output of its middle term made '0'
#   emptied   no term at all
# Columns: file, result, kaon-verify verdict and CPU seconds, verify_pla verdict
# and CPU seconds, agree. A verdict is eq, NOT, error or timeout. Exit status 0
# when every pair of verdicts agrees.
set -u
export LC_ALL=C
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build out=crosscheck.tsv limit=300 esp_limit=120
kinds='echo strict plain dropped widened switched emptied'
while getopts 'b:o:t:e:k:' opt; do
    case $opt in
        b) build=$OPTARG ;;
        o) out=$OPTARG ;;
        t) limit=$OPTARG ;;
        e) esp_limit=$OPTARG ;;
        k) kinds=$OPTARG ;;
        *) sed -n '5p' "$0" >&2; exit 2 ;;
    esac
done
shift $((OPTIND - 1))
[ $# -eq 0 ] && set -- "$root/tests/data/corpus"
kaon=$(cd "$build" && pwd)/kaon verify=$(cd "$build" && pwd)/kaon-verify
espresso=${ESPRESSO:-/opt/peers/bin/espresso}
peer=${VERIFY_PLA:-/work/shared/tools/verify_pla.sh}
for exe in "$kaon" "$verify" "$espresso" "$peer"; do
    [ -x "$exe" ] || { echo "crosscheck: no executable $exe" >&2; exit 2; }
done
work=$(mktemp -d "${TMPDIR:-/tmp}/kaon-crosscheck.XXXXXX")
trap 'rm -rf "$work"' EXIT

# verdict CMD...: "verdict<TAB>cpu seconds" of a checker run.
verdict() {
    local TIMEFORMAT='%3U %3S' rc
    { time (timeout -k 5 "$limit" "$@" > "$work/out" 2>&1; echo $? > "$work/rc"); } 2> "$work/time"
    rc=$(cat "$work/rc")
    case $rc in
        0) printf eq ;;
        1) printf NOT ;;
        124 | 137) printf timeout ;;
        *) printf error ;;
    esac
    awk '{ printf "\t%.3f", $1 + $2 }' "$work/time"
}

# mutate KIND IN OUT: one broken variant of a result file.
mutate() {
    awk -v kind="$1" '
        !/^[.#]/ && NF >= 2 { rows[++n] = $0; next }
        { other[NR] = $0; at[NR] = n }
        END {
            mid = int((n + 1) / 2)
            for (k = 1; k <= n; k++) {
                if (k != mid) continue
                split(rows[k], f, /[ \t|]+/)
                if (kind == "widened") { match(f[1], /[01]/); if (RSTART) f[1] = substr(f[1], 1, RSTART - 1) "-" substr(f[1], RSTART + 1) }
                if (kind == "switched") { match(f[2], /1/); if (RSTART) f[2] = substr(f[2], 1, RSTART - 1) "0" substr(f[2], RSTART + 1) }
                rows[k] = (kind == "dropped") ? "" : f[1] " " f[2]
            }
            # header lines first, then the rows, then the rest; .p is dropped as the count may change
            for (i = 1; i <= NR; i++) if ((i in other) && at[i] == 0 && other[i] !~ /^\.p/) print other[i]
            for (k = 1; k <= n; k++) if (rows[k] != "") print rows[k]
            print ".e"
        }' "$2" > "$3"
}

for arg in "$@"; do
    if [ -d "$arg" ]; then
        (cd "$arg" && find . -name '*.pla' -type f | sed 's|^\./||' | sort) | while IFS= read -r rel; do printf '%s\t%s\n' "$rel" "$arg/$rel"; done
    else
        printf '%s\t%s\n' "$arg" "$arg"
    fi
done > "$work/files"

printf 'file\tresult\tkaon_verify\tkv_cpu_s\tverify_pla\tvp_cpu_s\tagree\n' > "$out"
mutants=(dropped widened switched) count=0
while IFS=$'\t' read -r label src; do
    mutant=${mutants[count % 3]}
    count=$((count + 1))
    case $src in /*) ;; *) src=$PWD/$src ;; esac
    r=$work/r
    rm -rf "$r" && mkdir "$r"
    (cd "$r" && "$kaon" -nomin "$src" echo.pla > /dev/null 2>&1)
    if timeout "$esp_limit" "$espresso" -Decho -o fr "$src" > "$r/fr.pla" 2> /dev/null; then
        timeout "$esp_limit" "$espresso" "$r/fr.pla" > "$r/strict.pla" 2> /dev/null || rm -f "$r/strict.pla"
    fi
    timeout "$esp_limit" "$espresso" "$src" > "$r/plain.pla" 2> /dev/null || rm -f "$r/plain.pla"
    if [ -f "$r/strict.pla" ]; then
        for kind in dropped widened switched; do mutate "$kind" "$r/strict.pla" "$r/$kind.pla"; done
    fi
    awk '/^\.(i|o|ilb|ob) / { print } END { print ".e" }' "$src" > "$r/emptied.pla"
    for kind in ${kinds/mutant/$mutant}; do
        [ -f "$r/$kind.pla" ] || continue
        a=$(verdict "$verify" "$src" "$r/$kind.pla")
        b=$(verdict "$peer" "$src" "$r/$kind.pla")
        # verify_pla reads rows only in the plain two-field form: a source in
        # the other classic forms (split or carried rows) goes to it as kaon
        # -nomin wrote it.
        if [ "${b%%	*}" = error ] && [ -f "$r/echo.pla" ]; then b=$(verdict "$peer" "$r/echo.pla" "$r/$kind.pla"); fi
        same=no
        [ "${a%%	*}" = "${b%%	*}" ] && same=yes
        printf '%s\t%s\t%s\t%s\t%s\n' "$label" "$kind" "$a" "$b" "$same" | tee -a "$out" >&2
    done
done < "$work/files"

awk -F'\t' 'NR > 1 {
        n++; agree += ($7 == "yes"); kv += $4; vp += $6
        key = $2 " " $3 "/" $5; seen[key]++
    }
    END {
        printf "%d results, %d verdicts agree; CPU seconds: kaon-verify %.2f, verify_pla %.2f\n", n, agree, kv, vp
        for (k in seen) printf "  %-24s %d\n", k, seen[k]
    }' "$out" | sort
awk -F'\t' 'NR > 1 && $7 != "yes" { bad = 1 } END { exit bad }' "$out"
