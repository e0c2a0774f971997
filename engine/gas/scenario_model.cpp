#include "engine/gas/scenario_model.hpp"

#include "engine/planner/buhlmann/zhl16c.hpp"
#include "engine/thalmann/thalmann_scenario.hpp"

namespace benthorix::engine::gas {

bool is_scenario_algorithm(input::DecoAlgorithm algorithm) {
  using input::DecoAlgorithm;
  return algorithm == DecoAlgorithm::Buhlmann || algorithm == DecoAlgorithm::VpmB ||
         algorithm == DecoAlgorithm::Thalmann;
}

planner::ModelPlan plan_with_scenario_model(const input::PlanInput& input, const std::optional<ScenarioSpec>& spec) {
  // Without a spec this is plan_thalmann, the loop plan of a Thalmann dive.
  if (input.config.algorithm == input::DecoAlgorithm::Thalmann) return thalmann::plan_thalmann_scenario(input, spec);
  return planner::plan_with_model(planner::buhlmann::Zhl16c{}, input, spec);
}

}  // namespace benthorix::engine::gas
