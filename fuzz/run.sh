#!/usr/bin/env bash
# Builds the libFuzzer targets in build-fuzz and runs each for N seconds
# (default 60) on a copy of its seed corpus: the PLA reader (fuzz/corpus),
# the whole minimiser with the checker (fuzz/minimise-corpus), and kaon-cover's
# reader and solvers against exhaustive search (fuzz/cover-corpus).
# Usage: fuzz/run.sh [seconds]
set -euo pipefail

seconds="${1:-60}"
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-fuzz"

if ! command -v clang++ >/dev/null; then
  apt-get update -qq && apt-get install -y -qq clang libclang-rt-dev >/dev/null
fi

cmake -S "$root" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKAON_BUILD_TESTS=OFF -DKAON_BUILD_FUZZ=ON >/dev/null
cmake --build "$build" --target ReadPLAFuzz MinimiseFuzz CoverFuzz -j2

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp -r "$root/fuzz/corpus" "$work/corpus"
cp -r "$root/fuzz/minimise-corpus" "$work/minimise-corpus"
cp -r "$root/fuzz/cover-corpus" "$work/cover-corpus"
cd "$work"
# Corpus paths are absolute: the minimiser target works in a directory of its own.
"$build/ReadPLAFuzz" -max_total_time="$seconds" -max_len=8192 -rss_limit_mb=2048 -print_final_stats=1 "$work/corpus"
"$build/MinimiseFuzz" -max_total_time="$seconds" -max_len=256 -timeout=60 -rss_limit_mb=2048 -print_final_stats=1 \
  "$work/minimise-corpus"
"$build/CoverFuzz" -max_total_time="$seconds" -max_len=1024 -timeout=60 -rss_limit_mb=2048 -print_final_stats=1 \
  "$work/cover-corpus"
