#!/usr/bin/env bash
# Makes every picture in docs/screenshots/ from the current build, in one go:
#   scripts/screenshots.sh [OUTDIR]        (default: docs/screenshots)
# The main window's pictures come from the real viewer on the demo card, used with clicks and
# keys on its own X server under openbox (scripts/screenshots.py); the skinned dialogs, lists
# and the skin contact sheet from tovra-skin-shots; the progress window and the completion box
# from tovra-export-shots; the map panel drawn from a map file from the map panel's test.
# The pictures replace the old ones only when every one of them was made.
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-docs/screenshots}")
build=build

cmake --preset default >/dev/null
cmake --build --preset default --target tovra-viewer KUVLib kuvcard tovra_map_pages \
  journey_windowpoints tovra-skin-shots tovra-export-shots tilemap_test

new=$(mktemp -d)
trap 'rm -rf "$new"' EXIT

echo "== the main window (the viewer on the demo card)"
scripts/screenshots.py --program-dir "$build/bin" \
  --points "$build/tests/journey_windowpoints" --out "$new"

# The other programs draw on an X server of their own; the inner script takes the build
# folder and the picture folder as $0 and $1.
echo "== the skinned dialogs, the progress window, the map panel"
# shellcheck disable=SC2016
xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" bash -c '
  set -e
  "$0/tools/tovra-skin-shots" "$1"
  "$0/tools/tovra-export-shots" "$1"
  # The map panel test writes its two pictures into its binary folder.
  env TOVRA_PROGRAM_DIR="$PWD/$0/bin" TOVRA_TEST_BINARY_DIR="$1" TOVRA_SOURCE_DIR="$PWD" \
    QTWEBENGINE_DISABLE_SANDBOX=1 QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu \
    DBUS_SESSION_BUS_ADDRESS="unix:path=$1/no-session-bus" \
    "$0/tests/tilemap_test" \
    --gtest_filter=TileMap.TheMapFileDrawsTheMapOfflineThroughTheViewersScheme \
    >"$1/tilemap.log" 2>&1 || { cat "$1/tilemap.log"; exit 1; }
' "$build" "$new"

mkdir -p "$out"
cp "$new"/*.png "$out"/
echo "pictures written to $out:"
for picture in "$new"/*.png; do
  basename "$picture"
done
