#include "engine/plan/plan_services.hpp"

#include "engine/gas/ccr_gas_budget.hpp"
#include "engine/gas/gas_density_check.hpp"
#include "engine/gas/gas_sufficiency.hpp"
#include "engine/gas/hpns_check.hpp"
#include "engine/gas/hypoxic_gas_check.hpp"
#include "engine/gas/narcotic_depth_check.hpp"
#include "engine/gas/ppo2_warning_placement.hpp"
#include "engine/gas/scrubber_duration_check.hpp"
#include "engine/plan/level_gas_tables.hpp"
#include "engine/planner/buhlmann/zhl16c.hpp"
#include "engine/planner/plan_with_model.hpp"

namespace benthorix::engine::plan {
namespace {

void append(std::vector<PlanWarning>& warnings, std::vector<PlanWarning> more) {
  warnings.insert(warnings.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}

}  // namespace

void check_main_schedule(const input::PlanInput& plan, PlanOutcome& outcome) {
  // A main plan is no loop-failure scenario: the scenario time is never read.
  constexpr bool kNoLoopFailure = false;
  constexpr double kNoScenarioTime = 0.0;
  const auto& steps = outcome.steps;
  auto& warnings = outcome.warnings;
  append(warnings, gas::check_hypoxic_gases(plan, steps));
  append(warnings, gas::check_narcotic_depth(plan.gases, steps, kNoLoopFailure, kNoScenarioTime));
  append(warnings, gas::check_gas_density(plan, steps, kNoLoopFailure, kNoScenarioTime));
  append(warnings, gas::check_hpns(plan.gases, steps, kNoLoopFailure, kNoScenarioTime));
  gas::place_ppo2_warnings(plan, steps, warnings);
  append(warnings, gas::check_scrubber_duration(plan.config.ccr_mode, plan.config.scrubber_duration_min,
                                                outcome.summary.total_runtime_min));
}

const PlanServices& default_plan_services() {
  static const PlanServices services{
      .plan_buhlmann =
          [](input::PlanInput input) {
            return planner::plan_with_model(planner::buhlmann::Zhl16c{}, input).outcome;
          },
      .check_schedule = check_main_schedule,
      .build_gas_tables = build_level_gas_tables,
      .ccr_gas_budget =
          [](const input::PlanInput& plan, const std::vector<core::RuntimeRow>& rows) {
            return gas::ccr_gas_budget(plan, rows);
          },
      .check_gas_sufficiency =
          [](const PlanOutcome& outcome, bool is_open_circuit) {
            return gas::check_gas_sufficiency(outcome.summary, PrimaryScope{}, is_open_circuit);
          },
  };
  return services;
}

}  // namespace benthorix::engine::plan
