#pragma once

#include "engine/input/plan_input.hpp"
#include "engine/plan/plan_outcome.hpp"

namespace benthorix::engine::thalmann {

// The main plan of a Thalmann dive: the generic plan_with_model bound to the parameter set the
// input's `thalmannVariant` names (VVal-79 for a value outside the seven), without a scenario. The
// outcome is complete: summary, steps, warnings (level resolution, series replay, planner) and
// series summary. Gradient factors are never read. Never fails: a dive that cannot be planned
// comes back without steps, carrying its UnresolvableReason.
plan::PlanOutcome plan_thalmann(const input::PlanInput& input);

}  // namespace benthorix::engine::thalmann
