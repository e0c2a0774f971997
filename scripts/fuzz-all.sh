#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for SECONDS each (`make fuzz`), or only the targets named
# in ONLY (a space-separated list). A crash input is left in build/fuzz/fuzz-long/<target>/; add it
# to the target's seeds and to its decoder's tests.
# Usage: fuzz-all.sh BUILD_DIR SECONDS [ONLY]
set -euo pipefail
build=$1 seconds=$2 only=${3:-}
here=$(cd "$(dirname "$0")" && pwd)
status=0
while read -r name binary seeds options; do
  [[ -n "$name" ]] || continue
  if [[ -n "$only" && " $only " != *" $name "* ]]; then continue; fi
  echo "fuzz: $name for ${seconds}s"
  # shellcheck disable=SC2086 # the target's own options, one word each
  "$here/fuzz-run.sh" "$binary" "$seeds" "$build/fuzz-long/$name" $options -max_total_time="$seconds" \
    -print_final_stats=1 </dev/null || status=1
done <"$build/fuzz_targets.txt"
exit $status
