#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for SECONDS each (`make fuzz`). A crash input is left in
# build/fuzz/fuzz-long/<target>/; add it to the target's seeds and to its decoder's tests.
# Usage: fuzz-all.sh BUILD_DIR SECONDS
set -euo pipefail
build=$1 seconds=$2
here=$(cd "$(dirname "$0")" && pwd)
status=0
while read -r name binary seeds; do
  [[ -n "$name" ]] || continue
  echo "fuzz: $name for ${seconds}s"
  "$here/fuzz-run.sh" "$binary" "$seeds" "$build/fuzz-long/$name" -max_total_time="$seconds" -print_final_stats=1 </dev/null || status=1
done <"$build/fuzz_targets.txt"
exit $status
