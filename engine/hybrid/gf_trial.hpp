#pragma once

#include "engine/input/plan_input.hpp"
#include "engine/plan/plan_outcome.hpp"
#include "engine/planner/buhlmann/zhl16c.hpp"

namespace benthorix::engine::hybrid {

// One trial of the gradient-factor fit: the dive alone (levels, gases and configuration of
// `input`, no preceding dives, start offset or interval override) planned with ZHL-16C at
// gf_low / gf_high (fractions) from `start`, with the safety-stop rule. The series is replayed
// once by the caller, so every trial starts from the same state. Never fails: the scenario run's
// outcome is passed on unchanged.
plan::PlanOutcome plan_buhlmann_at_gf(const input::PlanInput& input, double gf_low, double gf_high,
                                      const planner::buhlmann::BuhlmannState& start);

}  // namespace benthorix::engine::hybrid
