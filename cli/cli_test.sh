#!/usr/bin/env bash
# End-to-end checks of benthorix-cli: answers on stdout with exit 0, failures on stderr with exit 1.
set -u
cli="$1"
fail=0
expect() {  # name, expected exit, expected stdout, expected stderr, command...
  local name="$1" want_rc="$2" want_out="$3" want_err="$4"
  shift 4
  local out err rc
  out=$("$@" 2>/tmp/cli_test_err.$$) ; rc=$?
  err=$(cat /tmp/cli_test_err.$$); rm -f /tmp/cli_test_err.$$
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
args=$(mktemp); echo '{"hidden": false}' > "$args"
expect "arguments from a file" 0 "null" "" "$cli" set_status_bar_hidden "$args"
rm -f "$args"
expect "version" 0 "benthorix-cli ${2}" "" "$cli" --version
exit $fail
