/*
 * Hands a re-plan's steps to the schedule gas checks, counting a spec that holds no open-circuit
 * bailout as a loop failure.
 */
#include "engine/planner/plan_with_model.hpp"

#include "engine/gas/schedule_gas_checks.hpp"

namespace benthorix::engine::planner {

void check_scenario_schedule(const input::PlanInput& input, plan::PlanOutcome& outcome,
                             const gas::ScenarioSpec& spec, const ScenarioFigures& figures) {
  const bool is_loop_failure = gas::bailout_of(spec) == nullptr;
  gas::check_schedule_gases(input, outcome.steps, is_loop_failure, figures.scenario_start_min, outcome.warnings);
}

}  // namespace benthorix::engine::planner
