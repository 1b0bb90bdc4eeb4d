#!/usr/bin/env bash
# sizes.sh: what sizes kaon handles, and how fast. Runs kaon on generated
# functions across a range of inputs, terms and outputs and prints a table.
#
# usage: scripts/sizes.sh [-b BUILD] [-d OUTDIR] [-t SECONDS] [-m MIB] [--full]
#   -b BUILD   build directory holding kaon (default: build)
#   -d OUTDIR  where the table and the generated files go (default: sizes-out)
#   -t S       limit per run in CPU seconds (default: 120)
#   -m MIB     run kaon with -mem MIB (default: kaon's own ceiling, half the
#              physical memory)
#   --full     also the large members (1000 terms of 1024 and 5000 inputs,
#              10,000 and 100,000 terms of 32 inputs, 100,000 of 24, 16 outputs
#              with 10,000 terms); most of them end at the limit
#
# The functions come from scripts/genpla.py (random terms, half of the input
# positions '-', seed 1), in four series:
#   inputs   8 to 5000 inputs, 3 outputs, 20 terms
#   terms    24 inputs, 4 outputs, 10 to 10,000 terms
#   outputs  24 inputs, 1000 terms, 1, 4 and 16 outputs
#   exact    -exact on 8, 16 and 24 inputs, 1 and 4 outputs, 10 and 100 terms
# Each runs once with the default options and -seed 1 (the exact series with
# -exact). Columns: series, inputs, outputs, source terms, options, pool size
# (the terms of implpool.pla), result terms, CPU seconds (user + system),
# peak memory (maximum resident set, MiB) and status: ok, timeout, not enough
# memory (kaon's own "Not enough memory" message), killed (by a signal other
# than the limit's) or error (with kaon's first message line). Writes
# OUTDIR/sizes.tsv and prints it as a table. Needs python3 and a C++ compiler
# (for the timing helper of scripts/measure.sh). Benchmarks only: the
# machine's load shows in the figures.
set -u
export LC_ALL=C
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build outdir=sizes-out limit=120 mem='' full=0
usage() { sed -n '5p' "$0" | sed 's/^# /usage: /' >&2; exit 2; }
args=()
for a in "$@"; do
    if [ "$a" = --full ]; then full=1; else args+=("$a"); fi
done
set -- "${args[@]+"${args[@]}"}"
while getopts 'b:d:t:m:' opt; do
    case $opt in
        b) build=$OPTARG ;;
        d) outdir=$OPTARG ;;
        t) limit=$OPTARG ;;
        m) mem=$OPTARG ;;
        *) usage ;;
    esac
done
shift $((OPTIND - 1))
[ $# -eq 0 ] || usage
kaon=$(cd "$build" 2> /dev/null && pwd)/kaon
[ -x "$kaon" ] || { echo "sizes: no executable $kaon (build first, or give -b)" >&2; exit 2; }
mkdir -p "$outdir/gen" || exit 2
outdir=$(cd "$outdir" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/kaon-sizes.XXXXXX")
trap 'rm -rf "$work"' EXIT
. "$root/scripts/measure.sh"
measure_setup "$work" || { echo "sizes: cannot compile the timing helper" >&2; exit 2; }

# The runs, as "series inputs outputs terms options" ('-' for no options).
runs=$work/runs
{
    for n in 8 16 32 64 128 256 512 1024 2048 5000; do echo "inputs $n 3 20 -"; done
    [ $full = 1 ] && for n in 1024 5000; do echo "inputs $n 3 1000 -"; done
    for p in 10 100 1000 10000; do echo "terms 24 4 $p -"; done
    [ $full = 1 ] && echo "terms 24 4 100000 -" && for p in 10000 100000; do echo "terms 32 4 $p -"; done
    for o in 1 4 16; do echo "outputs 24 $o 1000 -"; done
    [ $full = 1 ] && echo "outputs 24 16 10000 -"
    for n in 8 16 24; do
        for o in 1 4; do
            for p in 10 100; do echo "exact $n $o $p -exact"; done
        done
    done
} > "$runs"

# terms of a written PLA file
terms() { awk '!/^[.#]/ && NF >= 1 { t++ } END { print t + 0 }' "$1" 2> /dev/null || echo 0; }

tsv=$outdir/sizes.tsv
printf 'series\tinputs\toutputs\tterms\toptions\tpool\tresult\tcpu_s\tpeak_mib\tstatus\n' > "$tsv"
while read -r series n o p opts; do
    src=$outdir/gen/n${n}_o${o}_p$p.pla
    [ -f "$src" ] || "$root/scripts/genpla.py" "$n" "$o" "$p" "$src" || exit 2
    d=$work/run
    rm -rf "$d" && mkdir -p "$d"
    set -- "$kaon" -seed 1
    [ -n "$mem" ] && set -- "$@" -mem "$mem"
    [ "$opts" = - ] || set -- "$@" "$opts"
    read -r st cpu kb < <(measure "$limit" "$d" "$@" "$src" result.pla)
    case $st in
        ok) status=ok ;;
        error) if grep -q 'Not enough memory' "$d/stderr"; then status='not enough memory'
               else status="error: $(grep -v '^\.\.' "$d/stderr" | head -1 | tr '\t' ' ')"; fi ;;
        *) status=$st ;;
    esac
    shown=$opts pool=- result=-
    [ "$opts" = - ] && shown=''

    [ -f "$d/implpool.pla" ] && pool=$(terms "$d/implpool.pla")
    [ $st = ok ] && result=$(terms "$d/result.pla")
    printf '%s\t%d\t%d\t%d\t%s\t%s\t%s\t%.2f\t%.1f\t%s\n' "$series" "$n" "$o" "$p" "$shown" "$pool" "$result" \
        "$cpu" "$(awk -v k="$kb" 'BEGIN { print k / 1024 }')" "$status" >> "$tsv"
    tail -1 "$tsv" >&2
done < "$runs"

column -t -s $'\t' "$tsv"
