#pragma once

#include <functional>
#include <optional>

#include "engine/gas/scenario_spec.hpp"
#include "engine/input/plan_enumerations.hpp"
#include "engine/input/plan_input.hpp"
#include "engine/planner/plan_with_model.hpp"

namespace benthorix::engine::gas {

// Plans a dive (no spec) or one re-plan of it, with its scenario figures. Tests pass their own to
// steer the scenario builders.
using ScenarioModelPlanner =
    std::function<planner::ModelPlan(const input::PlanInput&, const std::optional<ScenarioSpec>&)>;

// Whether the scenario builders can plan the algorithm: Bühlmann, VPM-B (as Bühlmann) or Thalmann.
bool is_scenario_algorithm(input::DecoAlgorithm algorithm);

// The scenario planner of the input's algorithm: the Thalmann set of `thalmannVariant` for
// Thalmann, ZHL-16C otherwise. Never fails.
planner::ModelPlan plan_with_scenario_model(const input::PlanInput& input, const std::optional<ScenarioSpec>& spec);

}  // namespace benthorix::engine::gas
