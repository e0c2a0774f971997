#pragma once

#include <functional>

#include "engine/hybrid/frontier_solver.hpp"
#include "engine/hybrid/hybrid_state.hpp"
#include "engine/input/plan_input.hpp"
#include "engine/plan/plan_outcome.hpp"

namespace benthorix::engine::hybrid {

// A hybrid solver: one dive planned from a state, with the state it ends in.
using HybridSolver = std::function<HybridPlan(const input::PlanInput&, const HybridState&)>;

// The hybrid arm of the algorithm switch: the preceding dives replayed over both models with the
// same solver (each from its own input), the planned dive from the state they leave, the replay's
// warnings before the solver's and the series summary. The Thalmann tensions go with the states
// when the arm returns. Never fails.
plan::PlanOutcome plan_hybrid_series(const input::PlanInput& input, const HybridSolver& solver);

}  // namespace benthorix::engine::hybrid
