#!/usr/bin/env bash
# bench.sh: kaon against espresso, side by side, on the corpus and on
# generated families of wide and of many-term functions.
#
# usage: scripts/bench.sh [-b BUILD] [-d OUTDIR] [-t SECONDS] [-f FAMILIES] [-c] [-q] [FILE|DIR ...]
#   FILE|DIR   PLA files or directories searched for *.pla (default: tests/data/corpus)
#   -b BUILD   build directory holding kaon (default: build)
#   -d OUTDIR  where the table, the plot and the generated files go (default: bench-out)
#   -t S       limit per run in CPU seconds (default: 300)
#   -f LIST    generated families, separated by ',' (default: wide3,wide10,split):
#                wide3   3 outputs, 20 terms, 100 200 400 800 1600 inputs
#                wide10  10 outputs, 200 terms, 100 200 400 800 1600 inputs
#                split   30 and 60 inputs, 5 outputs, 10000 and 100000 terms:
#                        a function of random terms of about 9 literals (40
#                        at 30 inputs, 10 at 60), written as that many pieces
#                        (genpla.py -b), as a large file dumped from a
#                        smaller function is. The off-set grows about as
#                        9^(terms per output) where the terms share few
#                        inputs: at 60 inputs 40 terms (20 an output) give
#                        one that neither program builds, 10 give one of
#                        a few thousand cubes
#                many    as split, but every term random and independent
#                        (half its inputs '-'): its off-set explodes (1000
#                        such terms of 30 inputs have 2.2 million off-set
#                        cubes) and neither program finishes; kept as a
#                        reference, not in the default list
#              'none' runs no family
#   -c         corpus only (same as -f none)
#   -q         quick: the families without their largest members
#
# Each file is run by kaon (default options, -seed 1) and then by espresso in
# strict on-set mode: the file is first rewritten as type fr by
# 'espresso -Decho -o fr' (not timed), so that both cover every on-set
# minterm. CPU time is user + system of the process, peak memory its maximum
# resident set. Writes OUTDIR/bench.tsv with the columns
#   file  inputs outputs terms  size  kaon_s esp_s  ratio  kaon_kb esp_kb  kaon_terms esp_terms  status
# (size = terms x (inputs + outputs) of the source; ratio = kaon_s / esp_s,
# both floored at 2 ms, '-' where either did not finish), prints it with the
# geometric mean of the ratio and the files over 2x, and plots the ratio
# against the size to OUTDIR/ratio.png when gnuplot is installed (Debian:
# gnuplot-nox).
# Benchmarks only: the machine's load shows in every figure; run it on a
# quiet machine and compare runs made in one go.
set -u
export LC_ALL=C
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build outdir=bench-out limit=300 families=wide3,wide10,split quick=0
usage() { sed -n '5p' "$0" | sed 's/^# /usage: /' >&2; exit 2; }
while getopts 'b:d:t:f:cq' opt; do
    case $opt in
        b) build=$OPTARG ;;
        d) outdir=$OPTARG ;;
        t) limit=$OPTARG ;;
        f) families=$OPTARG ;;
        c) families=none ;;
        q) quick=1 ;;
        *) usage ;;
    esac
done
shift $((OPTIND - 1))
kaon=$(cd "$build" 2> /dev/null && pwd)/kaon
espresso=${ESPRESSO:-/opt/peers/bin/espresso}
[ -x "$kaon" ] || { echo "bench: no executable $kaon (build first, or give -b)" >&2; exit 2; }
[ -x "$espresso" ] || espresso=$(command -v espresso) || { echo "bench: no espresso" >&2; exit 2; }
mkdir -p "$outdir/gen" || exit 2
outdir=$(cd "$outdir" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/kaon-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

# The files, as "label<TAB>path".
list=$work/files
: > "$list"
[ $# -eq 0 ] && set -- "$root/tests/data/corpus"
for arg in "$@"; do
    if [ -d "$arg" ]; then
        (cd "$arg" && find . -name '*.pla' -type f | sed 's|^\./||' | sort) |
            while IFS= read -r rel; do printf '%s\t%s\n' "$rel" "$(cd "$arg" && pwd)/$rel"; done >> "$list"
    elif [ -f "$arg" ]; then
        printf '%s\t%s\n' "$arg" "$(cd "$(dirname "$arg")" && pwd)/$(basename "$arg")" >> "$list"
    else
        echo "bench: no file or directory $arg" >&2
        exit 2
    fi
done
# gen NAME INPUTS OUTPUTS TERMS [GENPLA OPTIONS]: a generated member (seed 1),
# listed once written.
gen() {
    local f=$outdir/gen/$1.pla
    [ -f "$f" ] || "$root/scripts/genpla.py" "${@:5}" "$2" "$3" "$4" "$f" || exit 2
    printf 'gen/%s\t%s\n' "$1" "$f" >> "$list"
}
IFS=',' read -r -a famlist <<< "$families"
for fam in "${famlist[@]}"; do
    case $fam in
        none) ;;
        wide3) for n in 100 200 400 800 1600; do
                   [ $quick = 1 ] && [ $n -gt 800 ] && continue
                   gen "wide3_n$n" $n 3 20
               done ;;
        wide10) for n in 100 200 400 800 1600; do
                    [ $quick = 1 ] && [ $n -gt 400 ] && continue
                    gen "wide10_n$n" $n 10 200
                done ;;
        many) for n in 30 60; do
                  for p in 10000 100000; do
                      [ $quick = 1 ] && [ $p -gt 10000 ] && continue
                      gen "many_n${n}_p$p" $n 5 $p
                  done
              done ;;
        split) for n in 30 60; do
                   b=$([ $n = 30 ] && echo 40 || echo 10)
                   for p in 10000 100000; do
                       [ $quick = 1 ] && [ $p -gt 10000 ] && continue
                       gen "split_n${n}_b${b}_p$p" $n 5 $p -b $b -d "$([ $n = 30 ] && echo 0.7 || echo 0.85)"
                   done
               done ;;
        *) echo "bench: unknown family $fam" >&2; exit 2 ;;
    esac
