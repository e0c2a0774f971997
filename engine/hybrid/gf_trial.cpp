/*
 * Turns a request for one gradient-factor pair into a complete Bühlmann scenario run on a reduced
 * copy of the dive.
 */
#include "engine/hybrid/gf_trial.hpp"

#include <optional>

#include "engine/plan/plan_input_copies.hpp"
#include "engine/planner/scenario_run.hpp"

namespace benthorix::engine::hybrid {

plan::PlanOutcome plan_buhlmann_at_gf(const input::PlanInput& input, double gf_low, double gf_high,
                                      const planner::buhlmann::BuhlmannState& start) {
  // Filled field by field from a default input, so a field of PlanInput reaches the trial only if
  // it is copied here.
  input::PlanInput trial;
  trial.config = plan::clone_plan_config(input.config);
  trial.config.algorithm = input::DecoAlgorithm::Buhlmann;
  trial.config.gf_low = gf_low;
  trial.config.gf_high = gf_high;
  trial.levels = input.levels;
  trial.gases = plan::clone_planned_gases(input.gases);
  return planner::run_scenario(planner::buhlmann::Zhl16c{}, trial, std::nullopt, start).outcome;
}

}  // namespace benthorix::engine::hybrid
