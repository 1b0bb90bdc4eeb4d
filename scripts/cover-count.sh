#!/usr/bin/env bash
# cover-count.sh: count the instructions each exact covering method spends on
# covering tables, one solve at a time under callgrind (a count, not a clock,
# so two runs on a busy machine agree).
#
# usage: scripts/cover-count.sh [-b BUILD] [-m METHODS] [-t SECONDS] [-o OUT.tsv] TABLE|DIR ...
#   TABLE|DIR  OR-Library files, or directories searched for *.txt; the
#              minimiser's tables come from 'BUILD/bench/CoverTables dump DIR
#              file.pla ...' (build with -DKAON_BUILD_BENCH=ON)
#   -b BUILD   build directory holding bench/CoverTables (default: build)
#   -m METHODS covering methods, separated by blanks (default: "1 3 4")
#   -t S       CPU seconds per solve, as callgrind stretches them (default: 0, none)
#   -o OUT     the table (default: cover-count.tsv)
#
# Columns: table, method, cost, status (optimal | not proven), instructions
# (those of kaon::SolveCoveringWithin and everything it calls). A summary goes
# to standard output: per method the tables, the total count, and the tables
# on which the method takes strictly the fewest / ties the fewest / takes more
# than the fewest. Exit status 0, or 2 for a bad command line or a missing tool.
set -u
export LC_ALL=C

build=build
methods="1 3 4"
seconds=0
out=cover-count.tsv
while getopts "b:m:t:o:" opt; do
    case $opt in
        b) build=$OPTARG ;;
        m) methods=$OPTARG ;;
        t) seconds=$OPTARG ;;
        o) out=$OPTARG ;;
        *) exit 2 ;;
    esac
done
shift $((OPTIND - 1))
[ $# -gt 0 ] || { echo "usage: $0 [-b BUILD] [-m METHODS] [-t SECONDS] [-o OUT.tsv] TABLE|DIR ..." >&2; exit 2; }
tool=$(realpath "$build/bench/CoverTables" 2>/dev/null)
[ -x "$tool" ] || { echo "$0: $tool not found (configure with -DKAON_BUILD_BENCH=ON)" >&2; exit 2; }
command -v valgrind >/dev/null || { echo "$0: valgrind not found (apt-get install valgrind)" >&2; exit 2; }

# Absolute names, one realpath for all: the solves run in a scratch directory.
readarray -t tables < <(for arg in "$@"; do
    if [ -d "$arg" ]; then find "$arg" -name '*.txt' | sort; else printf '%s\n' "$arg"; fi
done | xargs -d '\n' realpath)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf 'table\tmethod\tcost\tstatus\tinstructions\n' > "$out"
for m in $methods; do
    mkdir -p "$work/$m"
    # One profile per solve, dumped as the solve returns; nothing counted outside.
    (cd "$work/$m" && valgrind --tool=callgrind --collect-atstart=no \
        --toggle-collect='kaon::SolveCoveringWithin*' --dump-before=CoverTablesSolved \
        --callgrind-out-file=profile.%p "$tool" solve "$m" "$seconds" \
        "${tables[@]}" > results.txt 2> valgrind.log) ||
        { echo "$0: method $m failed, see below" >&2; tail -5 "$work/$m/valgrind.log" >&2; }
    pid=$(ls "$work/$m" | sed -n 's/^profile\.\([0-9]*\)$/\1/p' | head -1)
    awk -v dir="$work/$m" -v pid="$pid" -v m="$m" '{
        count = 0; file = dir "/profile." pid "." NR
        while ((getline line < file) > 0) if (line ~ /^totals:/) { split(line, f, " "); count = f[2] }
        close(file)
        name = $1; sub(/\.txt$/, "", name)
        printf "%s\t%s\t%s\t%s\t%s\n", name, m, $2, $3 == "optimal" ? "optimal" : "not_proven", count
    }' "$work/$m/results.txt" >> "$out"
done

awk -F'\t' 'NR > 1 {
        key = $1; n[$2]++; total[$2] += $5; count[key, $2] = $5; seen[key] = 1
        if (!(key in least) || $5 < least[key]) least[key] = $5
    }
    END {
        for (key in seen) {
            ties = 0
            for (m in n) if ((key, m) in count && count[key, m] == least[key]) ties++
            for (m in n) {
                if (!((key, m) in count)) continue
                if (count[key, m] > least[key]) more[m]++
                else if (ties == 1) fewest[m]++
                else tied[m]++
            }
        }
        printf "method\ttables\tinstructions\tfewest\ttied\tmore\n"
        for (m in n) printf "%s\t%d\t%.0f\t%d\t%d\t%d\n", m, n[m], total[m], fewest[m], tied[m], more[m]
    }' "$out" | sort
