/*
 * Plans the dive without a scenario and keeps only the outcome, dropping the rest of the
 * ModelPlan.
 */
#include "engine/thalmann/thalmann_plan.hpp"

#include <optional>

#include "engine/thalmann/thalmann_scenario.hpp"

namespace benthorix::engine::thalmann {

plan::PlanOutcome plan_thalmann(const input::PlanInput& input) {
  return plan_thalmann_scenario(input, std::nullopt).outcome;
}

}  // namespace benthorix::engine::thalmann
