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
if [[ ${#missing[@]} -gt 0 ]]; then
  echo "installing: ${missing[*]}"
  sudo_cmd=()
  [[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The web interface's build tools need Node.js 20.19 or later; Debian 12 ships 18. When the
# system's node is older, Node.js 20 comes from the npm registry into build/node, which the
# Makefile puts first on PATH.
node_ok() {
  "$1" -e 'const [a, b] = process.versions.node.split(".").map(Number); process.exit(a > 20 || (a === 20 && b >= 19) ? 0 : 1)' 2>/dev/null
}
case $(uname -m) in aarch64) NODE_ARCH=arm64 ;; *) NODE_ARCH=x64 ;; esac
local_node="$here/../build/node/node_modules/node-linux-$NODE_ARCH/bin/node"
if ! node_ok node && ! node_ok "$local_node"; then
  echo "installing: Node.js 20 into build/node (the system's node is older than 20.19)"
  mkdir -p "$here/../build/node"
  npm install --prefix "$here/../build/node" --no-audit --no-fund --loglevel=error "node-linux-$NODE_ARCH@^20.19.0" >/dev/null
  node_ok "$local_node" || { echo "install-deps: Node.js 20 did not install" >&2; exit 1; }
fi
