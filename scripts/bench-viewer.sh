#!/usr/bin/env bash
# Builds and runs the viewer's benchmarks on a 1080p + 720p card (made once into the cache
# folder, default: the user's cache folder, tovra-bench):
#   scripts/bench-viewer.sh open    [runs]   cold open vs a first-frame decode, UI stall, warm open
#   scripts/bench-viewer.sh advance [runs]   gap at auto-advance to the next recording waiting
#                                            aside, beside the recording's own picture spacing
#   scripts/bench-viewer.sh soak    [count]  descriptors and memory while playing, with the next
#                                            recording waiting aside, over 100 auto-advances
#   scripts/bench-viewer.sh cpu              playback CPU against gst-launch (bench-playback.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
mode=${1:-open}
shift || true
build=${TOVRA_BUILD:-build}
if [ "$mode" = cpu ]; then
  exec scripts/bench-playback.sh "$build"
fi
cmake --preset default -B "$build" >/dev/null
cmake --build "$build" --target viewer_bench -j2
export TOVRA_AUDIO_SINK=${TOVRA_AUDIO_SINK:-fakesink}
xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" "$build/bench/viewer_bench" "$mode" "$@"
