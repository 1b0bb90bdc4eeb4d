#!/usr/bin/env bash
# scp-vs-cbc.sh: solve OR-Library set-covering problems with kaon-cover and
# with CBC side by side, one process at a time, each within the same CPU
# seconds, and write one TSV row per problem.
#
# usage: scripts/scp-vs-cbc.sh [-b BUILD] [-m METHOD] [-t SECONDS] [-o OUT.tsv] PROBLEM.txt ...
#   -b BUILD   build directory holding kaon-cover (default: build)
#   -m METHOD  kaon-cover's covering method (default: 4)
#   -t S       CPU seconds for each solver (default: 120)
#   -o OUT     the table (default: scp-vs-cbc.tsv)
#
# Columns: problem, then for kaon-cover and for CBC: cost, status (optimal
# | not_proven), lower bound, CPU seconds (user + system of the process; CBC's
# includes reading its LP file). A summary line per solver (problems proven,
# CPU in all) goes to standard output. Needs cbc (Debian coinor-cbc).
set -u
export LC_ALL=C

root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build method=4 limit=120 out=scp-vs-cbc.tsv
while getopts 'b:m:t:o:' opt; do
    case $opt in
        b) build=$OPTARG ;;
        m) method=$OPTARG ;;
        t) limit=$OPTARG ;;
        o) out=$OPTARG ;;
        *) exit 2 ;;
    esac
done
shift $((OPTIND - 1))
[ $# -gt 0 ] || { sed -n '6p' "$0" | sed 's/^# /usage: /' >&2; exit 2; }
command -v cbc > /dev/null || { echo "$0: cbc not found (apt-get install coinor-cbc)" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cpu() { awk '{ printf "%.2f", $1 + $2 }' "$work/time"; }

printf 'problem\tkaon_cost\tkaon_status\tkaon_bound\tkaon_cpu_s\tcbc_cost\tcbc_status\tcbc_bound\tcbc_cpu_s\n' > "$out"
for problem in "$@"; do
    name=$(basename "$problem" .txt)
    /usr/bin/time -f '%U %S' -o "$work/time" "$build/kaon-cover" -CP "$method" -t "$limit" "$problem" \
        > "$work/kaon" 2> /dev/null
    kaon=$(awk 'NR == 1 { cost = $1 } NR == 3 { if ($1 == "optimal") { s = "optimal"; b = cost } else { s = "not_proven"; b = $2 } }
                END { printf "%s\t%s\t%s", cost, s, b }' "$work/kaon")
    kaon_cpu=$(cpu)
    "$root/scripts/scp-lp.py" "$problem" > "$work/model.lp"
    /usr/bin/time -f '%U %S' -o "$work/time" cbc "$work/model.lp" sec "$limit" solve > "$work/cbc" 2>&1
    cbcrow=$(awk '/^Result - Optimal/ { s = "optimal" } /^Result - Stopped/ { s = "not_proven" }
                  /^Objective value:/ { cost = $3 + 0 } /^Lower bound:/ { b = $3 }
                  END { if (s == "optimal") b = cost; printf "%s\t%s\t%s", cost, s, b }' "$work/cbc")
    printf '%s\t%s\t%s\t%s\t%s\n' "$name" "$kaon" "$kaon_cpu" "$cbcrow" "$(cpu)" | tee -a "$out"
done >&2

awk -F'\t' 'NR > 1 { n++; if ($3 == "optimal") kp++; if ($7 == "optimal") cp++; kc += $5; cc += $9 }
    END { printf "kaon-cover: %d of %d proven, %.1f s CPU\ncbc:        %d of %d proven, %.1f s CPU\n", kp, n, kc, cp, n, cc }' "$out"
