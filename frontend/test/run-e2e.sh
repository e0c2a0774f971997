#!/bin/sh
# Runs the browser suites of a folder with as many suites at once as the machine has cores for:
# each suite is a browser, the engine server and the fake service, so one per two cores, one to four.
# Usage: run-e2e.sh NODE FOLDER
workers=$(( $(nproc) / 2 ))
[ "$workers" -ge 1 ] || workers=1
[ "$workers" -le 4 ] || workers=4
exec "$1" --test --test-concurrency="$workers" "$2"
