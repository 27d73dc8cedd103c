#!/usr/bin/env bash
# Makes the demo card (once; a half-made one is made again) and starts the viewer on it.
set -euo pipefail
cd "$(dirname "$0")/.."
bin=build/bin
if [ ! -f demo-card/.complete ]; then
  rm -rf demo-card
  "$bin/kuvcard" make-demo demo-card
  touch demo-card/.complete
fi
exec "$bin/tovra-viewer" --card "$PWD/demo-card"
