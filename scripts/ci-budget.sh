#!/usr/bin/env bash
# What CI costs on a small machine: `.ci/run` in a fresh clone of HEAD pinned to two CPUs with a
# new, empty compiler cache, then again in a second fresh clone with the cache the first run warmed.
# Prints each run's stage wall times (the "stage NAME: N s" lines that make prints) and the ten
# slowest build steps of each build tree from ninja's log. Run by hand; it takes a while.
#
# Usage: scripts/ci-budget.sh [FOLDER]
#   FOLDER  a folder for the clones, the cache and the logs (default: a new folder under /var/tmp);
#           kept afterwards, without the clones' build trees (each is about 10 GB) unless KEEP=1.
# Environment: CPUS, the CPU list for taskset (default 0,1); RUNS, "cold warm" (default) or one
# of them (a warm run alone takes the cache already in FOLDER).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
folder=${1:-$(mktemp -d /var/tmp/benthorix-ci-budget.XXXXXX)}
mkdir -p "$folder"
folder=$(cd "$folder" && pwd)
cpus=${CPUS:-0,1}
runs=${RUNS:-cold warm}
cache="$folder/ccache"
mkdir -p "$cache"
command -v taskset >/dev/null || { echo "ci-budget: taskset is missing (util-linux)" >&2; exit 2; }

# Ten slowest steps of a ninja log (v5: start end mtime output hash; times in ms).
slowest_steps() {
  local log=$1
  [[ -f $log ]] || return 0
  awk -F'\t' 'NR > 1 { printf "%8.1f s  %s\n", ($2 - $1) / 1000, $4 }' "$log" | sort -rn | head -n 10
}
# Sum of every step's time in a ninja log, in job-seconds.
job_seconds() {
  local log=$1
  [[ -f $log ]] || { echo 0; return; }
  awk -F'\t' 'NR > 1 { sum += $2 - $1 } END { printf "%.0f\n", sum / 1000 }' "$log"
}

for run in $runs; do
  clone="$folder/clone-$run"
  rm -rf "$clone"
  git clone -q --no-hardlinks "$here" "$clone"
  log="$folder/$run.log"
  echo "ci-budget: $run run in $clone on CPUs $cpus (log: $log)"
  start=$(date +%s)
  status=0
  (cd "$clone" && env -u CCACHE_DISABLE CCACHE_DIR="$cache" CI=true \
    taskset -c "$cpus" bash .ci/run) >"$log" 2>&1 || status=$?
  end=$(date +%s)
  echo "== $run: .ci/run exit $status, $(( (end - start) / 60 )) min $(( (end - start) % 60 )) s"
  grep -E '^stage [^:]+: [0-9]+ s$' "$log" | sed 's/^/   /' || true
  for tree in "$clone"/build/*/; do
    [[ -f "$tree/.ninja_log" ]] || continue
    echo "   $(basename "$tree"): $(job_seconds "$tree/.ninja_log") job-seconds; slowest steps:"
    slowest_steps "$tree/.ninja_log" | sed 's/^/     /'
  done
  CCACHE_DIR="$cache" ccache -s 2>/dev/null | grep -E 'Hits|Misses' | sed 's/^/   ccache /' || true
  CCACHE_DIR="$cache" ccache -z >/dev/null 2>&1 || true
  for tree in "$clone"/build/*/; do
    [[ -f "$tree/.ninja_log" ]] && cp "$tree/.ninja_log" "$folder/$run-$(basename "$tree").ninja_log"
  done
  [[ ${KEEP:-0} == 1 ]] || rm -rf "$clone/build"
done
