#!/usr/bin/env bash
# The session token commands through the real benthorix-cli: inside a keyring session, a token
# stored by one process is read by the next, cleared, and an empty one refused; without a bus,
# the secret-store failure.
set -euo pipefail
cli=$1
session=$2
fail=0

expect() {  # name, expected, actual
  if [[ "$2" != "$3" ]]; then echo "FAIL $1: expected [$2], got [$3]"; fail=1; else echo "ok   $1"; fi
}

inside=$(mktemp)
trap 'rm -f "$inside"' EXIT
cat >"$inside" <<INNER
set -u
cli=$cli
echo "set=\$(echo '{"token": "t-1"}' | "\$cli" session_token_set 2>&1)"
echo "get=\$("\$cli" session_token_get </dev/null 2>&1)"
echo "clear=\$("\$cli" session_token_clear </dev/null 2>&1)"
echo "again=\$("\$cli" session_token_get </dev/null 2>&1)"
empty=\$(echo '{"token": ""}' | "\$cli" session_token_set 2>&1); echo "empty=\$? \$empty"
missing=\$(echo '{}' | "\$cli" session_token_set 2>&1); echo "missing=\$? \$missing"
echo '{"token": "t-2"}' | "\$cli" session_token_set >/dev/null 2>&1
number=\$(echo '{"token": 7}' | "\$cli" session_token_set 2>&1); echo "number=\$? \$number"
echo "kept=\$("\$cli" session_token_get </dev/null 2>&1)"
INNER
out=$("$session" bash "$inside")
line() { sed -n "s/^$1=//p" <<<"$out"; }
expect "set answers null" "null" "$(line set)"
expect "a new process reads the token" '"t-1"' "$(line get)"
expect "clear answers null" "null" "$(line clear)"
expect "after clear nothing is stored" "null" "$(line again)"
expect "an empty token is refused" "1 the session token must not be empty" "$(line empty)"
expect "a missing token is refused" \
  "1 invalid args \`token\` for command \`session_token_set\`: command session_token_set missing required key token" \
  "$(line missing)"
expect "a refused token keeps the old one" '"t-2"' "$(line kept)"
case "$(line number)" in
  "1 invalid args \`token\` for command \`session_token_set\`: invalid type:"*) echo "ok   a number is refused" ;;
  *) echo "FAIL a number is refused: $(line number)"; fail=1 ;;
esac

# No bus at all: the store cannot be reached, and says so within the limit.
start=$(date +%s)
nobus=$(env -u DBUS_SESSION_BUS_ADDRESS DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/benthorix-bus \
  DISPLAY= "$cli" session_token_get </dev/null 2>&1) && status=0 || status=$?
elapsed=$(( $(date +%s) - start ))
case "$nobus" in
  "the desktop's secret store could not be reached: "*) echo "ok   without a bus: $nobus" ;;
  *) echo "FAIL without a bus: [$nobus]"; fail=1 ;;
esac
expect "without a bus the command fails" 1 "$status"
if (( elapsed > 7 )); then echo "FAIL without a bus it took ${elapsed} s"; fail=1; fi
exit $fail
