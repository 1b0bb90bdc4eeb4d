#!/usr/bin/env bash
# regress.sh: run kaon over PLA files with several option sets, prove every
# result with kaon-verify, and write one TSV row per file and option set.
#
# usage: scripts/regress.sh [-b BUILD] [-o OUT.tsv] [-t SECONDS] [-O SETS] [-l LIST] [-s SEED] [-k DIR] [-n] [FILE|DIR ...]
#   FILE|DIR  PLA files, or directories searched for *.pla (default: tests/data/corpus)
#   -b BUILD  build directory holding kaon and kaon-verify (default: build)
#   -o OUT    the table (default: regress.tsv)
#   -t S      timeout per run in seconds (default: 120)
#   -O SETS   option sets separated by ',' ('' is the default options); the
#             default list is "$DEFAULT_SETS" below
#   -l LIST   also take the files named in LIST (one per line, relative to the
#             list's directory; '#' starts a comment)
#   -s SEED   the covering heuristic's seed for every run (default 1), so
#             that two runs of the script can be compared result for result
#   -k DIR    keep each run's implpool.pla and result.pla as
#             DIR/LABEL/OPTIONS/ (OPTIONS with blanks as '_'; 'default')
#   -n        do not run espresso
#
# Columns: file, options, status, terms, literals, output_cost, cpu_s,
# verified, then espresso's esp_status, esp_terms, esp_literals, esp_cpu_s,
# esp_verified for the same file (the same on every row of that file), and
# exact: kaon's -exact verdict, "proven", "bound N" (not proven, N the lower
# bound in terms) or "-" for a run without it.
#   status    ok | not available (kaon refused the option set as not built) |
#             timeout | error: <kaon's first message line> | report differs (kaon's
#             report disagrees with the file it wrote)
#   terms, literals, output_cost   counted in the result file itself
#   cpu_s     user + system CPU of the whole process, as for espresso
#   verified  yes | NO | error | - (no result to check)
# Espresso runs in strict mode: each file is first rewritten as type fr by
# 'espresso -Decho -o fr' (not timed), so that an on-set minterm that is also
# listed as don't-care must be covered, as kaon must. Its result is proven by
# kaon-verify against the original file too. Espresso is taken from $ESPRESSO,
# else /opt/peers/bin/espresso, else espresso on PATH.
#
# A summary per option set goes to standard output. Exit status 0 when every
# run ended ok (or not available) and every result was proven; 1 otherwise; 2
# for a bad command line.
set -u
export LC_ALL=C
DEFAULT_SETS=',-IE 0,-IE 2,-IE 3,-IE 4,-IR 0,-IR 2,-IR 3,-CP 1,-CP 2,-CP 3,-CDFC 50,-CDFC 50 -DF 0'

root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build out=regress.tsv limit=120 sets=$DEFAULT_SETS list='' use_espresso=1 seed=1 keep=''
usage() { sed -n '5p' "$0" | sed 's/^# /usage: /' >&2; exit 2; }
while getopts 'b:o:t:O:l:s:k:n' opt; do
    case $opt in
        b) build=$OPTARG ;;
        o) out=$OPTARG ;;
        t) limit=$OPTARG ;;
        O) sets=$OPTARG ;;
        l) list=$OPTARG ;;
        s) seed=$OPTARG ;;
        k) keep=$OPTARG ;;
        n) use_espresso=0 ;;
        *) usage ;;
    esac
done
shift $((OPTIND - 1))

kaon=$build/kaon verify=$build/kaon-verify
for exe in "$kaon" "$verify"; do
    [ -x "$exe" ] || { echo "regress: no executable $exe (build first, or give -b)" >&2; exit 2; }
done
kaon=$(cd "$(dirname "$kaon")" && pwd)/kaon
verify=$(cd "$(dirname "$verify")" && pwd)/kaon-verify
espresso=''
if [ $use_espresso = 1 ]; then
    for e in "${ESPRESSO:-}" /opt/peers/bin/espresso "$(command -v espresso 2> /dev/null)"; do
        [ -n "$e" ] && [ -x "$e" ] && { espresso=$e; break; }
    done
fi

