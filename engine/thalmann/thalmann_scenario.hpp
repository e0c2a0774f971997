#pragma once

#include <optional>

#include "engine/gas/scenario_spec.hpp"
#include "engine/input/plan_enumerations.hpp"
#include "engine/input/plan_input.hpp"
#include "engine/planner/plan_with_model.hpp"
#include "engine/thalmann/model.hpp"

namespace benthorix::engine::thalmann {

// The parameter set a plan's `thalmannVariant` selects; a value outside the seven plans with VVal-79.
ThalmannModel thalmann_model_for(input::ThalmannVariant variant);

// Plans one dive, or one bailout or loop-failure re-plan of it (`spec`), with the parameter set the
// input's `thalmannVariant` selects: the generic plan_with_model bound to that set. Gradient
// factors are never read. Never fails: a dive that cannot be planned comes back without steps,
// carrying its UnresolvableReason.
planner::ModelPlan plan_thalmann_scenario(const input::PlanInput& input,
                                          const std::optional<gas::ScenarioSpec>& spec = std::nullopt);

// The same with an explicit parameter set.
planner::ModelPlan plan_thalmann_scenario(const ThalmannModel& model, const input::PlanInput& input,
                                          const std::optional<gas::ScenarioSpec>& spec = std::nullopt);

}  // namespace benthorix::engine::thalmann
