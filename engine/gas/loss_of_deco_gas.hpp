#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/gas/scenario_records.hpp"
#include "engine/gas/scenario_spec.hpp"
#include "engine/input/plan_input.hpp"
#include "engine/plan/plan_issue.hpp"
#include "engine/plan/plan_warning.hpp"

// The dive planned again without one or more deco gases, as if they had never been carried.
namespace benthorix::engine::gas {

// The long-ascent rule: a case at least this long, or this many times the planned time to surface
// and this much longer, is not survivable in practice.
inline constexpr double kLostGasTtsLimitMin = 360.0;
inline constexpr double kLostGasTtsMultiple = 4.0;
inline constexpr double kLostGasTtsExtraMin = 60.0;

// Makes the warning scope of one case from its id and label; any context of its own is captured.
using LostGasScopeMaker = std::function<plan::WarningScope(std::string_view id, std::string_view label)>;

// The lossOfDeco scope {id, label}.
plan::WarningScope make_lost_gas_scope(std::string_view id, std::string_view label);

// Indices (into the plan's gases, in gas order) of the gases of use DecoGas or OcBailout.
std::vector<std::size_t> deco_gas_indices(std::span<const input::PlannedGas> gases);

// One deco gas: only it; more: all together, then each alone in gas order.
std::vector<std::vector<std::size_t>> lost_gas_sets(std::span<const std::size_t> deco_gases);

// The end of the bottom, then (unless bottom_only) the end of every level but the last.
std::vector<ScenarioPoint> lost_gas_points(std::size_t level_count, bool bottom_only);

// "lod:all" for every one of D > 1 deco gases, else "lod:g1+g2"; "lod:l{n}:..." for the end of level n.
std::string lost_gas_scenario_id(std::span<const std::size_t> lost_set, std::size_t deco_gas_count,
                                 const ScenarioPoint& point);

// The long-ascent finding of a case whose time to surface is tts_min against the planned
// planned_tts_min (counted as at least 1 min), or nullopt.
std::optional<plan::issue::LossOfDecoTtsMultiple> long_ascent_issue(double tts_min, double planned_tts_min,
                                                                    double last_stop_depth_m);

// What a case is compared with: whether the unchanged dive could be planned, and its time to surface.
struct LostGasBaseline {
  bool is_resolvable = false;
  double tts_min = 0.0;
};

// The unchanged dive planned through the plan entry.
LostGasBaseline lost_gas_baseline(const input::PlanInput& input);

// The gases a case keeps: every index below gas_count that is not lost, ascending.
std::vector<std::size_t> kept_gas_indices(std::size_t gas_count, std::span<const std::size_t> lost_set);

// The input of one case: only the kept gases (air breaks renumbered, or removed with a lost
// break gas) and, for the end of level n, only levels 0..n.
input::PlanInput lost_gas_case_input(const input::PlanInput& input, std::span<const std::size_t> lost_set,
                                     const ScenarioPoint& point);

// One case: the input without the lost gases (and, for the end of level n, without the levels
// after n), planned through the plan entry and scoped by `scope`. Never fails.
LostGasScenario plan_lost_gas_scenario(const input::PlanInput& input, std::size_t deco_gas_count,
                                       std::span<const std::size_t> lost_set, const ScenarioPoint& point,
                                       const LostGasScopeMaker& scope, const LostGasBaseline& baseline);

// Every case of an open-circuit plan, points in order and sets within them. Empty for an invalid
// input, levels that cannot be resolved, a closed-circuit plan or a plan without deco gas.
std::vector<LostGasScenario> loss_of_deco_gas(const input::PlanInput& input, const LostGasScopeMaker& scope,
                                              bool bottom_only);

// The case with that id, planned under make_lost_gas_scope; nullopt when no case has it.
std::optional<LostGasScenario> find_lost_gas_scenario(const input::PlanInput& input, std::string_view id);

}  // namespace benthorix::engine::gas
