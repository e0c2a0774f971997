// plan_dive end to end: JSON arguments in, the answer text out, as the command runs it.
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "engine/input/json_text.hpp"
#include "engine/input/plan_input.hpp"
#include "engine/plan/plan_dive.hpp"

namespace {

std::string read_plan(const char* name) {
  std::ifstream file(std::string(BENTHORIX_SOURCE_DIR) + "/bench/plans/" + name);
  if (!file) throw std::runtime_error(std::string("missing bench plan ") + name);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// The most levels a dive takes, every one planned "until the no-decompression limit": depths that
// climb and fall between 9 and 18 m on air.
std::string no_deco_levels_plan() {
  std::string levels;
  const int depths[] = {18, 12, 15, 9};
  for (int i = 0; i < 1000; ++i) {
    if (i > 0) levels += ",";
    levels += "{\"depthM\":" + std::to_string(depths[i % 4]) + ",\"bottomTimeMin\":0,\"timeMode\":\"noDeco\"}";
  }
  return "{\"input\":{\"levels\":[" + levels +
         "],\"gases\":[{\"o2Percent\":21,\"hePercent\":0,\"useType\":\"BottomGas\"}],"
         "\"config\":{\"algorithm\":\"Buhlmann\",\"gfLow\":0.3,\"gfHigh\":0.85,\"ccrMode\":false,"
         "\"ccrSetpoints\":[],\"waterType\":\"Salt\",\"altitudeM\":0}}}";
}

void plan_text_end_to_end(benchmark::State& state, const std::string& text) {
  namespace plan = benthorix::engine::plan;
  namespace input = benthorix::engine::input;
  for (auto _ : state) {
    auto arguments = input::parse_json_text(text);
    auto value = input::read_plan_input_arg("plan_dive", input::CommandArguments(std::move(*arguments)));
    auto read = plan::read_plan_dive_input(*value);
    if (!read) {
      state.SkipWithError(read.error().c_str());
      return;
    }
    benchmark::DoNotOptimize(plan::plan_answer_text(plan::plan_dive_blocking_task(std::move(*read))));
  }
}

void plan_dive_end_to_end(benchmark::State& state, std::string (*make_plan)()) {
  plan_text_end_to_end(state, make_plan());
}

void plan_dive_end_to_end(benchmark::State& state, const char* name) { plan_text_end_to_end(state, read_plan(name)); }

}  // namespace

BENCHMARK_CAPTURE(plan_dive_end_to_end, air_45m_25min_gf30_85, "air_45m_25min.json");
BENCHMARK_CAPTURE(plan_dive_end_to_end, trimix_60m_20min_gf30_80, "trimix_60m_20min.json");
BENCHMARK_CAPTURE(plan_dive_end_to_end, ccr_80m_25min_sp13, "ccr_80m_25min.json");
BENCHMARK_CAPTURE(plan_dive_end_to_end, thalmann_xvalhe9040_trimix_60m_20min, "thalmann_trimix_60m_20min.json");
BENCHMARK_CAPTURE(plan_dive_end_to_end, thalmann_vval79_series_of_3_safety_stop, "thalmann_series_3_dives.json");
BENCHMARK_CAPTURE(plan_dive_end_to_end, gf_solver_vval79_trimix_60m_20min, "gf_solver_trimix_60m_20min.json");
BENCHMARK_CAPTURE(plan_dive_end_to_end, hybrid_max_ceiling_trimix_60m_20min,
                  "hybrid_max_ceiling_trimix_60m_20min.json");
BENCHMARK_CAPTURE(plan_dive_end_to_end, no_deco_1000_levels_air_9_to_18m, &no_deco_levels_plan)
    ->Unit(benchmark::kMillisecond);
