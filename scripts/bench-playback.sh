#!/usr/bin/env bash
# Builds and runs the player's CPU benchmark: two-channel playback against a gst-launch-1.0
# pipeline that only decodes and converts the same file. The clip is made once into the
# cache folder (default: the user's cache folder, tovra-bench).
#   scripts/bench-playback.sh [build folder] [cache folder]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
cache=${2:-${XDG_CACHE_HOME:-$HOME/.cache}/tovra-bench}
cmake --preset default -B "$build" >/dev/null
cmake --build "$build" --target player_cpu_bench -j2
export TOVRA_AUDIO_SINK=${TOVRA_AUDIO_SINK:-fakesink}
xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" "$build/bench/player_cpu_bench" "$cache"
