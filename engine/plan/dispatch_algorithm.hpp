#pragma once

#include <vector>

#include "engine/input/plan_input.hpp"
#include "engine/plan/plan_outcome.hpp"
#include "engine/plan/plan_services.hpp"
#include "engine/plan/plan_warning.hpp"

namespace benthorix::engine::plan {

// The main plan of a validated input whose noDeco levels are resolved: the arm of the configured
// algorithm, then the plan assembly. entry_warnings (the zero-time level warnings) are appended
// in the assembly. Never fails; an algorithm this build cannot plan gives an outcome without a
// schedule saying so.
PlanOutcome dispatch_algorithm(input::PlanInput plan, std::vector<PlanWarning> entry_warnings,
                               const PlanServices& services);
PlanOutcome dispatch_algorithm(input::PlanInput plan, std::vector<PlanWarning> entry_warnings);

}  // namespace benthorix::engine::plan
