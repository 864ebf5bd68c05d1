#!/usr/bin/env bash
# Builds and runs the benchmarks (bench/), each printing its figures beside a reference measured in
# the same run. Not part of the test suite.   scripts/bench.sh [name-filter]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${TESSARO_BUILD:-$root/build}
"$root/scripts/setup.sh"
filter=${1:-}
shopt -s nullglob
for bench in "$build"/bin/bench_*; do
    [ -x "$bench" ] || continue
    case "$(basename "$bench")" in *"$filter"*) ;; *) continue ;; esac
    echo "=== $(basename "$bench")"
    QT_QPA_PLATFORM=offscreen "$bench"
done
