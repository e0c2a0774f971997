#pragma once

#include <functional>
#include <span>

#include "engine/core/runtime_row.hpp"
#include "engine/input/plan_input.hpp"
#include "engine/plan/gf_search.hpp"
#include "engine/plan/plan_outcome.hpp"
#include "engine/planner/buhlmann/zhl16c.hpp"

namespace benthorix::engine::plan {

// The reference plan of the run: a full copy of the input (its preceding dives carrying their
// configuration) planned with the configured Thalmann set.
using GfReferencePlanner = std::function<PlanOutcome(const input::PlanInput&)>;

// The trials of one run, bound to its input, its Bühlmann start state and the reference rows.
struct GfTrialEvaluator {
  // The first stop (m) of the trial at a pair, 0 without one: the first-stop consistency.
  std::function<double(double gf_low, double gf_high)> first_stop_m{};
  // The search score of the trial at a pair: rms_ceiling_divergence of its trace.
  GfEvaluator score{};
};

// Receives the run's own evaluator and returns the one the run uses; tests wrap it to count or
// steer the trials.
using GfEvaluatorHook = std::function<GfTrialEvaluator(GfTrialEvaluator real)>;

// The real evaluator: each call plans plan_buhlmann_at_gf from `start` and reads the trial.
GfTrialEvaluator gf_trial_evaluator(const input::PlanInput& input, const planner::buhlmann::BuhlmannState& start,
                                    std::span<const core::RuntimeRow> reference_rows);

// The ThalmannGfSolver arm: the dive planned with the configured Thalmann set, the Bühlmann
// gradient factors fitted to its ceilings (or the configured ones with gfSolverManual, or when the
// reference has no stop to fit to), and the dive with its series planned with ZHL-16C at those
// factors, carrying gfSolverOutput. Only the final plan's warnings are kept. Never fails: a
// reference that cannot be planned gives the configured factors.
PlanOutcome run_gf_solver(const input::PlanInput& input);
PlanOutcome run_gf_solver(const input::PlanInput& input, const GfReferencePlanner& reference,
                          const GfEvaluatorHook& evaluator);

}  // namespace benthorix::engine::plan
