/*
 * Times the conversion of a parsed JSON plan into the typed plan input. The JSON text is parsed
 * once, when the program starts, and stays constant, so the timed passes hold neither parsing nor
 * file access. One conversion is tried before the timed ones, so that a plan that does not read is
 * reported and not timed.
 */
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include "engine/input/plan_input.hpp"

namespace input = benthorix::engine::input;

// A closed-circuit plan with most settings given, read once per plan command.
static const nlohmann::json kPlanInput = nlohmann::json::parse(R"({
  "levels": [{"depthM": 60, "bottomTimeMin": 30}, {"depthM": 45, "bottomTimeMin": 10}],
  "gases": [
    {"o2Percent": 10, "hePercent": 70, "useType": "CcrDiluent", "tankSizeL": 3, "workingPressureBar": 232,
     "limitsCcr": {"maxPpo2": 1.1, "switchDepthM": null}},
    {"o2Percent": 100, "hePercent": 0, "useType": "CcrOxygen", "tankSizeL": 3, "workingPressureBar": 200},
    {"o2Percent": 18, "hePercent": 45, "useType": "DiluentBailout", "tankSizeL": 11.1, "workingPressureBar": 207,
     "limitsOc": {"maxPpo2": 1.4}, "limitsCcr": {"maxPpo2": 1.1}, "offboardDiluent": true},
    {"o2Percent": 50, "hePercent": 0, "switchDepthM": 21, "useType": "OcBailout", "tankSizeL": 5.7}
  ],
  "config": {
    "algorithm": "Buhlmann", "gfLow": 0.4, "gfHigh": 0.75, "ccrMode": true, "waterType": "Salt", "altitudeM": 0,
    "ccrSetpoints": [{"ppo2Bar": 0.7, "switch": {"type": "atDepth", "value": 0}},
                     {"ppo2Bar": 1.3, "switch": {"type": "atDepth", "value": 20}}],
    "descentSegments": [{"rateMPerMin": 20}], "ascentRates": [9, 3, 1], "icdConfig": null,
    "workingSacLPerMin": 20, "decoSacLPerMin": 15, "ccrDecoSetpointBar": 1.4, "ccrLoopVolumeL": 6,
    "ccrMaskClearCount": 3, "ccrO2WorkingWorkload": "Moderate", "includeTissues": false,
    "gasReserve": {"bailoutGas": {"kind": "RockBottom", "stressSacMultiplier": 1.5, "teamDivers": 2}},
    "overrunConfig": {"enabled": true, "rows": [[5, 3], [5, 6]]},
    "loopMode": {"kind": "semiClosed", "model": {"kind": "constantFlow", "flow_l_per_min": 10,
                 "metabolic_o2_l_per_min": 1.2}},
    "contingencyConfig": {"enabled": true, "loopGasIndices": [0, 2], "semiClosed": {}}
  }
})");

static void BM_DeserializePlanInput(benchmark::State& state) {
  // A loop over a skipped state makes no pass, so no return is needed after the error. Without
  // this check a conversion that gives up early would show as a very fast one.
  if (!input::deserialize_plan_input(kPlanInput)) state.SkipWithError("the plan input does not read");
  // Nothing else uses the result, so DoNotOptimize keeps the work from being optimised away.
  for (auto _ : state) benchmark::DoNotOptimize(input::deserialize_plan_input(kPlanInput));
}
BENCHMARK(BM_DeserializePlanInput);
