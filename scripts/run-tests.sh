#!/usr/bin/env bash
# Builds and runs every test headless: the format check, the normal build, the
# AddressSanitizer + UndefinedBehaviorSanitizer build, the ThreadSanitizer build of the
# threaded parts, the fuzz targets for a bounded time, and the Debian package's checks.
set -euo pipefail
cd "$(dirname "$0")/.."

echo "== format check"
mapfile -t sources < <(git ls-files '*.cpp' '*.h' '*.c' 2>/dev/null || find . -name '*.cpp' -o -name '*.h')
clang-format --dry-run --Werror "${sources[@]}"

# Tests that need a display share one virtual X server for the whole run.
run_ctest() {
  local preset=$1; shift
  xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" \
    ctest --preset "$preset" --parallel 2 "$@"
}

for preset in default asan; do
  echo "== build ($preset)"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
done

echo "== fuzz (bounded)"
scripts/fuzz.sh

echo "== ThreadSanitizer (the threaded parts without a media engine or a web view)"
# The skin generator runs inside the build; Qt itself is not instrumented, so reports from
# the build's tools are not ours.
TSAN_OPTIONS="report_bugs=0 exitcode=0" cmake --preset tsan >/dev/null
TSAN_OPTIONS="report_bugs=0 exitcode=0" cmake --build --preset tsan --target kuv_thread_test prefetch_test
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
  ctest --preset tsan --tests-regex 'kuv_thread_test|prefetch_test' --output-on-failure

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
echo "== tests (asan)"
run_ctest asan
echo "== tests (normal build)"
run_ctest default
echo "== Debian package (built from the normal build and checked)"
scripts/package.sh
