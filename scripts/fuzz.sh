#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz preset: clang, AddressSanitizer and
# UndefinedBehaviorSanitizer) in build-fuzz and runs each for a bounded time. A crash, a
# sanitizer report or a hang fails the script.
#   TOVRA_FUZZ_SECONDS  seconds per target (default 30)
#   TOVRA_FUZZ_BUILD    build folder (default build-fuzz beside this script's checkout)
set -euo pipefail
cd "$(dirname "$0")/.."

build=${TOVRA_FUZZ_BUILD:-$PWD/build-fuzz}
seconds=${TOVRA_FUZZ_SECONDS:-30}
targets=(fuzz_kuv_store fuzz_kuv_container fuzz_kuv_forged fuzz_gps fuzz_gsensor)

cmake --preset fuzz -B "$build" >/dev/null
cmake --build "$build" --target "${targets[@]}" kuv_fuzz_seeds -j2

corpus=$build/fuzz/corpus
"$build/fuzz/kuv_fuzz_seeds" "$corpus"
for target in "${targets[@]}"; do
  echo "== fuzz $target (${seconds} s)"
  mkdir -p "$corpus/$target" "$build/fuzz/artifacts/$target"
  "$build/fuzz/$target" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 \
    -artifact_prefix="$build/fuzz/artifacts/$target/" -print_final_stats=1 "$corpus/$target"
done
