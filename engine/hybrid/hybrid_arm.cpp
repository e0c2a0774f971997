/*
 * Plans a dive within a series by carrying Bühlmann tensions, Thalmann tensions and oxygen load
 * together from one dive to the next. HybridSeriesStep supplies the operations the generic replay
 * calls between and during dives. plan_hybrid_series runs that replay, solves the planned dive
 * from the resulting state, and then joins the warnings and attaches the series summary.
 */
#include "engine/hybrid/hybrid_arm.hpp"

#include <cmath>
#include <utility>
#include <vector>

#include "engine/core/water.hpp"
#include "engine/planner/buhlmann/zhl16c.hpp"
#include "engine/planner/plan_with_model.hpp"
#include "engine/planner/series_replay.hpp"
#include "engine/planner/surface_pressure.hpp"
#include "engine/thalmann/tissue_state.hpp"

namespace benthorix::engine::hybrid {
namespace {

// The series step of a hybrid solver: both models side by side.
struct HybridSeriesStep {
  using State = HybridState;
  // Held by reference, so a step must not outlive the solver given to plan_hybrid_series.
  const HybridSolver& solver;
  input::ThalmannVariant variant;
  double surface_bar;  // the model surface pressure P_m

  State start_state() const { return fresh_hybrid_state(variant, surface_bar); }
  // Both models must spend the same interval at the same surface pressure, or their tensions would
  // describe different moments. CNS decays as well, halving in 90 min, while the OTU total passes
  // through unchanged.
  void spend_surface_interval(State& state, double interval_min) const {
    planner::buhlmann::Zhl16c{}.surface_interval(state.buhlmann, interval_min, surface_bar);
    thalmann::surface_interval_for_variant(state.thalmann, interval_min, surface_bar);
    state.oxygen.cns_percent = planner::decayed_cns_percent(state.oxygen.cns_percent, interval_min);
  }
  double max_inert_tension_bar(const State& state) const {
    double greatest = 0.0;
    // Nitrogen and helium are summed per compartment before comparing: 1.5 bar and 0.75 bar count
    // as 2.25 bar.
    for (std::size_t i = 0; i < state.buhlmann.n2_bar.size(); ++i) {
      greatest = std::fmax(greatest, state.buhlmann.n2_bar[i] + state.buhlmann.he_bar[i]);
    }
    const auto& tissues = state.thalmann.tissues;
    // Stopping at the shorter list keeps the index inside both.
    for (std::size_t i = 0; i < tissues.n2.size() && i < tissues.he.size(); ++i) {
      greatest = std::fmax(greatest, tissues.n2[i] + tissues.he[i]);
    }
    return greatest;
  }
  planner::ReplayedDive<State> plan_dive(const input::PlanInput& input, const State& state) const {
    // Only runtime, depth and end state go back to the replay; the solver's warnings for a
    // preceding dive are dropped here.
    HybridPlan planned = solver(input, state);
    return {planned.outcome.summary.total_runtime_min, planned.outcome.summary.max_depth_m,
            std::move(planned.end_state)};
  }
  core::OxygenLoad oxygen(const State& state) const { return state.oxygen; }
};
static_assert(planner::SeriesDiveStep<HybridSeriesStep>);

}  // namespace

plan::PlanOutcome plan_hybrid_series(const input::PlanInput& input, const HybridSolver& solver) {
  const double surface_bar = core::surface_pressure_at_altitude(input.config.altitude_m);
  const double model_surface_bar = planner::model_surface_pressure(surface_bar);
  const HybridSeriesStep step{solver, input.config.thalmann_variant, model_surface_bar};
  auto replay = planner::replay_series_with(step, input, model_surface_bar);
  HybridPlan planned = solver(input, replay.start_state);
  plan::PlanOutcome outcome = std::move(planned.outcome);
  if (!replay.warnings.empty()) {
    std::vector<plan::PlanWarning> warnings = std::move(replay.warnings);
    warnings.insert(warnings.end(), outcome.warnings.begin(), outcome.warnings.end());
    outcome.warnings = std::move(warnings);
  }
  // The row reads the replay, so it must be built before the next statement moves the replayed
  // dives out.
  plan::SeriesDiveRow row = planner::planned_dive_row(input, replay, outcome, planned.end_state.oxygen, surface_bar);
  outcome.series = planner::finish_series_summary(replay.in_series, std::move(replay.dives), std::move(row));
  return outcome;
}

}  // namespace benthorix::engine::hybrid
