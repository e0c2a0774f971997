#include "engine/planner/plan_with_model.hpp"

#include <iterator>

#include "engine/gas/gas_density_check.hpp"
#include "engine/gas/hpns_check.hpp"
#include "engine/gas/hypoxic_gas_check.hpp"
#include "engine/gas/narcotic_depth_check.hpp"
#include "engine/gas/ppo2_warning_placement.hpp"

namespace benthorix::engine::planner {

void check_scenario_schedule(const input::PlanInput& input, plan::PlanOutcome& outcome,
                             const gas::ScenarioSpec& spec, const ScenarioFigures& figures) {
  const bool is_loop_failure = gas::bailout_of(spec) == nullptr;
  const double start_min = figures.scenario_start_min;
  const auto& steps = outcome.steps;
  auto& warnings = outcome.warnings;
  const auto append = [&warnings](std::vector<plan::PlanWarning> more) {
    warnings.insert(warnings.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
  };
  append(gas::check_hypoxic_gases(input, steps));
  append(gas::check_narcotic_depth(input.gases, steps, is_loop_failure, start_min));
  append(gas::check_gas_density(input, steps, is_loop_failure, start_min));
  append(gas::check_hpns(input.gases, steps, is_loop_failure, start_min));
  gas::place_ppo2_warnings(input, steps, warnings);
}

}  // namespace benthorix::engine::planner
