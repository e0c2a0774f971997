// plan_dive end to end with HybridFrontier, JSON in and JSON out as the command runs it, inside task
// arenas of 1, 2, 4 and 8 threads: the frontier search's λ runs spread over the arena's threads.
#include <benchmark/benchmark.h>
#include <tbb/task_arena.h>

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "engine/input/json_text.hpp"
#include "engine/input/plan_input.hpp"
#include "engine/plan/plan_dive.hpp"

namespace {

namespace plan = benthorix::engine::plan;
namespace input = benthorix::engine::input;

const unsigned kHardwareThreads = std::thread::hardware_concurrency();

const bool kContextAdded = [] {
  benchmark::AddCustomContext("hardware_concurrency", std::to_string(kHardwareThreads));
  return true;
}();

std::optional<std::string> read_plan(const char* name) {
  std::ifstream file(std::string(BENTHORIX_SOURCE_DIR) + "/bench/plans/" + name);
  if (!file) return std::nullopt;
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// The answer text of one plan, or the reason there is none.
struct Answer {
  std::string text;
  std::string error;
};

Answer plan_once(const std::string& text) {
  auto arguments = input::parse_json_text(text);
  if (!arguments) return {{}, "the plan file is not JSON"};
  const input::CommandArguments call(std::move(*arguments));
  auto value = input::find_plan_input_arg("plan_dive", call);
  if (!value) return {{}, value.error()};
  auto read = plan::read_plan_dive_input(**value);
  if (!read) return {{}, read.error()};
  return {plan::plan_answer_text(plan::plan_dive_blocking_task(std::move(*read))), {}};
}

// The selected frontier row of an answer: the first Balanced row, else the first row.
nlohmann::json selected_row(const nlohmann::json& answer) {
  const nlohmann::json& frontier = answer["hybridOutput"]["frontier"];
  for (const auto& row : frontier) {
    if (row["label"] == "Balanced") return row;
  }
  return frontier.empty() ? nlohmann::json() : frontier[0];
}

// Why an answer cannot be timed: unresolvable, or cut by the budget. An empty frontier is a plan too
// (the Bühlmann fallback): it selects no row on any thread count.
std::optional<std::string> unusable(const nlohmann::json& answer) {
  if (!answer.is_object() || !answer.contains("hybridOutput")) return "the answer has no hybrid output";
  if (answer["summary"].contains("unresolvable") && !answer["summary"]["unresolvable"].is_null())
    return "the plan came back unresolvable";
  if (answer["hybridOutput"]["solverStats"]["timeoutHit"] == true)
    return "a lambda run hit the time budget: the figure would measure the budget";
  return std::nullopt;
}

void hybrid_frontier_plan(benchmark::State& state, const char* name) {
  const int threads = static_cast<int>(state.range(0));
  const std::optional<std::string> text = read_plan(name);
  if (!text) {
    state.SkipWithError("missing or unreadable bench plan");
    return;
  }
  // The row every thread count must select: that of a single thread.
  static std::map<std::string, nlohmann::json> reference_rows;
  if (!reference_rows.contains(name)) {
    Answer reference;
    tbb::task_arena(1).execute([&] { reference = plan_once(*text); });
    if (!reference.error.empty()) {
      state.SkipWithError(reference.error.c_str());
      return;
    }
    const nlohmann::json answer = nlohmann::json::parse(reference.text, nullptr, false);
    if (const auto why = unusable(answer)) {
      state.SkipWithError(why->c_str());
      return;
    }
    reference_rows[name] = selected_row(answer);
  }

  tbb::task_arena arena(threads);
  Answer last;
  for (auto _ : state) {
    arena.execute([&] { last = plan_once(*text); });
    benchmark::DoNotOptimize(last.text.data());
  }
  if (!last.error.empty()) {
    state.SkipWithError(last.error.c_str());
    return;
  }
  const nlohmann::json answer = nlohmann::json::parse(last.text, nullptr, false);
  if (const auto why = unusable(answer)) {
    state.SkipWithError(why->c_str());
    return;
  }
  if (selected_row(answer) != reference_rows[name]) {
    state.SkipWithError("the selected frontier row differs from the single-thread one");
    return;
  }
  state.counters["threads"] = threads;
  state.counters["fallback"] = answer["hybridOutput"]["fallbackUsed"] == true ? 1 : 0;
  state.counters["hardware_threads"] = kHardwareThreads;
  if (static_cast<unsigned>(threads) > kHardwareThreads) state.SetLabel("oversubscribed");
}

}  // namespace

BENCHMARK_CAPTURE(hybrid_frontier_plan, trimix_60m_20min_gf30_80, "hybrid_frontier_trimix_60m_20min.json")
    ->Arg(1)->Arg(2)->Arg(4)->Arg(8)->ArgName("threads")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(hybrid_frontier_plan, air_45m_25min_gf30_85, "hybrid_frontier_air_45m_25min.json")
    ->Arg(1)->Arg(2)->Arg(4)->Arg(8)->ArgName("threads")->UseRealTime()->Unit(benchmark::kMillisecond);
