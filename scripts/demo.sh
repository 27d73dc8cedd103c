#!/usr/bin/env bash
# Makes the demo card (once the card tool exists) and starts the viewer on it.
set -euo pipefail
cd "$(dirname "$0")/.."
bin=build/bin
args=()
if [ -x "$bin/kuvcard" ]; then
  if [ ! -f demo-card/.complete ]; then
    rm -rf demo-card
    "$bin/kuvcard" make-demo demo-card
    touch demo-card/.complete
  fi
  if "$bin/tovra-viewer" --help 2>/dev/null | grep -q -- '--card'; then
    args=(--card "$PWD/demo-card")
  fi
fi
exec "$bin/tovra-viewer" "${args[@]}"