done

# The timing helper (scripts/measure.sh).
. "$root/scripts/measure.sh"
measure_setup "$work" || { echo "bench: cannot compile the timing helper" >&2; exit 2; }

# kaon_s / esp_s, both floored at 2 ms; '-' unless both programs finished,
# as a time cut short by a limit or a failure says nothing of the ratio
ratio() {
    [ "$1" = ok ] || { echo -; return; }
    awk -v a="$2" -v b="$3" 'BEGIN { a = a < 0.002 ? 0.002 : a; b = b < 0.002 ? 0.002 : b; printf "%.3f", a / b }'
}

# terms of a written PLA file
terms() { awk '!/^[.#]/ && NF >= 1 { t++ } END { print t + 0 }' "$1" 2> /dev/null || echo 0; }

tsv=$outdir/bench.tsv
printf 'file\tinputs\toutputs\tterms\tsize\tkaon_s\tesp_s\tratio\tkaon_kb\tesp_kb\tkaon_terms\tesp_terms\tstatus\n' > "$tsv"
while IFS=$'\t' read -r label path; do
    read -r ni no np < <(awk '/^\.i /{i=$2} /^\.o /{o=$2} !/^[.#]/ && NF >= 1 {p++} END {print i+0, o+0, p+0}' "$path")
    k=$work/k e=$work/e
    rm -rf "$k" "$e" && mkdir -p "$k" "$e"
    read -r kst ks kkb < <(measure "$limit" "$k" "$kaon" -seed 1 "$path" result.pla)
    if (cd "$e" && timeout -k 5 "$limit" "$espresso" -Decho -o fr "$path" > strict.pla 2> /dev/null); then
        read -r est es ekb < <(measure "$limit" "$e" "$espresso" strict.pla)
    else
        est='rewrite-failed' es=0 ekb=0   # the off-set as type fr could not be written in time
    fi
    status=ok
    [ "$kst" = ok ] || status="kaon $kst"
    [ "$est" = ok ] || status="${status/ok/} espresso $est"
    printf '%s\t%d\t%d\t%d\t%d\t%s\t%s\t%s\t%d\t%d\t%d\t%d\t%s\n' "$label" "$ni" "$no" "$np" $((np * (ni + no))) \
        "$ks" "$es" "$(ratio "$status" "$ks" "$es")" \
        "$kkb" "$ekb" "$(terms "$k/result.pla")" "$(terms "$e/stdout")" "${status# }" >> "$tsv"
    tail -1 "$tsv" >&2
done < "$list"

column -t -s $'\t' "$tsv"
awk -F'\t' 'NR > 1 && $13 == "ok" {
        n++; lg += log($8); ks += $6; es += $7
        if ($8 > 2) over = over " " $1 "(" $8 ")"
        if ($9 > $10) mem++
    }
    END {
        if (n == 0) { print "no file finished by both"; exit }
        printf "files %d  geometric mean of kaon/espresso %.3f (2 ms floor)  total CPU kaon %.2f s espresso %.2f s\n", n, exp(lg / n), ks, es
        printf "over 2x:%s\n", over == "" ? " none" : over
        printf "files where kaon peaks above espresso in memory: %d\n", mem
    }' "$tsv"

if command -v gnuplot > /dev/null; then
    awk -F'\t' 'NR > 1 && $13 == "ok" { print $5, $8, ($1 ~ /^gen\//) ? 1 : 0 }' "$tsv" > "$work/points"
    gnuplot <<PLOT
set terminal pngcairo size 1000,650 noenhanced
set output '$outdir/ratio.png'
set title 'kaon / espresso CPU time per function (2 ms floor)'
set xlabel 'function size: terms x (inputs + outputs)'
set ylabel 'CPU time ratio kaon / espresso'
set logscale xy
set grid
set key outside right top
plot '$work/points' using 1:(\$3 == 0 ? \$2 : 1/0) title 'corpus' with points pt 7 ps 0.8, \
     '$work/points' using 1:(\$3 == 1 ? \$2 : 1/0) title 'generated' with points pt 5 ps 1.0, \
     1 title 'equal' with lines lt 0, 2 title '2x' with lines lt 1 lc rgb 'red'
PLOT
    echo "plot: $outdir/ratio.png"
else
    echo "bench: gnuplot not installed (Debian: gnuplot-nox), no plot" >&2
fi
