#!/usr/bin/env bash
# Builds and runs the viewer's benchmarks on a 1080p + 720p card (made once into the cache
# folder, default: the user's cache folder, tovra-bench):
#   scripts/bench-viewer.sh open    [runs]   cold open vs a first-frame decode, UI stall, warm open
#   scripts/bench-viewer.sh open-slow [runs] the same on a copy of the card read at 20 MiB/s
#                                            (TOVRA_SLOWCARD_MIBS), page cache dropped before
#                                            every cold open and peer run (root; see
#                                            scripts/slowcard.sh)
#   scripts/bench-viewer.sh advance [runs]   gap at auto-advance to the next recording waiting
#                                            aside, beside the recording's own picture spacing
#   scripts/bench-viewer.sh soak    [count]  descriptors and memory while playing, with the next
#                                            recording waiting aside, over 100 auto-advances
#   scripts/bench-viewer.sh memory  [count]  memory and threads idle, playing and with the next
#                                            recording aside beside a bare pipeline, then over
#                                            `count` opens and auto-advances: on this machine's
#                                            processors, then on two
#   scripts/bench-viewer.sh stills  [runs]   longest UI stall while a pair of evidence stills is
#                                            saved (S), beside the same stills made on the UI
#                                            thread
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
if [ "$mode" = stills ]; then
  cmake --build "$build" --target still_bench -j2
  exec xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" "$build/bench/still_bench" "$@"
fi
if [ "$mode" = memory ]; then
  cmake --build "$build" --target memory_bench -j2
  for cpus in "$(nproc)" 2; do
    echo "== on $cpus processors"
    taskset -c "0-$((cpus - 1))" xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" \
      "$build/bench/memory_bench" "$@"
  done
  exit
fi
if [ "$mode" = open-slow ]; then
  # The card is copied onto a loop-mounted file system whose reads the kernel holds to the
  # set speed; the peer's AVI is made there too, so both read the same slow card.
  card=$(xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" "$build/bench/viewer_bench" card |
    tail -n 1)
  slow=${TOVRA_SLOWCARD_DIR:-/tmp/tovra-slowcard}
  trap 'scripts/slowcard.sh down "$slow"' EXIT
  mnt=$(scripts/slowcard.sh up "$slow" 1536)
  [ -d "$mnt/card" ] || cp -a "$card" "$mnt/card"
  TOVRA_BENCH_CARD="$mnt/card" TOVRA_BENCH_PEER_DIR="$mnt" TOVRA_BENCH_DROP_CACHES=1 \
    scripts/slowcard.sh run "$slow" "${TOVRA_SLOWCARD_MIBS:-20}" \
    xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" "$build/bench/viewer_bench" open "$@"
  exit
fi
xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" "$build/bench/viewer_bench" "$mode" "$@"
