#!/usr/bin/env bash
# Installs the Debian packages of scripts/packages.txt that are missing and makes the
# locales the tests run under; does nothing when all are present. Uses apt-get and
# localedef as root, sudo otherwise.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
mapfile -t wanted < <(grep -v -E '^\s*(#|$)' "$here/packages.txt")
missing=()
for p in "${wanted[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -q
  "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The number and unit tests run under desktop languages that write a decimal comma, a
# measurement system in miles and the camera's own language; a locale that is already
# there is left as it is.
have=$(locale -a 2>/dev/null | tr 'A-Z' 'a-z')
for l in de_DE fr_FR en_US en_GB ko_KR; do
  grep -qx "$(echo "$l.utf8" | tr 'A-Z' 'a-z')" <<<"$have" && continue
  echo "Making the locale $l.UTF-8"
  "${sudo_cmd[@]}" localedef -i "$l" -c -f UTF-8 -A /usr/share/locale/locale.alias "$l.UTF-8"
done
