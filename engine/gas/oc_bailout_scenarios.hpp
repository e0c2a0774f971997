#pragma once

#include <cstddef>
#include <expected>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/gas/scenario_model.hpp"
#include "engine/gas/scenario_records.hpp"
#include "engine/gas/scenario_spec.hpp"
#include "engine/input/plan_input.hpp"
#include "engine/plan/plan_warning.hpp"

namespace benthorix::engine::gas {

// Bailouts beyond this multiple of the loop plan's runtime are not survivable and are left out.
inline constexpr double kBailoutRuntimeMultiple = 5.0;
// More bailout gases than this are planned all together and one by one, never in combinations.
inline constexpr std::size_t kMaxCombinedBailoutGases = 5;

// Makes the warning scope of one scenario from its id, label, bailout time (min) and depth (m);
// any context of its own is captured.
using ScenarioHeaderMaker =
    std::function<plan::WarningScope(std::string_view id, std::string_view label, double at_min, double depth_m)>;

// The bailout scope {id, label, time, depth}.
plan::WarningScope make_bailout_header(std::string_view id, std::string_view label, double at_min, double depth_m);

// One bailout point with the gas sets planned from it.
struct BailoutPoint {
  ScenarioPoint point{};
  std::vector<std::vector<std::size_t>> gas_sets{};
  bool operator==(const BailoutPoint&) const = default;
};

// The bailouts of a closed-circuit plan, and the figures the overrun table and the result take.
struct OcBailoutSet {
  std::vector<BailoutScenario> scenarios{};  // in planning order
  double bailout_at_min = 0.0;                // of the last end-of-bottom plan; 0 without one
  double bailout_depth_m = 0.0;
  double loop_runtime_min = 0.0;              // totalRuntimeMin of the loop plan
  bool operator==(const OcBailoutSet&) const = default;
};

// Indices (into the plan's gases, in gas order) of the gases of use OcBailout or DiluentBailout.
std::vector<std::size_t> bailout_gas_indices(std::span<const input::PlannedGas> gases);

// The end of the bottom, then the end of every level but the last, each with its gas sets.
// Reports bailoutCombinationsOmitted into `warnings` when there are too many gases to combine.
std::vector<BailoutPoint> bailout_points(std::size_t level_count, std::span<const std::size_t> bailout_gases,
                                         std::vector<plan::PlanWarning>& warnings);

// "all" for every one of G > 1 gases, else "g2+g3"; "l{n}:" in front for the end of level n.
std::string bailout_scenario_id(const ScenarioPoint& point, std::span<const std::size_t> gas_set,
                                std::size_t bailout_gas_count);

// Plans every open-circuit bailout of a closed-circuit input whose levels are resolved. Reports
// about the set go into `warnings`; each scenario's own warnings are scoped by `header`. Fails
// with a diver's message when the plan has no bailout gas, then when the algorithm cannot be
// planned here. `planner`, when given, plans in place of the algorithm's model.
std::expected<OcBailoutSet, std::string> oc_bailout_scenarios(const input::PlanInput& input,
                                                              std::vector<plan::PlanWarning>& warnings,
                                                              const ScenarioHeaderMaker& header,
                                                              const ScenarioModelPlanner& planner = {});

}  // namespace benthorix::engine::gas
