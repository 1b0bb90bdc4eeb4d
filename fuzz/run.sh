#!/usr/bin/env bash
# Builds the PLA reader fuzz target in build-fuzz and runs it for N seconds
# (default 60) on a copy of the seed corpus. Usage: fuzz/run.sh [seconds]
set -euo pipefail

seconds="${1:-60}"
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-fuzz"

if ! command -v clang++ >/dev/null; then
  apt-get update -qq && apt-get install -y -qq clang libclang-rt-dev >/dev/null
fi

cmake -S "$root" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKAON_BUILD_TESTS=OFF -DKAON_BUILD_FUZZ=ON >/dev/null
cmake --build "$build" --target ReadPLAFuzz -j2

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp -r "$root/fuzz/corpus" "$work/corpus"
cd "$work"
"$build/ReadPLAFuzz" -max_total_time="$seconds" -max_len=8192 -rss_limit_mb=2048 -print_final_stats=1 corpus
