#!/bin/sh
# Entry point on a bare Debian 12 machine: needs nothing but sh. Installs make when it is missing,
# then hands over to the Makefile, which holds every target: ./make.sh run, ./make.sh test.
set -eu
cd "$(dirname "$0")"
if ! command -v make >/dev/null 2>&1; then
  echo "installing: make"
  sudo_cmd=
  [ "$(id -u)" -eq 0 ] || sudo_cmd=sudo
  export DEBIAN_FRONTEND=noninteractive
  $sudo_cmd apt-get update -qq
  $sudo_cmd apt-get install -y -qq --no-install-recommends make
fi
exec make "$@"
