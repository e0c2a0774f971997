// The plan input as an outside caller sends it: the argument JSON of plan_dive through the
// argument reader, validation and planning, and the answer written. A document without "input"
// is taken as the plan input itself, so that plan documents seed it too. Each case keeps its
// work small, so that a case that still runs long is a hang of the planner.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>

#include "engine/input/json_text.hpp"
#include "engine/input/plan_input.hpp"
#include "engine/plan/plan_dive.hpp"
#include "engine/plan/plan_validation.hpp"

namespace {

namespace input = benthorix::engine::input;
namespace plan = benthorix::engine::plan;

// The per-case bound: validation sees every input, planning only inputs within these.
constexpr std::size_t kMaxInputBytes = 64 * 1024;
constexpr double kMaxPlannedMinutes = 3000.0;   // all levels in minutes, preceding dives included
constexpr std::size_t kMaxLevels = 64;          // of all dives together
constexpr std::uint64_t kMaxFrontierMs = 50;    // the hybrid search's own time budget

double minutes_of(const std::vector<input::DiveLevel>& levels) {
  double total = 0.0;
  for (const auto& level : levels)
    if (level.time_mode == input::LevelTimeMode::Minutes) total += level.bottom_time_min;
  return total;
}

bool small_enough(const input::PlanInput& plan) {
  double minutes = minutes_of(plan.levels);
  std::size_t levels = plan.levels.size();
  for (const auto& dive : plan.preceding_dives) {
    minutes += minutes_of(dive.levels);
    levels += dive.levels.size();
  }
  return minutes <= kMaxPlannedMinutes && levels <= kMaxLevels;
}

void bound_frontier_search(input::PlanConfig& config) {
  if (config.algorithm != input::DecoAlgorithm::HybridFrontier &&
      config.algorithm != input::DecoAlgorithm::HybridMaxCeiling)
    return;
  if (!config.hybrid_config) config.hybrid_config = input::HybridPlanConfig{};
  if (!config.hybrid_config->frontier_config) config.hybrid_config->frontier_config = input::FrontierConfig{};
  auto& budget = config.hybrid_config->frontier_config->max_runtime_ms;
  if (budget > kMaxFrontierMs) budget = kMaxFrontierMs;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > kMaxInputBytes) return -1;
  auto document = input::parse_json_text(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!document) return 0;
  nlohmann::json arguments = std::move(*document);
  if (!arguments.is_object() || !arguments.contains("input")) arguments = nlohmann::json{{"input", std::move(arguments)}};
  const input::CommandArguments call(std::move(arguments));
  auto value = input::find_plan_input_arg("plan_dive", call);
  if (!value) return 0;
  auto read = plan::read_plan_dive_input(**value);
  if (!read) return 0;
  input::PlanInput& planned = *read;
  if (plan::validate_plan_input(planned) || !small_enough(planned)) return 0;
  bound_frontier_search(planned.config);
  for (auto& dive : planned.preceding_dives)
    if (dive.config) bound_frontier_search(*dive.config);
  const std::string answer = plan::plan_answer_text(plan::plan_dive_blocking_task(std::move(planned)));
  (void)answer;
  return 0;
}
