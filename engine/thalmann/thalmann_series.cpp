/*
 * Looks up the Thalmann model for a variant and runs the generic planner's series replay or
 * scenario run on it, adding no logic around the call.
 */
#include "engine/thalmann/thalmann_series.hpp"

#include <utility>

#include "engine/planner/scenario_run.hpp"
#include "engine/thalmann/thalmann_scenario.hpp"

namespace benthorix::engine::thalmann {

ThalmannSeriesReplay replay_series(input::ThalmannVariant variant, const input::PlanInput& input, double surface_bar) {
  return planner::replay_series(thalmann_model_for(variant), input, surface_bar);
}

ThalmannScenarioRun run_scenario(input::ThalmannVariant variant, const input::PlanInput& input,
                                 const std::optional<gas::ScenarioSpec>& spec, ThalmannModelState start) {
  // start is this function's own copy, so moving it on leaves the caller's state untouched.
  return planner::run_scenario(thalmann_model_for(variant), input, spec, std::move(start));
}

}  // namespace benthorix::engine::thalmann
