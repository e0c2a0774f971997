#!/usr/bin/env bash
# Installs whatever Debian packages from packages.txt are missing; does nothing when all are present.
# A package counts as present when it is installed or when an installed package provides it (a
# nodejs build that bundles npm provides and conflicts with Debian's npm, so npm is then left alone).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
mapfile -t wanted < <(grep -vE '^\s*(#|$)' "$here/packages.txt")
present=$(dpkg-query -W -f='${db:Status-Abbrev} ${Package} ${Provides}\n' 2>/dev/null |
  awk '$1 == "ii" { for (i = 2; i <= NF; i++) { sub(/:.*/, "", $i); if ($i !~ /^\(/) print $i } }' |
  tr -d ',' | sort -u)
missing=()
for pkg in "${wanted[@]}"; do
  grep -qxF "$pkg" <<<"$present" || missing+=("$pkg")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0
echo "installing: ${missing[*]}"
sudo_cmd=()
[[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
