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
# The max-ceiling hybrid solver on the 45 m air plan: a resolvable plan to the surface, with its
# frontier report and no fallback.
out=$(jq -c '.input.config.algorithm = "HybridMaxCeiling"' "$plans_dir/air_45m_25min.json" | "$cli" plan_dive 2>&1); rc=$?
check=$(jq -r '(.summary.unresolvable == null) and (.steps[-1].depthM == 0) and any(.steps[]; .stepType == "Stop")
  and (.hybridOutput.fallbackUsed == false)' <<<"$out" 2>&1)
if [[ $rc != 0 || "$check" != "true" ]]; then echo "FAIL max-ceiling hybrid: rc=$rc check=[$check] out=[${out:0:300}]"; fail=1; fi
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
       benthorix-cli [--ble=bluez|simulated] COMMAND [ARGS_FILE]
       benthorix-cli serve [--port N]
Try 'benthorix-cli --help' for more."
expect "no command" 2 "" "$usage" "$cli"
expect "too many arguments" 2 "" "$usage" "$cli" plan_dive a.json b.json
expect "unknown option" 2 "" "unknown option --verbose
$usage" "$cli" --verbose
expect "unknown backend" 2 "" "unknown Bluetooth LE backend loopback (--ble=bluez or --ble=simulated)
$usage" "$cli" --ble=loopback connection_status
# The help lists the commands this build registers, with their kinds, and where plan_dive's
# arguments are described.
help=$("$cli" --help); rc=$?
commands=" $(sed -n '/^Commands/,/^$/p' <<<"$help" | awk 'NF == 2 && $2 ~ /^(a?sync)$/ { print $1 "=" $2 }' | tr '\n' ' ')"
if [[ $rc != 0 || "$commands" != " plan_dive=async "*" set_status_bar_hidden=sync "* ||
      "$commands" != *" import_garmin_fit=async import_garmin_fit_data=async "* ||
      "$help" != *'--version  show the version and exit'* || "$help" != *'README.md under "Running'* ||
      "$help" != *'With serve, it is the engine of the browser build'* ]]; then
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
# plan_ccr_bailout: the nine members in byte order, every nested plan complete to the surface. The
# 80 m closed-circuit plan with its loop contingencies and one overrun answers bailouts,
# contingencies with their worst ids, and the overrun with its own bailouts.
bailout_defs='def complete: (.output.summary.unresolvable == null) and (.output.steps[-1].depthM == 0);
  def nine: keys_unsorted == ["bailoutAtMin", "bailoutDepthM", "contingencies", "lossOfDeco", "overruns",
    "scenarios", "warnings", "worstDecoScenarioId", "worstGasScenarioId"];'
out=$(jq -c '.input.config.contingencyConfig = {"enabled": true}
  | .input.config.overrunConfig = {"enabled": true, "rows": [{"extraTimeMin": 5, "extraDepthM": 0}]}' \
  "$plans_dir/ccr_80m_25min.json" | "$cli" plan_ccr_bailout 2>&1); rc=$?
check=$(jq -r "$bailout_defs"' nine and (.bailoutDepthM == 80) and ([.scenarios[].id] == ["g2"])
  and ((.contingencies | length) > 0) and (.lossOfDeco == []) and ([.overruns[].id] == ["ovr:5x0"])
  and ([.overruns[0].bailouts[].id] == ["ovr:5x0/g2"])
  and (.worstDecoScenarioId as $d | .worstGasScenarioId as $g | [.contingencies[].id] | index($d) != null and index($g) != null)
  and all(.scenarios[], .contingencies[], .overruns[], .overruns[0].bailouts[]; complete)' <<<"$out" 2>&1)
if [[ $rc != 0 || "$check" != "true" ]]; then echo "FAIL closed-circuit bailouts: rc=$rc check=[$check] out=[${out:0:300}]"; fail=1; fi
# The open-circuit 60 m plan answers its lost-gas cases, bailing out at the end of the bottom.
out=$("$cli" plan_ccr_bailout "$plans_dir/trimix_60m_20min.json" 2>&1); rc=$?
check=$(jq -r "$bailout_defs"' nine and ([.lossOfDeco[].id] == ["lod:all", "lod:g1", "lod:g2"])
  and (.scenarios == []) and (.contingencies == []) and (.worstDecoScenarioId == null)
  and (.worstGasScenarioId == null) and (.bailoutDepthM == 60) and all(.lossOfDeco[]; complete)' <<<"$out" 2>&1)
if [[ $rc != 0 || "$check" != "true" ]]; then echo "FAIL open-circuit lost gas: rc=$rc check=[$check] out=[${out:0:300}]"; fail=1; fi
# Unlike plan_dive, a plan that cannot be planned fails the command with its problem.
refusals=('del(.input.gases[2])' 'Add an OC bailout or diluent bailout gas to plan bailout scenarios.'
          '.input.levels[0].depthM = 400' 'Level 1 depth must be more than 0 m and at most 300 m. It is 400.0 m.'
          '.input.levels = [range(0; 101) | {depthM: 20, bottomTimeMin: 1}]'
          'Bailout planning takes at most 100 levels. This plan has 101. Merge levels and plan again.')
for ((i = 0; i < ${#refusals[@]}; i += 2)); do
  edit=${refusals[i]} message=${refusals[i + 1]}
  expect "bailout refusal $edit" 1 "" "$message" \
    bash -c "jq -c '$edit' '$plans_dir/ccr_80m_25min.json' | '$cli' plan_ccr_bailout"
done
expect "bailout input missing" 1 "" \
  "invalid args \`input\` for command \`plan_ccr_bailout\`: command plan_ccr_bailout missing required key input" \
  bash -c "echo '{}' | '$cli' plan_ccr_bailout"
# The synchronous tools: one worked case each, the whole answer in its key order.
tool() {  # name, command, arguments, expected answer
  expect "$1" 0 "$4" "" bash -c "echo '$3' | '$cli' $2"
}
tool "RMV from a dive" tools_rmv_from_dive \
  '{"input": {"cylinderSizeL": 12, "cylinderCount": 1, "startPressureBar": 200, "endPressureBar": 100, "durationMin": 40, "avgDepthM": 15, "waterType": "salt"}}' \
  '{"gasUsedL":1200.0,"rmvLPerMin":12.05760787680415,"sacBarPerMin":1.0048006564003458,"avgAmbientBar":2.5210224375}'
tool "minimum gas" tools_minimum_gas \
  '{"input": {"depthM": 40, "targetDepthM": 6, "rmvLPerMin": 20, "stressFactor": 2, "divers": 2, "problemSolvingMin": 1, "ascentRateMPerMin": 9, "stopMin": 3, "cylinderSizeL": 12, "cylinderCount": 1, "waterType": "salt"}}' \
  '{"volumeL":1796.0,"pressureBar":150.0,"ascentTimeMin":3.7777777777777777,"avgAscentAmbientBar":3.3251677374999997}'
tool "oxygen exposure" tools_oxygen_exposure '{"input": {"ppo2Bar": 1.4, "durationMin": 60}}' \
  '{"cnsPercent":40.001999999999995,"otu":97.90237944427253,"singleExposureLimitMin":149.99250037498126,"otuLimitMin":183.85661413107803,"cnsStatus":"ok","otuStatus":"ok","cnsAdvisoryPercent":80.0,"cnsLimitPercent":100.0,"otuAdvisory":200.0,"otuLimit":300.0}'
tool "mix at depth" analyze_gas '{"input": {"mix": {"o2Percent": 21, "hePercent": 0}, "depthM": 60, "maxPpo2": 1.4}}' \
  '{"ppo2":1.4793113475,"eadM":60.0,"endM":60.0,"densityGl":9.071700730049999,"modM":56.0,"modAboveSurface":false,"densityAdvisoryGl":5.2,"densityLimitGl":6.2,"narcosisAdvisoryM":30.0,"ppo2LimitBar":1.6,"ppo2FloorBar":0.16,"minDepthM":0.0,"ppo2Status":"warning","modStatus":"error","densityStatus":"warning","narcosisStatus":"warning","warnings":[{"severity":"Warning","message":"Oxygen pressure past your 1.4 bar target","code":"mixPpo2AboveTarget"},{"severity":"Error","message":"Past its oxygen limit at 60 m: this mix is safe only to 56 m","code":"mixModShallowerThanDepth"},{"severity":"Error","message":"No helium past 55 m on open circuit: add helium for this depth.","code":"mixHeliumFreeTooDeep"},{"severity":"Warning","message":"Too dense at this depth, past the 6.2 g/L limit. Adding helium is highly recommended.","code":"mixDensityAboveLimit"},{"severity":"Warning","message":"More narcotic than the 30 m you have set as your limit","code":"mixEadAboveAdvisory"}]}'
tool "mix limits" tools_mix_limits \
  '{"input": {"gas": {"o2Percent": 21, "hePercent": 35}, "maxPpo2": 1.4, "maxEndM": 30, "maxDensityGl": 5.2, "waterType": "salt"}}' \
  '{"modM":56.0,"modAboveSurface":false,"endLimitM":51.5,"densityLimitM":46.5,"minDepthM":0.0,"maxDepthM":46.5,"limitedBy":"density"}'
tool "diluent check" tools_diluent_check \
  '{"input": {"gas": {"o2Percent": 21, "hePercent": 0}, "depthM": 45, "setpointBar": 1.3, "waterType": "salt"}}' \
  '{"flushPpo2Bar":1.162679135625,"surfacePpo2Bar":0.21278249999999999,"hypoxicAtSurface":false,"minBreathableDepthM":0.0,"flushLimitDepthM":65.0,"flushLimitBar":1.6,"loopAdvisoryBar":1.1,"endM":45.0,"densityGl":7.1299913850375,"flushStatus":"warning","warnings":[{"severity":"Error","message":"No helium past 40 m as a diluent: add helium for this depth.","code":"mixHeliumFreeTooDeep"},{"severity":"Warning","message":"Too dense at this depth, past the 6.2 g/L limit. Adding helium is highly recommended.","code":"mixDensityAboveLimit"},{"severity":"Warning","message":"More narcotic than the 30 m you have set as your limit","code":"mixEadAboveAdvisory"}]}'
expect "tool check failure" 1 "" "Start pressure must be higher than end pressure." \
  bash -c "echo '{\"input\": [12, 1, 100, 100, 40, 15, \"salt\"]}' | '$cli' tools_rmv_from_dive"
# The adherence analysis of a dive flown late, short on its stop and fast on the ascent: six planned
# steps against 50 samples every half minute along the flown profile.
adherence_args=$(jq -nc 'def depth($t): [[0, 0], [5, 20], [22, 20], [23, 5], [24, 5], [24.5, 0]] as $p
    | first(range(1; $p | length) | select($p[.][0] >= $t)) as $i | $p[$i - 1] as $a | $p[$i] as $b
    | $a[1] + ($b[1] - $a[1]) * ($t - $a[0]) / ($b[0] - $a[0]);
  {planned: [[0, 0, "descent"], [2, 20, "descent"], [22, 20, "level"], [24, 5, "ascent"], [27, 5, "stop"], [28, 0, "ascent"]],
   actual: [range(0; 50) | . * 0.5 | {timeMin: ., depthM: depth(.)}]}')
tool "adherence" analyze_adherence "$adherence_args" \
  '{"adherenceScore":72.0,"descentDelayMin":2.5,"maxDepthDeltaM":0.0,"meanDepthDeviationM":1.6,"withinPlanFraction":0.78,"runtimeDeltaMin":-3.5,"peakAscentRateMpm":15.0,"stops":[{"depthM":5.0,"plannedMin":3.0,"actualMin":1.5}],"differences":[{"id":"ascent_fast","severity":"warn","title":"Ascent was fast in places","detail":"Your ascent peaked near 15 m/min. Keeping ascents to ~9-10 m/min gives tissues time to off-gas."},{"id":"runtime_short","severity":"warn","title":"Surfaced earlier than the plan","detail":"The dive was 4 min shorter than planned - check that no decompression was cut."},{"id":"stop_short_5","severity":"warn","title":"5 m stop was short","detail":"Planned 3 min at 5 m, but about 2 min was recorded there."},{"id":"descent_late","severity":"note","title":"Reached depth later than planned","detail":"You arrived at working depth about 2.5 min later than the plan - a slower descent shortens usable bottom time and shifts the whole schedule."},{"id":"off_plan","severity":"note","title":"Time spent off the planned depth","detail":"About 22% of the dive was more than 3 m off the planned depth (mean 1.6 m)."}],"ascentRateOrdinal":2,"stopPlannedMin":3.0,"stopHeldMin":1.5,"stopShortfallOrdinal":3,"stopShapeOrdinal":null,"plannedDeepStopPercent":null,"actualDeepStopPercent":null,"sawtoothOscillations":0,"sawtoothProfile":false,"sawtoothReversalM":4.0,"meanSetpointDeviationBar":null,"setpointStabilityOrdinal":null,"peakPpo2Bar":null,"plannedPeakPpo2Bar":null,"ppo2LimitBar":1.6,"ppo2Exceeded":null}'
# The gas tools answer in their exact key order.
expect "icd_check_switch" 0 \
  '{"safe":false,"violations":[{"kind":"heFractionDecreaseTooLarge","actualPct":45.0,"limitPct":15.0},{"kind":"ppHeDecreaseTooLarge","actualBar":1.4058591356249999,"limitBar":0.5},{"kind":"switchAtCeiling","ceilingM":21.0},{"kind":"eadMismatch","fromEadM":4.5,"toEadM":9.6,"diffM":5.1}]}' "" \
  bash -c "echo '{\"input\": {\"fromGas\": [18, 45], \"toGas\": [50, 0], \"depthM\": 21, \"ceilingM\": 21}}' | '$cli' icd_check_switch"
expect "check_gas_set" 0 \
  '[{"code":"gasSetNoBreathableAtMaxDepth","message":"No gas can be breathed at the plan'"'"'s maximum depth (45 m). Adjust your mixes or the depth.","scope":{"kind":"primary"},"severity":"Error","timeMin":null}]' "" \
  bash -c "echo '{\"input\": {\"levels\": [{\"depthM\": 44.5, \"bottomTimeMin\": 10}],
    \"gases\": [{\"o2Percent\": 32, \"hePercent\": 0, \"useType\": \"BottomGas\"}], $config}}' | '$cli' check_gas_set"
expect "check_gas_set reader message" 1 "" 'missing field `levels`' \
  bash -c "echo '{\"input\": {$gases, $config}}' | '$cli' check_gas_set"
expect "compute_optimal_mix" 0 \
  '{"o2Percent":34.0,"hePercent":0.0,"n2Percent":66.0,"densityGl":5.2825558401,"eadM":23.5,"densityLimited":false,"densityStatus":"warning","narcosisStatus":"ok"}' "" \
  bash -c "echo '{\"input\": [30, 1.4]}' | '$cli' compute_optimal_mix"
expect "calculate_gas_blend" 0 \
  '{"steps":[{"number":1,"action":"Add Oxygen","amountBar":19.0,"afterO2Percent":100.0,"afterHePercent":0.0,"afterPressureBar":18.60759493670886,"instruction":"Add 19 bar of oxygen. Tank pressure → 19 bar"},{"number":2,"action":"Add Helium","amountBar":70.0,"afterO2Percent":21.0,"afterHePercent":78.99999999999999,"afterPressureBar":88.60759493670886,"instruction":"Add 70 bar of helium. Tank pressure → 89 bar"},{"number":3,"action":"Add Air","amountBar":111.0,"afterO2Percent":21.0,"afterHePercent":35.0,"afterPressureBar":200.0,"instruction":"Fill with air to 200 bar. Add 111 bar"}],"finalO2Percent":21.0,"finalHePercent":35.0,"finalN2Percent":44.0,"finalPressureBar":200.0,"isValid":true}' "" \
  bash -c "echo '{\"input\": {\"current\": [21, 0, 0], \"target\": [21, 35], \"targetPressureBar\": 200, \"supply\": null}}' | '$cli' calculate_gas_blend"
# The dive tools plan on the blocking pool; limits are JSON integers.
ndl_input='{"input": {"depthM": 30, "gas": [21, 0], "algorithm": "buhlmann", "gfLow": 100, "gfHigh": 100, "waterType": "salt",
  "previous": {"dive": [30, 30, [21, 0]], "surfaceIntervalMin": 30}}}'
out=$(echo "$ndl_input" | "$cli" tools_no_deco_limit 2>&1); rc=$?
if [[ $rc != 0 || ! "$out" =~ ^\{\"ndlMin\":[0-9]+,\"capMin\":300,\"freshNdlMin\":[0-9]+,\"limitingCompartment\":[0-9]+,\"ppo2Bar\":[0-9.]+,\"warnings\":\[\]\}$ ]]; then
  echo "FAIL tools_no_deco_limit: rc=$rc out=[$out]"; fail=1
fi
check=$(jq -r '.ndlMin < .freshNdlMin' <<<"$out" 2>&1)
if [[ "$check" != "true" ]]; then echo "FAIL tools_no_deco_limit after a dive: [$out]"; fail=1; fi
expect "tools_no_deco_limit check" 1 "" "Dive: depth must be more than 0 and at most 150 m." \
  bash -c "echo '{\"input\": [150.5, [21, 0], \"thalmann\", 0, 0, null, \"salt\", null, null]}' | '$cli' tools_no_deco_limit"
expect "tools_no_deco_limit argument" 1 "" \
  "invalid args \`input\` for command \`tools_no_deco_limit\`: missing field \`waterType\`" \
  bash -c "echo '{\"input\": {\"depthM\": 30, \"gas\": [21, 0], \"algorithm\": \"thalmann\", \"gfLow\": 0, \"gfHigh\": 0}}' | '$cli' tools_no_deco_limit"
rep_input='{"input": {"previous": [30, 40, [32, 0]], "surfaceIntervalMin": 90, "next": [25, [32, 0]], "algorithm": "thalmann",
  "gfLow": 0, "gfHigh": 0, "thalmannVariant": "VVal79", "waterType": "salt"}}'
out=$(echo "$rep_input" | "$cli" tools_repetitive_dive 2>&1); rc=$?
if [[ $rc != 0 || ! "$out" =~ ^\{\"cnsAfterDivePercent\":[0-9.e-]+,\"cnsNowPercent\":[0-9.e-]+,\"otu\":[0-9.e-]+,\"nextNdlMin\":[0-9]+,\"freshNdlMin\":[0-9]+,\"capMin\":300,\"leadingLoadingPercent\":[0-9.e-]+\}$ ]]; then
  echo "FAIL tools_repetitive_dive: rc=$rc out=[$out]"; fail=1
fi
check=$(jq -r '(.cnsNowPercent * 2 - .cnsAfterDivePercent) as $d | $d < 1e-9 and $d > -1e-9 and .nextNdlMin < .freshNdlMin' <<<"$out" 2>&1)
if [[ "$check" != "true" ]]; then echo "FAIL tools_repetitive_dive figures: [$out]"; fail=1; fi
expect "tools_repetitive_dive check" 1 "" "Next dive: depth must be more than 0 and at most 150 m." \
  bash -c "echo '{\"input\": {\"previous\": [30, 40, [32, 0]], \"surfaceIntervalMin\": 90, \"next\": [200, [32, 0]], \"algorithm\": \"buhlmann\", \"gfLow\": 30, \"gfHigh\": 85, \"waterType\": \"salt\"}}' | '$cli' tools_repetitive_dive"
# The consumption commands, each once through the dispatcher: SAC 20 L/min in salt water at 1.01325 bar.
breathing='"config": {"sacLPerMin": 20, "surfacePressureBar": 1.01325, "waterType": "salt"}'
consumption() {  # command, arguments without the breathing config, jq check
  local out rc check
  out=$(echo "{$2, $breathing}" | "$cli" "$1" 2>&1); rc=$?
  check=$(jq -r "$3" <<<"$out" 2>&1)
  if [[ $rc != 0 || "$check" != "true" ]]; then echo "FAIL $1: rc=$rc check=[$check] out=[$out]"; fail=1; fi
}
round2='def r2: . * 100 | round / 100;'
consumption consumption_calculate '"segments": [[0, 30, 40]], "tank": {"sizeL": 12, "startPressureBar": 200}' \
  "$round2"' (.volumeConsumedL | r2) == 3180.89 and (.deficitBar | r2) == 65.07 and .remainingBar == 0 and (keys == keys_unsorted)'
consumption consumption_max_time '"segments": [{"startTimeMin": 0, "depthM": 30, "durationMin": 100}],
  "tank": [12, 200], "reserveFraction": 0.3333333333333333' \
  "$round2"' (.maxTimeMin | r2) == 20.12 and (.gasConsumedL | r2) == 1600 and .reachedLimit == true'
consumption consumption_turn_pressure '"outboundSegments": [[0, 25, 40]], "tank": [24, 232], "reserveFraction": 0.3333333333333333' \
  "$round2"' .turnPressureBar == 155 and (.gasToSwitchBar | r2) == 116 and .limitedBy == "gas"'
consumption consumption_waypoint_gas '"remainingSegments": [[20, 20, 5], [25, 6, 3], [28, 3, 3]], "tank": [12, 200],
  "reserveFraction": 1' '.minimumVolumeWithReserveL == null and .minimumBarRequired == null and .reserveFraction == 1'
expect "consumption argument order" 1 "" \
  "invalid args \`tank\` for command \`consumption_turn_pressure\`: command consumption_turn_pressure missing required key tank" \
  bash -c "echo '{\"outboundSegments\": []}' | '$cli' consumption_turn_pressure"
# A plan input from bench/plans, as the help's example runs it.
out=$("$cli" plan_dive "$(dirname "$0")/../bench/plans/air_45m_25min.json"); rc=$?
check=$(jq -r '(.summary.unresolvable == null) and any(.steps[]; .stepType == "Stop")' <<<"$out" 2>&1)
if [[ $rc != 0 || "$check" != "true" ]]; then echo "FAIL bench plan file: rc=$rc check=[$check]"; fail=1; fi
# FIT import: a committed fixture by path and by base64 gives the same pairs, those of the golden file.
fit="$(dirname "$0")/../computers/garmin/testdata/fit/two_lap_multi_gas.fit"
golden=$(cat "$(dirname "$0")/../computers/garmin/testdata/golden/two_lap_multi_gas.json")
by_path=$(jq -n --arg path "$fit" '{path: $path}' | "$cli" import_garmin_fit); rc=$?
if [[ $rc != 0 || "$by_path" != "$golden" ]]; then echo "FAIL import_garmin_fit: rc=$rc out=[${by_path:0:300}]"; fail=1; fi
by_data=$(jq -n --arg data "$(base64 -w0 "$fit")" '{dataBase64: $data}' | "$cli" import_garmin_fit_data); rc=$?
if [[ $rc != 0 || "$by_data" != "$golden" ]]; then echo "FAIL import_garmin_fit_data: rc=$rc out=[${by_data:0:300}]"; fail=1; fi
expect "import of a missing file" 1 "" "Could not read $scratch/none.fit: No such file or directory (os error 2)" \
  bash -c "echo '{\"path\": \"$scratch/none.fit\"}' | '$cli' import_garmin_fit"
# The device commands without a window: the simulated demonstration computer, and without --ble the
# system's adapter, which a bus that does not exist leaves unavailable.
demo='{"address": "02:B7:4E:00:00:01"}'
expect "simulated connect" 0 "null" "" bash -c "echo '$demo' | '$cli' --ble=simulated connect_device"
expect "status of a new process" 0 "false" "" bash -c "echo '$demo' | '$cli' --ble=simulated connection_status"
out=$(echo "$demo" | "$cli" --ble=simulated get_manifest); rc=$?
check=$(jq -r 'length == 3 and (map(.dive_number) == [1, 2, 3]) and (.[0].record_address_start | length) == 4 and
  (.[0] | keys_unsorted) == ["id","dive_number","start_time","end_time","duration","max_depth","avg_depth",
  "record_address_start","record_address_end","depth_units","computer_mode","manifest_version"]' <<<"$out" 2>&1)
if [[ $rc != 0 || "$check" != "true" ]]; then echo "FAIL simulated manifest: rc=$rc check=[$check] out=[$out]"; fail=1; fi
# A new user's road: the manifest, then the first dive by the address it gives.
first_address=$(jq -c '.[0].record_address_start' <<<"$out")
dive=$(jq -nc --argjson a "$first_address" '{address: "02:B7:4E:00:00:01", recordAddress: $a}' |
  "$cli" --ble=simulated download_dive); rc=$?
check=$(jq -r '(keys_unsorted == ["closing","events","opening","samples"]) and .opening.dive_number == 1 and
  (.samples | length) == 50 and .closing.max_depth_x10 == 300' <<<"$dive" 2>&1)
if [[ $rc != 0 || "$check" != "true" ]]; then echo "FAIL simulated download: rc=$rc check=[$check] out=[${dive:0:300}]"; fail=1; fi
expect "record address beyond a byte" 1 "" \
  "invalid args \`recordAddress\` for command \`download_dive\`: invalid value: integer \`256\`, expected u8" \
  bash -c "echo '{\"address\": \"02:B7:4E:00:00:01\", \"recordAddress\": [0,1,42,256]}' | '$cli' --ble=simulated download_dive"
expect "simulated scan" 0 \
  '[{"address":"C4:A2:3E:00:00:42","name":"Descent 42","rssi":-71,"vendor":"garmin"},{"address":"02:B7:4E:00:00:01","name":"Perdix 2","rssi":-58,"vendor":"shearwater"}]' "" \
  bash -c "echo '{\"timeoutMs\": 1000}' | '$cli' --ble=simulated scan_all_computers"
expect "scan too long" 1 "" "timeoutMs must be at most 60000 (a scan holds the Bluetooth link for its whole length)" \
  bash -c "echo '{\"timeoutMs\": 60001}' | '$cli' --ble=simulated scan_all_computers"
expect "nothing to disconnect" 0 "null" "" bash -c "'$cli' --ble=simulated disconnect_computer </dev/null"
# The demonstration watch: a sync started from the command line answers its manifest and queue; the
# session lives in its process, so the next run finds none.
sync=$(echo '{"address": "C4:A2:3E:00:00:42", "skipIds": []}' | "$cli" --ble=simulated garmin_start_sync); rc=$?
check=$(jq -r '(keys_unsorted == ["manifest","remaining"]) and .remaining == 3 and (.manifest | map(.dive_number)) == [3,2,1]
  and (.manifest | map(.record_address_start | length)) == [16,16,16] and (.manifest[0].id | startswith("garmin2-"))' <<<"$sync" 2>&1)
if [[ $rc != 0 || "$check" != "true" ]]; then echo "FAIL simulated garmin_start_sync: rc=$rc check=[$check] out=[${sync:0:300}]"; fail=1; fi
expect "no sync across runs" 1 "" "No active Garmin sync" bash -c "'$cli' --ble=simulated garmin_download_next </dev/null"
expect "finish without a sync" 0 "null" "" bash -c "'$cli' --ble=simulated garmin_finish_sync </dev/null"
# The watch commands: list_garmin_dives lists what the sync listed, download_garmin_dive with a
# listed record_address_start prints that file's pairs, and scan_for_garmin finds only the watch.
listed=$(echo '{"address": "C4:A2:3E:00:00:42"}' | "$cli" --ble=simulated list_garmin_dives); rc=$?
check=$(jq -r --argjson sync "$sync" '. == $sync.manifest' <<<"$listed" 2>&1)
if [[ $rc != 0 || "$check" != "true" ]]; then echo "FAIL simulated list_garmin_dives: rc=$rc check=[$check] out=[${listed:0:300}]"; fail=1; fi
second=$(jq -c '.[1].record_address_start' <<<"$listed")
pairs=$(jq -nc --argjson a "$second" '{address: "C4:A2:3E:00:00:42", recordAddress: $a}' |
  "$cli" --ble=simulated download_garmin_dive); rc=$?
check=$(jq -r --argjson a "$second" --argjson sync "$sync" 'length >= 1 and (.[0] | keys_unsorted) == ["log","manifest"] and
  .[0].manifest.record_address_start == $a and .[0].manifest.id == $sync.manifest[1].id' <<<"$pairs" 2>&1)
if [[ $rc != 0 || "$check" != "true" ]]; then echo "FAIL simulated download_garmin_dive: rc=$rc check=[$check] out=[${pairs:0:300}]"; fail=1; fi
expect "short garmin address" 1 "" "record address too short for a Garmin file index" \
  bash -c "echo '{\"address\": \"C4:A2:3E:00:00:42\", \"recordAddress\": [7]}' | '$cli' --ble=simulated download_garmin_dive"
expect "watch scan" 0 '[{"address":"C4:A2:3E:00:00:42","name":"Descent 42","rssi":-71}]' "" \
  bash -c "echo '{\"timeoutMs\": 1000}' | '$cli' --ble=simulated scan_for_garmin"
expect "watch connect" 0 "null" "" bash -c "echo '{\"address\": \"C4:A2:3E:00:00:42\"}' | '$cli' --ble=simulated connect_garmin"
expect "watch disconnect" 0 "null" "" bash -c "'$cli' --ble=simulated disconnect_garmin </dev/null"
expect "no adapter" 1 "" "Bluetooth is unavailable on this device" \
  bash -c "echo '$demo' | DBUS_SYSTEM_BUS_ADDRESS=unix:path=$scratch/no-bus BENTHORIX_BLE_BACKEND= '$cli' connect_device"
expect "address not text" 1 "" \
  "invalid args \`address\` for command \`connect_device\`: invalid type: integer \`5\`, expected a string" \
  bash -c "echo '{\"address\": 5}' | '$cli' --ble=simulated connect_device"
expect "version" 0 "benthorix-cli $version" "" "$cli" --version
# Each run that runs a command logs the version, in the CLI's own log file.
if ! grep -qE "^\[[0-9-]+\]\[[0-9:]+\]\[benthorix_cli\]\[INFO\] \[cli\] benthorix-cli $version running plan_dive$" \
    "$XDG_STATE_HOME/benthorix/logs/benthorix-cli.log"; then
  echo "FAIL log: $(cat "$XDG_STATE_HOME/benthorix/logs/benthorix-cli.log" 2>&1)"; fail=1
fi
exit $fail
