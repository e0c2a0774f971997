#!/usr/bin/env bash
# Runs a command inside a private session bus with a keyring of its own, unlocked by a test
# password: the desktop program, benthorix-cli or a whole suite, never the user's own keyring.
#
#   keyring-session.sh [--seed-token TOKEN --cli BENTHORIX_CLI] [--] COMMAND [ARG...]
#
# With --seed-token the session token is stored first through `benthorix-cli session_token_set`,
# so that the command starts signed in. The keyring's files live in a temporary home (or in
# BENTHORIX_KEYRING_HOME when set, so that a later session finds the same keyring) and the
# command's exit status is this script's.
set -euo pipefail

if [[ -z "${BENTHORIX_KEYRING_SESSION:-}" ]]; then
  export BENTHORIX_KEYRING_SESSION=1
  exec dbus-run-session -- "$0" "$@"
fi

seed_token=
cli=
while [[ $# -gt 0 ]]; do
  case $1 in
    --seed-token) seed_token=$2; shift 2 ;;
    --cli) cli=$2; shift 2 ;;
    --) shift; break ;;
    *) break ;;
  esac
done
[[ $# -gt 0 ]] || { echo "usage: keyring-session.sh [--seed-token TOKEN --cli BENTHORIX_CLI] [--] COMMAND [ARG...]" >&2; exit 2; }
if [[ -n "$seed_token" && -z "$cli" ]]; then echo "keyring-session.sh: --seed-token needs --cli" >&2; exit 2; fi

home=${BENTHORIX_KEYRING_HOME:-}
owned_home=
if [[ -z "$home" ]]; then
  home=$(mktemp -d)
  owned_home=$home
fi
mkdir -p "$home/data" "$home/config" "$home/cache" "$home/run"
chmod 700 "$home/run"
keyring_pid=
cleanup() {
  [[ -n "$keyring_pid" ]] && kill "$keyring_pid" 2>/dev/null || true
  [[ -n "$keyring_pid" ]] && wait "$keyring_pid" 2>/dev/null || true
  [[ -n "$owned_home" ]] && rm -rf "$owned_home"
}
trap cleanup EXIT

export XDG_DATA_HOME=$home/data XDG_CONFIG_HOME=$home/config XDG_CACHE_HOME=$home/cache XDG_RUNTIME_DIR=$home/run
# The published test password: this keyring holds test tokens only.
printf '%s' "${BENTHORIX_KEYRING_PASSWORD:-benthorix-test-keyring}" |
  gnome-keyring-daemon --foreground --unlock --components=secrets >"$home/keyring.log" 2>&1 &
keyring_pid=$!

is_up() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q "boolean true"
}
for _ in $(seq 100); do
  is_up && break
  kill -0 "$keyring_pid" 2>/dev/null || { cat "$home/keyring.log" >&2; echo "keyring-session.sh: the keyring did not start" >&2; exit 1; }
  sleep 0.1
done
is_up || { echo "keyring-session.sh: the keyring did not appear on the session bus" >&2; exit 1; }

if [[ -n "$seed_token" ]]; then
  jq -cn --arg token "$seed_token" '{token: $token}' | "$cli" session_token_set >/dev/null
fi

status=0
"$@" || status=$?
exit $status
