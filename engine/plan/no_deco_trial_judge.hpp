#pragma once

#include "engine/input/plan_config.hpp"
#include "engine/plan/ndl_levels.hpp"

namespace benthorix::engine::plan {

// The judge of the no-decompression trials as run_plan plans them with the default services. For
// Bühlmann and Thalmann each trial continues from the dive before the level it tries, planned once
// per level rather than once per trial, with the same answers; other trials are planned whole.
TrialJudge planned_trial_judge(const input::PlanConfig& config);

}  // namespace benthorix::engine::plan
