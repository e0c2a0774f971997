#include "engine/thalmann/thalmann_scenario.hpp"

#include "engine/thalmann/parameter_set.hpp"

namespace benthorix::engine::thalmann {

ThalmannModel thalmann_model_for(input::ThalmannVariant variant) {
  // The catalogue index maps any value outside the seven to VVal-79, so the model names it too.
  return ThalmannModel(static_cast<input::ThalmannVariant>(variant_index(variant)));
}

planner::ModelPlan plan_thalmann_scenario(const ThalmannModel& model, const input::PlanInput& input,
                                          const std::optional<gas::ScenarioSpec>& spec) {
  return planner::plan_with_model(model, input, spec);
}

planner::ModelPlan plan_thalmann_scenario(const input::PlanInput& input,
                                          const std::optional<gas::ScenarioSpec>& spec) {
  return plan_thalmann_scenario(thalmann_model_for(input.config.thalmann_variant), input, spec);
}

}  // namespace benthorix::engine::thalmann
