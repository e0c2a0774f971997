/*
 * Binds the replaceable parts of the plan entry to the engine's own planner, schedule checks, gas
 * tables and gas accounting. Lambdas adapt the calls whose arguments or results differ from the
 * member's signature; the others are bound directly.
 */
#include "engine/plan/plan_services.hpp"

#include "engine/gas/ccr_gas_budget.hpp"
#include "engine/gas/gas_sufficiency.hpp"
#include "engine/gas/schedule_gas_checks.hpp"
#include "engine/gas/scrubber_duration_check.hpp"
#include "engine/plan/level_gas_tables.hpp"
#include "engine/planner/buhlmann/zhl16c.hpp"
#include "engine/planner/plan_with_model.hpp"

namespace benthorix::engine::plan {

// Needs a finished schedule: it reads the steps and the total runtime from the outcome and adds to
// the warnings of the same outcome.
void check_main_schedule(const input::PlanInput& plan, PlanOutcome& outcome) {
  // A main plan is no loop-failure scenario, so the failure time is never read.
  gas::check_schedule_gases(plan, outcome.steps, false, 0.0, outcome.warnings);
  const auto& config = plan.config;
  // Appended after the schedule's gas checks, so scrubber warnings follow those in the list.
  append_plan_warnings(outcome.warnings, gas::check_scrubber_duration(config.ccr_mode, config.scrubber_duration_min,
                                                                      outcome.summary.total_runtime_min));
}

const PlanServices& default_plan_services() {
  // Built on the first call and kept until the program ends, so callers may hold the reference;
  // initialisation is thread-safe.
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
