#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer (gcc) in a build folder of
# its own and runs the whole test suite on it, as scripts/test.sh does. Any memory error or
# undefined behaviour fails the test that hit it. Leaks inside third-party libraries that we cannot
# free are listed, each with its reason, in scripts/sanitizer-suppressions/lsan.supp.
#   TESSARO_SANITIZE_BUILD  build folder (default: build-sanitize)
#   TESSARO_JOBS            parallel compile jobs (default: all cores)
# Extra arguments go to ctest (for example -R tst_term_base).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${TESSARO_SANITIZE_BUILD:-$root/build-sanitize}
jobs=${TESSARO_JOBS:-$(nproc)}
"$root/scripts/setup.sh" --no-build
start=$(date +%s)
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSARO_SANITIZE=ON \
    -DTESSARO_BUILD_BENCH=OFF
cmake --build "$build" -j "$jobs"
built=$(date +%s)
supp="$root/scripts/sanitizer-suppressions"
# Qt and the libraries it loads are not built with ASan; their own allocations and the
# ld.so-managed plugin loading are outside our reach, hence the suppressions, never in our code.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:halt_on_error=1:detect_odr_violation=0:strict_string_checks=0:${ASAN_OPTIONS:-}"
export LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0:${LSAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$supp/ubsan.supp:${UBSAN_OPTIONS:-}"
status=0
xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp -noreset" \
    dbus-run-session -- "$root/scripts/desktop-session.sh" \
    ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)" "$@" || status=$?
echo "[sanitize] build $(( built - start )) s, suite $(( $(date +%s) - built )) s"
exit $status
