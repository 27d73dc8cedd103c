#!/usr/bin/env bash
# Builds the benchmarks in the normal release build and runs them; each prints its figures
# side by side with its peer.
#   TOVRA_BENCH_BUILD  build folder (default build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${TOVRA_BENCH_BUILD:-$PWD/build}
cmake --preset default -B "$build" >/dev/null

echo "== kuv: KUV_Make_Play_File against ffmpeg -c copy"
cmake --build "$build" --target kuv_bench -j2
"$build/bench/kuv_bench"

echo "== clip: the clip engine against ffmpeg concat copy and drawtext + libx264"
cmake --build "$build" --target clip_bench -j2
"$build/bench/clip_bench"

echo "== clip blur: a stamped minute with and without one tracked box, on all processors and on 2"
cmake --build "$build" --target clipblur_bench -j2
"$build/bench/clipblur_bench"

echo "== privacy: tracking on the reduced copy against the full picture, blur and detection costs"
cmake --build "$build" --target privacy_bench -j2
taskset -c 0,1 "$build/bench/privacy_bench"