# The files, as "label<TAB>path": a directory's files are labelled by their
# path below it, a list's by the line, a lone file by its path as given.
work=$(mktemp -d "${TMPDIR:-/tmp}/kaon-regress.XXXXXX")
trap 'rm -rf "$work"' EXIT
[ $# -eq 0 ] && [ -z "$list" ] && set -- "$root/tests/data/corpus"
for arg in "$@"; do
    if [ -d "$arg" ]; then
        (cd "$arg" && find . -name '*.pla' -type f | sed 's|^\./||' | sort) |
            while IFS= read -r rel; do printf '%s\t%s\n' "$rel" "$arg/$rel"; done
    elif [ -f "$arg" ]; then
        printf '%s\t%s\n' "$arg" "$arg"
    else
        echo "regress: no file or directory $arg" >&2
        exit 2
    fi
done > "$work/files" || exit 2
if [ -n "$list" ]; then
    [ -f "$list" ] || { echo "regress: no list $list" >&2; exit 2; }
    listdir=$(dirname "$list")
    sed 's/#.*//; s/[[:space:]]*$//; /^$/d' "$list" | while IFS= read -r rel; do
        [ -f "$listdir/$rel" ] || { echo "regress: $list names a missing file $rel" >&2; exit 2; }
        printf '%s\t%s\n' "$rel" "$listdir/$rel"
    done >> "$work/files" || exit 2
fi
IFS=',' read -r -a setlist <<< "$sets,"

# run DIR CMD...: runs CMD in DIR under the timeout with stdout, stderr, exit
# status and CPU seconds (user + system, children included) in DIR.
run() {
    local dir=$1
    shift
    local TIMEFORMAT='%3U %3S'
    { time (cd "$dir" && timeout -k 5 "$limit" "$@" > stdout 2> stderr; echo $? > rc); } 2> "$dir/time"
    awk '{ printf "%.3f", $1 + $2 }' "$dir/time" > "$dir/cpu"
}

# counts FILE: "terms<TAB>literals<TAB>output cost" of a written PLA file.
counts() {
    awk '!/^[.#]/ && NF >= 1 { t++; l += gsub(/[01]/, "", $1); c += gsub(/1/, "", $2) }
         END { printf "%d\t%d\t%d", t, l, c }' "$1"
}

# proven SOURCE RESULT: yes, NO or error, from kaon-verify's exit status.
proven() {
    "$verify" "$1" "$2" > "$work/verify.out" 2>&1
    case $? in
        0) echo yes ;;
        1) echo NO; sed 's/^/regress:   /' "$work/verify.out" >&2 ;;
        *) echo error; sed 's/^/regress:   /' "$work/verify.out" >&2 ;;
    esac
}

# first line of a message, fit for one TSV field
oneline() { head -1 "$1" | tr '\t\r' '  '; }

# espresso PATH: the five espresso fields of one file.
espresso_row() {
    local src=$1 d=$work/esp
    if [ -z "$espresso" ]; then
        printf 'not run\t\t\t\t-'
        return
    fi
    rm -rf "$d" && mkdir "$d"
    run "$d" "$espresso" -Decho -o fr "$src"
    case $(cat "$d/rc") in
        0) ;;
        124 | 137) printf 'timeout (rewrite as fr)\t\t\t\t-'; return ;;
        *) printf 'error (rewrite as fr): %s\t\t\t\t-' "$(oneline "$d/stderr")"; return ;;
    esac
    mv "$d/stdout" "$d/strict.pla"
    run "$d" "$espresso" strict.pla
    case $(cat "$d/rc") in
        0) printf 'ok\t%s\t%s\t%s' "$(counts "$d/stdout" | cut -f1,2)" "$(cat "$d/cpu")" "$(proven "$src" "$d/stdout")" ;;
        124 | 137) printf 'timeout\t\t\t%s\t-' "$(cat "$d/cpu")" ;;
        *) printf 'error: %s\t\t\t\t-' "$(oneline "$d/stderr")" ;;
    esac
}

