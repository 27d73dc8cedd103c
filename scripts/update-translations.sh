#!/bin/sh
# Gathers the texts marked for translation in the sources into translations/tovra_en.ts (or
# into the file named as the argument): new texts arrive unfinished (the translation test
# then fails until they are translated), texts no longer in the sources are dropped.
# Run from anywhere; needs qt6-l10n-tools.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
ts=$(realpath -m "${1:-$root/translations/tovra_en.ts}")
lupdate=/usr/lib/qt6/bin/lupdate
cd "$root"
"$lupdate" -silent -no-obsolete -locations none -source-language ko_KR -target-language en \
    -I "$root" app catalogue export playback skin -ts "$ts"
