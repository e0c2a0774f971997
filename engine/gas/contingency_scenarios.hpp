#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "engine/core/runtime_row.hpp"
#include "engine/gas/loop_contingency_scenario.hpp"
#include "engine/gas/resolved_gas.hpp"
#include "engine/gas/scenario_model.hpp"
#include "engine/input/plan_input.hpp"
#include "engine/plan/plan_warning.hpp"

// What becomes of a closed-circuit dive when the loop's oxygen supply fails and the diver keeps
// the loop breathable by hand: manual additions of a plug gas, or a semi-closed loop on a diluent.
namespace benthorix::engine::gas {

inline constexpr double kMinimumHandFlownTargetBar = 0.4;
inline constexpr double kMaxExitTimeMin = 1440.0;
inline constexpr std::size_t kMaxContingencyTasks = 40;
inline constexpr double kFlushLimitBar = 1.6;
inline constexpr double kHypoxiaThresholdBar = 0.16;
inline constexpr double kHypoxicLoopBar = 0.18;
inline constexpr double kNearHypoxicLoopBar = 0.21;
inline constexpr double kWaterVapourBar = 0.0627;
inline constexpr double kHypoxiaSearchDepthM = 300.0;
inline constexpr int kHypoxiaSearchHalvings = 60;
inline constexpr double kContingencyRuntimeMultiple = 2.0;
inline constexpr double kHeliumGapPercent = 10.0;

// One contingency to plan: the failure on a level, the gas plugged into the loop, how the dive
// goes on and how the loop is kept breathable.
struct ContingencyTask {
  std::size_t level = 0;
  std::size_t gas = 0;
  LoopContinuation continuation = LoopContinuation::AbortAscend;
  ContingencyKind kind = ContingencyKind::ManualLoop;
  bool operator==(const ContingencyTask&) const = default;
};

// The tasks in their groups: exit (levels last to first, only with an exit time), complete
// profile (first to last, when asked) and abort (last to first); within a level each loop gas,
// a semi-closed task after the manual one of a diluent when semi-closed settings are given.
std::vector<ContingencyTask> contingency_tasks(const input::PlanInput& input, std::span<const std::size_t> loop_gases,
                                               bool has_exit_group);

// At most `cap` of the tasks, in enumeration order: first every task at the first or last level,
// then the others in enumeration order until the cap is reached.
std::vector<ContingencyTask> cap_contingency_tasks(std::span<const ContingencyTask> tasks, std::size_t level_count,
                                                   std::size_t cap = kMaxContingencyTasks);

// The gases of `indices` (those inside `gases`) as open-circuit gases: ppO2 limit and switch depth
// brought within the deco limit, the open-circuit limits and the operating depth.
std::vector<ResolvedGas> oc_gas_view(std::span<const std::size_t> indices, std::span<const ResolvedGas> gases,
                                     double surface_bar, double bar_per_metre, double deco_limit_bar);

// The first runtime at or after t0_min at which the loop ppO2 falls below threshold_bar, crossing
// times interpolated along closed-circuit segments; t0_min when it never does.
double first_time_below(std::span<const core::RuntimeRow> rows, double t0_min, double threshold_bar);

// The loop contingencies of a closed-circuit plan, each planned with the plan's model, in task
// order. Reports about the set go into `warnings`. Never fails: what cannot be planned is a
// warning, a skipped task or an empty list. `planner`, when given, plans in place of the model.
std::vector<LoopContingencyScenario> contingency_scenarios(const input::PlanInput& input,
                                                           std::vector<plan::PlanWarning>& warnings,
                                                           const ScenarioModelPlanner& planner = {});

}  // namespace benthorix::engine::gas
