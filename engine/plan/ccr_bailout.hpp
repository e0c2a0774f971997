#pragma once

#include <cstddef>
#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/core/runtime_row.hpp"
#include "engine/gas/loop_contingency_scenario.hpp"
#include "engine/gas/scenario_records.hpp"
#include "engine/input/plan_input.hpp"
#include "engine/plan/plan_warning.hpp"

// The contingency analysis of a plan (plan_ccr_bailout): the bailouts, loop contingencies and
// overruns of a closed-circuit plan, or the lost-gas cases and overruns of an open-circuit one.
namespace benthorix::engine::plan {

// The analysis plans whole dives per gas set at every level end, so the levels are bounded.
inline constexpr std::size_t kMaxBailoutLevels = 100;

struct CcrBailoutResult {
  double bailout_at_min = 0.0;
  double bailout_depth_m = 0.0;
  std::vector<gas::BailoutScenario> scenarios{};
  std::vector<PlanWarning> warnings{};
  std::vector<gas::LoopContingencyScenario> contingencies{};
  std::optional<std::string> worst_deco_scenario_id{};
  std::optional<std::string> worst_gas_scenario_id{};
  std::vector<gas::LostGasScenario> loss_of_deco{};
  std::vector<gas::OverrunScenario> overruns{};
  bool operator==(const CcrBailoutResult&) const = default;
};

// The nine members, keys in byte order; absent ids are null.
nlohmann::json ccr_bailout_result_json(const CcrBailoutResult& result);

// The ids of the contingencies worst for decompression (largest ttsMin) and for gas (largest
// volumeHighL of its gas figures, NaN skipped, 0 when none is above 0); of equal values the later
// one, and a NaN never keeps the choice. Both absent without contingencies.
struct WorstContingencies {
  std::optional<std::string> deco_id{};
  std::optional<std::string> gas_id{};
};
WorstContingencies worst_contingencies(std::span<const gas::LoopContingencyScenario> contingencies);

// The deepest point of a schedule: the last row of its deepest stretch (rows within 1e-9 m count
// as equally deep), as {time, depth}; 0 and 0 without rows.
std::pair<double, double> deepest_row_point(std::span<const core::RuntimeRow> rows);

// The blocking part of plan_ccr_bailout: owns the input and analyses it. Fails with one diver's
// message: the input's problem, more levels than the analysis takes, the level resolution's
// message, or the two bailout refusals of a closed-circuit plan.
std::expected<CcrBailoutResult, std::string> ccr_bailout_blocking_task(input::PlanInput plan);

// Passes the gas-detail partial pressures of every nested plan through the output mark, as
// plan_dive marks its plan.
void mark_ccr_bailout_result(CcrBailoutResult& result);

// The answer text: the result marked, as compact JSON.
std::string ccr_bailout_answer_text(CcrBailoutResult result);

}  // namespace benthorix::engine::plan
