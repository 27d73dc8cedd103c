#!/usr/bin/env bash
# Builds and runs every test headless: the format check, the normal build, the
# AddressSanitizer + UndefinedBehaviorSanitizer build, the ThreadSanitizer build of every
# test that starts threads, the fuzz targets for a bounded time, and the Debian package's
# checks.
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

echo "== ThreadSanitizer (the tests that start threads: CTest label threads)"
# The skin generator runs inside the build; Qt itself is not instrumented, so reports from
# the build's tools are not ours. Only the labelled tests (and what they need) are built.
# The window tests that hold the web engine (label webview) stay out: the engine is a
# browser not built for the checker whose own threads it reports by the dozen, and under
# the checker's slowdown their waits, timed for a normal build, run out. The threads they
# start in our code (player, frame mailbox, loading indicator, preparation) run here in
# the player, review player, skin dialog and preparation tests.
TSAN_OPTIONS="report_bugs=0 exitcode=0" cmake --preset tsan >/dev/null
mapfile -t tsan_tests < <(ctest --preset tsan --label-exclude webview --show-only=json-v1 |
  python3 -c 'import json, re, sys
# A test run again in other desktop languages (NAME_de_DE, ...) runs the target NAME.
names = [re.sub(r"_[a-z]{2}_[A-Z]{2}$", "", t["name"]) for t in json.load(sys.stdin)["tests"]]
print("\n".join(dict.fromkeys(names)))')
TSAN_OPTIONS="report_bugs=0 exitcode=0" cmake --build --preset tsan --target "${tsan_tests[@]}"
# Each test reads tests/tsan.supp (set where tests are registered).
run_ctest tsan --label-exclude webview

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
echo "== tests (asan)"
run_ctest asan
echo "== tests (normal build)"
run_ctest default
echo "== Debian package (built from the normal build and checked)"
scripts/package.sh
