#pragma once

#include <cstddef>

#include "engine/input/plan_input.hpp"
#include "engine/plan/plan_outcome.hpp"
#include "engine/plan/plan_services.hpp"
#include "engine/plan/unresolvable_reason.hpp"

namespace benthorix::engine::plan {

// The most schedule rows one planned dive answers with, so that its answer stays within a few
// megabytes: a row with the tissue detail is about twelve times as long as one without. A
// solver's reference schedule counts as rows too, and every two samples of its timeline as one.
inline constexpr std::size_t kMaxAnsweredRows = 20000;
inline constexpr std::size_t kMaxAnsweredRowsWithTissues = 2000;

// Plans one dive: validates it, notes zero-minute levels, resolves the levels planned until the
// no-decompression limit and runs the configured algorithm. Never fails: an input that cannot be
// planned comes back without a schedule, its reason in summary.unresolvable.
PlanOutcome run_plan(input::PlanInput plan, const PlanServices& services);
PlanOutcome run_plan(input::PlanInput plan);

// An outcome with no schedule, no warnings and zero figures that carries only its reason.
PlanOutcome outcome_without_schedule(UnresolvableReason reason);

}  // namespace benthorix::engine::plan
