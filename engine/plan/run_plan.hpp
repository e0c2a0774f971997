#pragma once

#include "engine/input/plan_input.hpp"
#include "engine/plan/plan_outcome.hpp"
#include "engine/plan/plan_services.hpp"
#include "engine/plan/unresolvable_reason.hpp"

namespace benthorix::engine::plan {

// Plans one dive: validates it, notes zero-minute levels, resolves the levels planned until the
// no-decompression limit and runs the configured algorithm. Never fails: an input that cannot be
// planned comes back without a schedule, its reason in summary.unresolvable.
PlanOutcome run_plan(input::PlanInput plan, const PlanServices& services);
PlanOutcome run_plan(input::PlanInput plan);

// An outcome with no schedule, no warnings and zero figures that carries only its reason.
PlanOutcome outcome_without_schedule(UnresolvableReason reason);

}  // namespace benthorix::engine::plan
