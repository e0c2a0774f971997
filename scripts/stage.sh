#!/bin/sh
# Runs one stage of the build or the tests and prints its wall time as "stage NAME: N s", the
# line that scripts/ci-budget.sh collects. Usage: stage.sh NAME COMMAND [ARGUMENT ...]
name=$1
shift
start=$(date +%s)
status=0
"$@" || status=$?
echo "stage $name: $(( $(date +%s) - start )) s"
exit $status
