#!/usr/bin/env bash
# Runs one libFuzzer target from its seed folder in a fresh work folder (new inputs and crash files
# land there, never among the seeds). Usage: fuzz-run.sh [--canary] TARGET SEEDS WORK [options...]
# --canary: the target must be stopped by a sanitizer report; the script then fails (exit 1), and
# succeeds when there was none, so that a WILL_FAIL test passes only on a real report.
set -euo pipefail
canary=false
if [[ $1 == --canary ]]; then canary=true; shift; fi
target=$1 seeds=$2 work=$3
shift 3
rm -rf "$work"
mkdir -p "$work/corpus"
run=("$target" -timeout=10 -rss_limit_mb=2048 -artifact_prefix="$work/" "$@" "$work/corpus" "$seeds")
if ! $canary; then exec "${run[@]}"; fi
"${run[@]}" >"$work/output.txt" 2>&1 || true
cat "$work/output.txt"
if grep -q "ERROR: AddressSanitizer" "$work/output.txt"; then exit 1; fi
echo "fuzz-run: no sanitizer report from the canary"
exit 0
