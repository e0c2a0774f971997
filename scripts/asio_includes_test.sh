#!/usr/bin/env bash
# Asio is included through shell/core/runtime/asio.hpp only, so that every file sees it after the
# standard library's configuration and one allocation scheme holds everywhere.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if found=$(grep -rlE '^\s*#\s*include\s*<asio[/.]' --include='*.cpp' --include='*.hpp' \
    "$root/engine" "$root/shell" "$root/computers" "$root/cli" "$root/bench" | grep -v '/shell/core/runtime/asio\.hpp$'); then
  echo "FAIL: include \"shell/core/runtime/asio.hpp\" instead of Asio's headers in:"
  echo "$found"
  exit 1
fi
echo "ok: Asio is included through shell/core/runtime/asio.hpp only"
