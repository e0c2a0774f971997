#pragma once

#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/runtime_row.hpp"
#include "engine/input/plan_input.hpp"
#include "engine/planner/compartment_report.hpp"

// One scenario of plan_ccr_bailout planned again by its id, with the compartment figures of
// every row, for the tissue view.
namespace benthorix::engine::gas {

// The compartments at one row of the scenario.
struct TissueSnapshot {
  double time_min = 0.0;
  double depth_m = 0.0;
  std::vector<planner::CompartmentReport> tissues{};
  bool operator==(const TissueSnapshot&) const = default;
};

struct ScenarioTissues {
  std::string scenario_id{};
  std::vector<TissueSnapshot> steps{};  // in row order
  bool operator==(const ScenarioTissues&) const = default;
};

// One snapshot per row that carries a compartment list that is not empty, in row order.
ScenarioTissues tissue_steps_from_rows(std::string scenario_id, std::span<const core::RuntimeRow> rows);

// Gives the steps the id that was asked for.
void rename_tissue_steps(ScenarioTissues& tissues, std::string scenario_id);

// The tissues of the bailout, lost-gas case, overrun or scenario nested in an overrun that the
// id names. Fails with one diver's message: the input's problem, the level resolution's, the two
// bailout refusals of a closed-circuit plan, or "No scenario '{id}' in this plan's cylinder-loss set".
std::expected<ScenarioTissues, std::string> scenario_tissues(const input::PlanInput& input, std::string_view id);

}  // namespace benthorix::engine::gas
