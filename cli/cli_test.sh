#!/usr/bin/env bash
# End-to-end checks of benthorix-cli: answers on stdout with exit 0, failures on stderr with exit 1.
set -u
cli="$1"
version="$2"
fail=0
# The CLI's log goes to a scratch state folder, never the user's.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export XDG_STATE_HOME="$scratch/state"
expect() {  # name, expected exit, expected stdout, expected stderr, command...
  local name="$1" want_rc="$2" want_out="$3" want_err="$4"
  shift 4
  local out err rc
  out=$("$@" 2>"$scratch/err") ; rc=$?
  err=$(cat "$scratch/err")
  if [[ "$rc" != "$want_rc" || "$out" != "$want_out" || "$err" != "$want_err" ]]; then
    echo "FAIL $name: rc=$rc out=[$out] err=[$err]"; fail=1
  fi
}
expect "answer on stdout" 0 "null" "" bash -c "echo '{\"hidden\": true}' | '$cli' set_status_bar_hidden"
expect "wrapped argument error" 1 "" \
  "invalid args \`hidden\` for command \`set_status_bar_hidden\`: invalid type: string \"yes\", expected a boolean" \
  bash -c "echo '{\"hidden\": \"yes\"}' | '$cli' set_status_bar_hidden"
expect "unknown command" 1 "" "Command Plan_dive not found" bash -c "echo '{}' | '$cli' Plan_dive"
expect "text error has a position" 1 "" "unexpected end of input at line 1 column 11" \
  bash -c "printf '{\"hidden\": ' | '$cli' set_status_bar_hidden"
config='"config": {"algorithm": "Buhlmann", "gfLow": 0.3, "gfHigh": 0.85, "ccrMode": false, "ccrSetpoints": [],
  "waterType": "Salt", "altitudeM": 0}'
gases='"gases": [{"o2Percent": 21, "hePercent": 0, "useType": "BottomGas"}]'
out=$(echo "{\"input\": {\"levels\": [{\"depthM\": 400, \"bottomTimeMin\": 10}], $gases, $config}}" | "$cli" plan_dive); rc=$?
if [[ $rc != 0 || "$out" != *'"reason":"InvalidRequest"'* || "$out" != *'"depthM":null'* || "$out" != '{"steps":[],"summary":{'* ]]; then
  echo "FAIL 400 m plan: rc=$rc out=[${out:0:300}]"; fail=1
fi
plan_text="{\"input\": {\"levels\": [{\"depthM\": \"deep\", \"bottomTimeMin\": 10}], $gases, $config}}"
expect "text depth is a reader error" 1 "" 'invalid type: string "deep", expected f64' \
  bash -c "echo '$plan_text' | '$cli' plan_dive"