# kaon_row PATH OPTIONS: the six kaon fields after the options.
kaon_row() {
    local src=$1 opts=$2 d=$work/kaon rc
    rm -rf "$d" && mkdir "$d"
    # shellcheck disable=SC2086 # an option set is split into its words
    run "$d" "$kaon" -seed "$seed" $opts "$src" result.pla
    rc=$(cat "$d/rc")
    sed -n 's/^Exact: proven minimum$/proven/p; s/^Exact: not proven (lower bound \([0-9]*\) terms)$/bound \1/p' \
        "$d/stdout" > "$work/exact"
    [ -s "$work/exact" ] || echo - > "$work/exact"
    if [ -n "$keep" ]; then
        local kept=$keep/$label/$(printf '%s' "${opts:-default}" | tr ' ' '_')
        mkdir -p "$kept" && cp -f "$d"/implpool.pla "$d"/result.pla "$kept"/ 2> /dev/null
    fi
    if [ "$rc" = 124 ] || [ "$rc" = 137 ]; then
        printf 'timeout\t\t\t\t%s\t-' "$(cat "$d/cpu")"
    elif [ "$rc" != 0 ] && grep -qi 'not implemented\|not available' "$d/stderr"; then
        printf 'not available\t\t\t\t\t-'
    elif [ "$rc" != 0 ] || [ ! -f "$d/result.pla" ]; then
        printf 'error: %s\t\t\t\t%s\t-' "$(oneline "$d/stderr")" "$(cat "$d/cpu")"
    else
        local figures reported status=ok
        figures=$(counts "$d/result.pla")
        reported=$(awk -F': ' '/^Result terms: /{t=$2} /^Result literals: /{l=$2}
                              /^Result output cost: /{c=$2} END { printf "%s\t%s\t%s", t, l, c }' "$d/stdout")
        [ "$figures" = "$reported" ] || status="report differs: $reported"
        printf '%s\t%s\t%s\t%s' "$status" "$figures" "$(cat "$d/cpu")" "$(proven "$src" "$d/result.pla")"
    fi
}

src_abs() { case $1 in /*) echo "$1" ;; *) echo "$PWD/$1" ;; esac }

printf 'file\toptions\tstatus\tterms\tliterals\toutput_cost\tcpu_s\tverified\tesp_status\tesp_terms\tesp_literals\tesp_cpu_s\tesp_verified\texact\n' > "$out"
while IFS=$'\t' read -r label path; do
    src=$(src_abs "$path")
    esp=$(espresso_row "$src")
    for opts in "${setlist[@]}"; do
        row="$label	${opts:-default}	$(kaon_row "$src" "$opts")	$esp	$(cat "$work/exact")"
        printf '%s\n' "$row" >> "$out"
        printf '%s\n' "$row" | cut -f1-8 >&2   # progress
    done
done < "$work/files"

# Per option set: how the runs ended, and against espresso on the files both
# finished (terms and literals summed, files where kaon has fewer / as many /
# more terms).
awk -F'\t' '
    NR == 1 { next }
    {
        o = $2; if (!(o in runs)) order[++n] = o
        runs[o]++; st = $3; sub(/:.*/, "", st); ended[o, st]++
        if ($8 == "yes") yes[o]++; else if ($8 == "NO") no[o]++
        if ($3 == "ok") { cpu[o] += $7 }
        if ($3 == "ok" && $9 == "ok") {
            both[o]++; kt[o] += $4; kl[o] += $5; et[o] += $10; el[o] += $11; ec[o] += $12; kc[o] += $7
            if ($4 < $10) better[o]++; else if ($4 == $10) same[o]++; else worse[o]++
        }
    }
    END {
        printf "%-10s %5s %5s %5s %7s %5s %5s %6s %4s %8s | %5s %7s %7s %8s %8s %8s %8s %s\n",
            "options", "runs", "ok", "n/a", "timeout", "error", "other", "proven", "NOT", "cpu_s",
            "files", "terms", "esp", "literals", "esp", "cpu_s", "esp", "terms fewer/same/more"
        for (i = 1; i <= n; i++) {
            o = order[i]
            other = runs[o] - ended[o, "ok"] - ended[o, "not available"] - ended[o, "timeout"] - ended[o, "error"]
            printf "%-10s %5d %5d %5d %7d %5d %5d %6d %4d %8.2f | %5d %7d %7d %8d %8d %8.2f %8.2f %d/%d/%d\n", o, runs[o],
                ended[o, "ok"], ended[o, "not available"], ended[o, "timeout"], ended[o, "error"], other, yes[o], no[o],
                cpu[o], both[o], kt[o], et[o], kl[o], el[o], kc[o], ec[o], better[o], same[o], worse[o]
        }
        printf "(after the bar: the files that kaon and espresso both finished, their sums)\n"
    }' "$out"

# Success: every run ok or not available, every result proven.
awk -F'\t' 'NR > 1 && !(($3 == "ok" && $8 == "yes") || $3 == "not available") { bad = 1 } END { exit bad }' "$out"
