#!/usr/bin/env bash
# Builds the Debian package from the default build (build/package/*.deb) and checks what it
# holds: lintian on the package (no error), desktop-file-validate on the menu entry and
# appstreamcli on the metainfo, as they stand inside the package.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset default >/dev/null
cmake --build --preset default
rm -rf build/package
(cd build && cpack -G DEB --config CPackConfig.cmake >/dev/null)
deb=$(ls build/package/*.deb)

tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
dpkg-deb -x "$deb" "$tree"
echo "== desktop-file-validate"
desktop-file-validate "$tree"/usr/share/applications/*.desktop
echo "== appstreamcli validate"
appstreamcli validate --no-net "$tree"/usr/share/metainfo/*.metainfo.xml
echo "== lintian"
lintian_args=(--fail-on error)
# lintian refuses root unless told; CI runs as root.
if [ "$(id -u)" -eq 0 ] && lintian --help 2>&1 | grep -q -- --allow-root; then
  lintian_args+=(--allow-root)
fi
lintian "${lintian_args[@]}" "$deb"
echo "package: $deb"
dpkg-deb --field "$deb" Package Version Depends