# Thalmann: every parameter set plans end to end, with tissue reports of the set's compartment count,
# and gradient factors leave the answer byte for byte the same.
thalmann_plan() {  # variant, gfLow, gfHigh
  echo "{\"input\": {\"levels\": [{\"depthM\": 40, \"bottomTimeMin\": 25}],
    \"gases\": [{\"o2Percent\": 21, \"hePercent\": 35, \"useType\": \"BottomGas\"},
                {\"o2Percent\": 50, \"hePercent\": 0, \"useType\": \"DecoGas\", \"switchDepthM\": 21}],
    \"config\": {\"algorithm\": \"Thalmann\", \"thalmannVariant\": \"$1\", \"gfLow\": $2, \"gfHigh\": $3,
      \"ccrMode\": false, \"ccrSetpoints\": [], \"waterType\": \"Salt\", \"altitudeM\": 0, \"includeTissues\": true}}}" |
    "$cli" plan_dive
}
for set in VVal79:9 XValHe8023:3 XValHe9023:5 XValHe8040:3 XValHe9040:5 XValHe8050:3 XValHe9050:5; do
  variant=${set%%:*} count=${set##*:}
  out=$(thalmann_plan "$variant" 0.3 0.7); rc=$?
  check=$(jq -r --argjson n "$count" \
    '(.summary.unresolvable == null) and ((.steps | length) > 3) and any(.steps[]; .stepType == "Stop")
     and all(.steps[]; (.tissues | length) == $n)' <<<"$out" 2>&1)
  if [[ $rc != 0 || "$check" != "true" ]]; then
    echo "FAIL Thalmann $variant plan: rc=$rc check=[$check] out=[${out:0:300}]"; fail=1
  fi
  other=$(thalmann_plan "$variant" 1.0 1.0)
  if [[ "$other" != "$out" ]]; then echo "FAIL Thalmann $variant: gradient factors changed the plan"; fail=1; fi
done
# A series: the preceding dives are replayed with the same set, and the answer names every dive.
series_plan='{"input": {"levels": [{"depthM": 30, "bottomTimeMin": 25}],
  "gases": [{"o2Percent": 32, "hePercent": 0, "useType": "BottomGas"}],
  "precedingDives": [{"startOffsetMin": 0, "levels": [{"depthM": 40, "bottomTimeMin": 20}],
                      "gases": [{"o2Percent": 32, "hePercent": 0, "useType": "BottomGas"}]},
                     {"startOffsetMin": 180, "levels": [{"depthM": 25, "bottomTimeMin": 30}],
                      "gases": [{"o2Percent": 32, "hePercent": 0, "useType": "BottomGas"}]}],
  "startOffsetMin": 400,
  "config": {"algorithm": "Thalmann", "thalmannVariant": "XValHe9023", "gfLow": 0.3, "gfHigh": 0.8,
    "ccrMode": false, "ccrSetpoints": [], "waterType": "Salt", "altitudeM": 0}}}'
out=$(echo "$series_plan" | "$cli" plan_dive 2>&1); rc=$?
check=$(jq -r '(.summary.unresolvable == null) and ([.series.legs[].isPlannedDive] == [false, false, true])
  and (.series.legs[1].surfaceIntervalMin > 0)' <<<"$out" 2>&1)
if [[ $rc != 0 || "$check" != "true" ]]; then echo "FAIL Thalmann series: rc=$rc check=[$check] out=[${out:0:300}]"; fail=1; fi
# The gradient-factor solver: the 45 m air benchmark plan fitted to VVal-79, through the dispatcher.
plans_dir="$(dirname "$0")/../bench/plans"
out=$(jq -c '.input.config.algorithm = "ThalmannGfSolver" | .input.config.thalmannVariant = "VVal79"' \
  "$plans_dir/air_45m_25min.json" | "$cli" plan_dive 2>&1); rc=$?
check=$(jq -r '.gfSolverOutput as $g | (.summary.unresolvable == null) and (($g | keys_unsorted) == ($g | keys))
  and (($g | keys | length) == 15) and ([$g.fittedGfLow, $g.fittedGfHigh] | all(. >= 0.01 and . <= 1))
  and (($g.timeline | length) == (.steps | length)) and ($g.thalmannVariant == "VVal79")' <<<"$out" 2>&1)
if [[ $rc != 0 || "$check" != "true" ]]; then echo "FAIL gradient-factor solver: rc=$rc check=[$check] out=[${out:0:300}]"; fail=1; fi
# The frontier hybrid solver on the 60 m trimix plan, with a budget no run reaches: a complete,
# rounded plan whose hybrid output has its keys in byte order, and the same answer twice.
hybrid_plan="$plans_dir/hybrid_frontier_trimix_60m_20min.json"
out=$("$cli" plan_dive "$hybrid_plan" 2>&1); rc=$?
check=$(jq -r '.hybridOutput as $h | (.summary.unresolvable == null) and (.steps[-1].depthM == 0)
  and all(.steps[]; (.depthM * 10 | . == floor)) and (($h | keys_unsorted) == ($h | keys))
  and (($h | keys | length) == 13) and ($h.solverStats.frontierRuns == 7) and ($h.fallbackUsed == false)' \
  <<<"$out" 2>&1)
if [[ $rc != 0 || "$check" != "true" ]]; then echo "FAIL frontier hybrid: rc=$rc check=[$check] out=[${out:0:300}]"; fail=1; fi
again=$("$cli" plan_dive "$hybrid_plan" 2>&1)
if [[ "$(jq -c 'del(.hybridOutput.solverStats.runtimeMs)' <<<"$again")" != "$(jq -c 'del(.hybridOutput.solverStats.runtimeMs)' <<<"$out")" ]]; then
  echo "FAIL frontier hybrid: a second run gave another answer"; fail=1
fi
args="$scratch/args.json"; echo '{"hidden": false}' > "$args"
expect "arguments from a file" 0 "null" "" "$cli" set_status_bar_hidden "$args"
# An ARGS_FILE that cannot be read: one line with the system's reason, exit 1. A pipe is refused
# without waiting for a writer.
mkdir "$scratch/folder"; mkfifo "$scratch/pipe"
for case in "missing:$scratch/none.json:No such file or directory" "folder:$scratch/folder:Is a directory" \
            "pipe:$scratch/pipe:not a regular file" "device:/dev/zero:not a regular file" \
            "below a file:$args/x.json:Not a directory"; do
  IFS=: read -r name path reason <<<"$case"
  expect "ARGS_FILE $name" 1 "" "cannot read $path: $reason" timeout 10 "$cli" set_status_bar_hidden "$path"
done
if [[ $(id -u) != 0 ]]; then  # root reads any file
  chmod 000 "$args"
  expect "ARGS_FILE unreadable" 1 "" "cannot read $args: Permission denied" "$cli" set_status_bar_hidden "$args"
  chmod 600 "$args"
fi
# Usage errors alone exit 2.
usage="Usage: benthorix-cli [--help | --version]
       benthorix-cli COMMAND [ARGS_FILE]
Try 'benthorix-cli --help' for more."
expect "no command" 2 "" "$usage" "$cli"
expect "too many arguments" 2 "" "$usage" "$cli" plan_dive a.json b.json
expect "unknown option" 2 "" "unknown option --verbose
$usage" "$cli" --verbose
# The help lists the commands this build registers, with their kinds, and where plan_dive's
# arguments are described.
help=$("$cli" --help); rc=$?
commands=" $(sed -n '/^Commands/,/^$/p' <<<"$help" | awk 'NF == 2 && $2 ~ /^(a?sync)$/ { print $1 "=" $2 }' | tr '\n' ' ')"
if [[ $rc != 0 || "$commands" != " plan_dive=async "*" set_status_bar_hidden=sync "* ||
      "$help" != *'--version  show the version and exit'* || "$help" != *'README.md under "Running'* ]]; then
  echo "FAIL help: rc=$rc commands=[$commands] help=[$help]"; fail=1
fi
# plan_scenario_tissues: one scenario of the 80 m closed-circuit plan re-planned with its tissues.
for set in Buhlmann:16 Thalmann:9; do
  algorithm=${set%%:*} count=${set##*:}
  out=$(jq -c --arg a "$algorithm" '.scenarioId = "g2" | .input.config.algorithm = $a | .input.config.thalmannVariant = "VVal79"' \
    "$plans_dir/ccr_80m_25min.json" | "$cli" plan_scenario_tissues 2>&1); rc=$?
  check=$(jq -r --argjson n "$count" '(.scenarioId == "g2") and ((.steps | length) > 3)
    and all(.steps[]; ((.tissues | length) == $n) and (.timeMin | type == "number"))' <<<"$out" 2>&1)
  if [[ $rc != 0 || "$check" != "true" ]]; then
    echo "FAIL scenario tissues $algorithm: rc=$rc check=[$check] out=[${out:0:300}]"; fail=1
  fi
done
odd_id=$'it\'s "s\u00fc\u00df" \\ ovr'
err=$(jq -c --arg id "$odd_id" '.scenarioId = $id' "$plans_dir/ccr_80m_25min.json" |
  "$cli" plan_scenario_tissues 2>&1 >/dev/null); rc=$?
if [[ $rc != 1 || "$err" != "No scenario '$odd_id' in this plan's cylinder-loss set" ]]; then
  echo "FAIL unknown scenario id: rc=$rc err=[$err]"; fail=1
fi
expect "scenario input that is not a plan" 1 "" 'invalid type: integer `5`, expected a sequence' \
  bash -c "echo '{\"input\": {\"levels\": 5}, \"scenarioId\": \"g2\"}' | '$cli' plan_scenario_tissues"
expect "scenario id missing" 1 "" \
  "invalid args \`scenarioId\` for command \`plan_scenario_tissues\`: command plan_scenario_tissues missing required key scenarioId" \
  bash -c "echo '{\"input\": {\"levels\": 5}}' | '$cli' plan_scenario_tissues"
# A plan input from bench/plans, as the help's example runs it.
out=$("$cli" plan_dive "$(dirname "$0")/../bench/plans/air_45m_25min.json"); rc=$?
check=$(jq -r '(.summary.unresolvable == null) and any(.steps[]; .stepType == "Stop")' <<<"$out" 2>&1)
if [[ $rc != 0 || "$check" != "true" ]]; then echo "FAIL bench plan file: rc=$rc check=[$check]"; fail=1; fi
expect "version" 0 "benthorix-cli $version" "" "$cli" --version
# Each run that runs a command logs the version, in the CLI's own log file.
if ! grep -qE "^\[[0-9-]+\]\[[0-9:]+\]\[benthorix_cli\]\[INFO\] \[cli\] benthorix-cli $version running plan_dive$" \
    "$XDG_STATE_HOME/benthorix/logs/benthorix-cli.log"; then
  echo "FAIL log: $(cat "$XDG_STATE_HOME/benthorix/logs/benthorix-cli.log" 2>&1)"; fail=1
fi
exit $fail
