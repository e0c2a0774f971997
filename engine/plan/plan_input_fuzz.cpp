// The plan input as an outside caller sends it: the argument JSON of plan_dive through the
// argument reader, validation and planning, and the answer written. A document without "input"
// is taken as the plan input itself, so that plan documents seed it too. Every input that
// validation accepts is planned within the engine's own bounds of work; a case that plans for
// longer than an accepted input may, or answers with more text, stops the run as a finding.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "engine/input/json_text.hpp"
#include "engine/input/plan_input.hpp"
#include "engine/plan/plan_dive.hpp"
#include "engine/plan/plan_validation.hpp"

namespace {

namespace input = benthorix::engine::input;
namespace plan = benthorix::engine::plan;

constexpr std::size_t kMaxInputBytes = 4 * 1024 * 1024;
// What no accepted input may pass: the time to plan and write it, and its answer's length. The
// target runs under ASan and UBSan, six to nine times slower than the release build, so the 2 s
// that a plan may take there is scaled by ten here.
constexpr std::chrono::milliseconds kMaxReleasePlanTime{2000};
constexpr int kInstrumentationSlowdown = 10;
constexpr std::chrono::milliseconds kMaxPlanTime = kMaxReleasePlanTime * kInstrumentationSlowdown;
constexpr std::size_t kMaxAnswerBytes = 16 * 1024 * 1024;
// The hybrid search's own time budget is the diver's choice and waits out its time whatever the
// dive: it is kept short here so that the time above measures the planning.
constexpr std::uint64_t kMaxFrontierMs = 50;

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
  if (plan::validate_plan_input(planned)) return 0;
  bound_frontier_search(planned.config);
  for (auto& dive : planned.preceding_dives)
    if (dive.config) bound_frontier_search(*dive.config);
  const auto start = std::chrono::steady_clock::now();
  const std::string answer = plan::plan_answer_text(plan::plan_dive_blocking_task(std::move(planned)));
  if (std::chrono::steady_clock::now() - start > kMaxPlanTime || answer.size() > kMaxAnswerBytes) __builtin_trap();
  return 0;
}
