#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz with clang (ASan and UBSan on) in a build folder of its
# own and runs each for a while, starting from its committed seeds. New crash inputs land in
# build-fuzz/findings/<target>/; copy one that shows a fault of ours into tests/fuzz/crashes/<target>/
# once it is fixed, so that the suite replays it.
#   TESSARO_FUZZ_SECONDS   seconds per target (default 60)
#   TESSARO_FUZZ_BUILD     build folder (default: build-fuzz)
# Arguments: target names (default: all).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${TESSARO_FUZZ_BUILD:-$root/build-fuzz}
seconds=${TESSARO_FUZZ_SECONDS:-60}
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(docx pdf glossary_csv settings model_header text_blocks docx_blocks)
"$root/scripts/setup.sh" --no-build
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSARO_FUZZ=ON \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DTESSARO_BUILD_BENCH=OFF -DTESSARO_BUILD_TESTS=ON
cmake --build "$build" -j "${TESSARO_JOBS:-$(nproc)}" --target $(printf 'fuzz_%s ' "${targets[@]}")
export ASAN_OPTIONS="detect_leaks=1:detect_odr_violation=0:${ASAN_OPTIONS:-}"
export LSAN_OPTIONS="suppressions=$root/scripts/sanitizer-suppressions/lsan.supp:print_suppressions=0:${LSAN_OPTIONS:-}"
status=0
for target in "${targets[@]}"; do
    corpus="$build/corpus/$target"
    findings="$build/findings/$target"
    mkdir -p "$corpus" "$findings"
    echo "[fuzz] $target for $seconds s"
    "$build/bin/fuzz_$target" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=4096 \
        -artifact_prefix="$findings/" "$corpus" "$root/tests/fuzz/corpus/$target" || status=$?
done
exit $status
