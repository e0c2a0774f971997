// plan_dive end to end (JSON arguments in, the answer text out, as the command runs it) and each
// of its three stages alone on the same plans: reading, planning, writing the answer.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/input/json_text.hpp"
#include "engine/input/plan_input.hpp"
#include "engine/plan/plan_dive.hpp"

namespace {

namespace plan = benthorix::engine::plan;
namespace input = benthorix::engine::input;

std::string read_plan(const char* name) {
  std::ifstream file(std::string(BENTHORIX_SOURCE_DIR) + "/bench/plans/" + name);
  if (!file) throw std::runtime_error(std::string("missing bench plan ") + name);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// The JSON text of a bench plan to the read plan input, as the command reads its arguments.
std::expected<input::PlanInput, std::string> read_stage(const std::string& text) {
  auto arguments = input::parse_json_text(text);
  if (!arguments) return std::unexpected(std::string("the bench plan is not JSON"));
  const input::CommandArguments call(std::move(*arguments));
  auto value = input::find_plan_input_arg("plan_dive", call);
  if (!value) return std::unexpected(std::string("the bench plan has no input"));
  return plan::read_plan_dive_input(**value);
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
  for (auto _ : state) {
    auto read = read_stage(text);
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

void plan_dive_stage_read(benchmark::State& state, const char* name) {
  const std::string text = read_plan(name);
  for (auto _ : state) {
    auto read = read_stage(text);
    if (!read) {
      state.SkipWithError(read.error().c_str());
      return;
    }
    benchmark::DoNotOptimize(read);
  }
}

// Hands each pass its own copy of `original`: the stage owns what it takes. The copies are made
// outside the timing in batches, since pausing the clock costs about a microsecond here, per pause.
template <typename T, typename Pass>
void each_pass_on_a_copy(benchmark::State& state, const T& original, Pass pass) {
  constexpr std::size_t batch = 64;
  std::vector<T> copies;
  copies.reserve(batch);
  std::size_t next = 0;
  for (auto _ : state) {
    if (next == copies.size()) {
      state.PauseTiming();
      copies.assign(batch, original);
      next = 0;
      state.ResumeTiming();
    }
    pass(std::move(copies[next++]));
  }
}

void plan_dive_stage_plan(benchmark::State& state, const char* name) {
  const auto read = read_stage(read_plan(name));
  if (!read) {
    state.SkipWithError(read.error().c_str());
    return;
  }
  each_pass_on_a_copy(state, *read, [](input::PlanInput copy) {
    benchmark::DoNotOptimize(plan::plan_dive_blocking_task(std::move(copy)));
  });
}

void plan_dive_stage_write(benchmark::State& state, const char* name) {
  auto read = read_stage(read_plan(name));
  if (!read) {
    state.SkipWithError(read.error().c_str());
    return;
  }
  const plan::PlanOutcome outcome = plan::plan_dive_blocking_task(std::move(*read));
  std::int64_t bytes = 0;
  each_pass_on_a_copy(state, outcome, [&bytes](plan::PlanOutcome copy) {
    const std::string answer = plan::plan_answer_text(std::move(copy));
    bytes += static_cast<std::int64_t>(answer.size());
    benchmark::DoNotOptimize(answer.data());
  });
  state.SetBytesProcessed(bytes);
}

}  // namespace

#define BENTHORIX_PLAN_DIVE_BENCHMARKS(stage)                                                                  \
  BENCHMARK_CAPTURE(stage, air_45m_25min_gf30_85, "air_45m_25min.json");                                       \
  BENCHMARK_CAPTURE(stage, trimix_60m_20min_gf30_80, "trimix_60m_20min.json");                                 \
  BENCHMARK_CAPTURE(stage, ccr_80m_25min_sp13, "ccr_80m_25min.json");                                          \
  BENCHMARK_CAPTURE(stage, thalmann_xvalhe9040_trimix_60m_20min, "thalmann_trimix_60m_20min.json");            \
  BENCHMARK_CAPTURE(stage, thalmann_vval79_series_of_3_safety_stop, "thalmann_series_3_dives.json");           \
  BENCHMARK_CAPTURE(stage, gf_solver_vval79_trimix_60m_20min, "gf_solver_trimix_60m_20min.json");              \
  BENCHMARK_CAPTURE(stage, hybrid_max_ceiling_trimix_60m_20min, "hybrid_max_ceiling_trimix_60m_20min.json")

BENTHORIX_PLAN_DIVE_BENCHMARKS(plan_dive_end_to_end);
BENCHMARK_CAPTURE(plan_dive_end_to_end, no_deco_1000_levels_air_9_to_18m, &no_deco_levels_plan)
    ->Unit(benchmark::kMillisecond);
BENTHORIX_PLAN_DIVE_BENCHMARKS(plan_dive_stage_read);
BENTHORIX_PLAN_DIVE_BENCHMARKS(plan_dive_stage_plan);
BENTHORIX_PLAN_DIVE_BENCHMARKS(plan_dive_stage_write);
