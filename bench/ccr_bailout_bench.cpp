// plan_ccr_bailout's analysis and its answer text, as the command runs them: every bailout,
// contingency and overrun is a full plan.
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "engine/input/json_text.hpp"
#include "engine/input/plan_input.hpp"
#include "engine/plan/ccr_bailout.hpp"
#include "engine/plan/plan_dive.hpp"

namespace {

std::string read_plan(const char* name) {
  // The source directory is compiled in, so the plan is found from any working directory.
  std::ifstream file(std::string(BENTHORIX_SOURCE_DIR) + "/bench/plans/" + name);
  if (!file) throw std::runtime_error(std::string("missing bench plan ") + name);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

void ccr_bailout_end_to_end(benchmark::State& state, const char* name) {
  namespace plan = benthorix::engine::plan;
  namespace input = benthorix::engine::input;
  // Read once before the loop, so that file access stays out of the timing. Parsing, reading the
  // input, planning and writing the answer are all timed.
  const std::string text = read_plan(name);
  for (auto _ : state) {
    // The arguments are parsed afresh on each pass because the steps below move out of what they
    // are given: the JSON goes into the call, the read input into the task and the result into the
    // answer text.
    auto arguments = input::parse_json_text(text);
    const input::CommandArguments call(std::move(*arguments));
    auto value = input::find_plan_input_arg("plan_ccr_bailout", call);
    auto read = plan::read_plan_dive_input(**value);
    if (!read) {
      state.SkipWithError(read.error().c_str());
      return;
    }
    auto result = plan::ccr_bailout_blocking_task(std::move(*read));
    if (!result) {
      state.SkipWithError(result.error().c_str());
      return;
    }
    benchmark::DoNotOptimize(plan::ccr_bailout_answer_text(std::move(*result)));
  }
}

}  // namespace

BENCHMARK_CAPTURE(ccr_bailout_end_to_end, ccr_80m_25min_contingencies_one_overrun, "ccr_bailout_80m_25min.json")
    ->Unit(benchmark::kMillisecond);
