/*
 * Plans a dive by flying its profile and then ascending stop by stop, waiting at a depth until the
 * combined ceiling allows the next one. One tissue and oxygen state is carried through the ascent
 * and changed in place, while a copy from the end of the bottom phase is kept. From that copy a
 * separate frontier search runs, but only when the ascent has cleared. The steps come from the
 * ceiling ascent, and the search supplies the frontier rows, the solver statistics and the figures
 * of the selected row.
 */
#include "engine/hybrid/max_ceiling_solver.hpp"

#include <cmath>
#include <utility>

#include "engine/core/inspired_pressures.hpp"
#include "engine/core/oxygen_exposure.hpp"
#include "engine/core/runtime_helpers.hpp"
#include "engine/core/water.hpp"
#include "engine/hybrid/frontier_search.hpp"
#include "engine/hybrid/hybrid_ceilings.hpp"
#include "engine/hybrid/stop_depths.hpp"
#include "engine/plan/plan_issue.hpp"
#include "engine/plan/plan_warning.hpp"
#include "engine/planner/ascent_scheduler.hpp"
#include "engine/planner/never_clears.hpp"

namespace benthorix::engine::hybrid {
namespace {

// Replaces an infinite increment only; other values go through the 1 m minimum.
constexpr double kDefaultIncrementM = 3.0;
constexpr double kSmallestIncrementM = 1.0;
// One second: a configured stop time of zero must still advance the clock, or waiting would change
// nothing.
constexpr double kShortestWaitMin = 1.0 / 60.0;
constexpr double kSlowestRateMPerMin = 0.1;
// A stop is held until the ceiling lies no deeper than the next depth plus this (m).
constexpr double kClearanceM = 0.1;

double ambient_at(const HybridSetup& setup, double depth_m) {
  return core::ambient_pressure_at_depth(depth_m, setup.surface_bar, setup.bar_per_metre).value();
}

std::string label_of(const gas::ResolvedGas& gas) { return gas::gas_label(gas.fo2, gas.fhe); }

}  // namespace

// Brings the configured figures into a usable range: an increment of 0.5 m becomes 1 m, an
// infinite one 3 m, a negative last stop 0 m and a zero wait one second.
MaxCeilingAscentSettings max_ceiling_ascent_settings(const input::PlanConfig& config) {
  const double increment = config.stop_increment_m;
  const double last_stop = config.last_stop_depth_m;
  return {.stop_increment_m = std::isinf(increment) ? kDefaultIncrementM : std::fmax(increment, kSmallestIncrementM),
          .last_stop_m = std::isfinite(last_stop) ? std::fmax(last_stop, 0.0) : 0.0,
          .wait_min = std::fmax(config.min_stop_time_min, kShortestWaitMin)};
}

// With the last stop at 6 m, a leg from 6 m upwards takes the last rate, while 9 to 6 m takes the
// rate between stops. The floor keeps the caller's division away from zero and negative rates.
double max_ceiling_leg_rate(const input::PlanConfig& config, const MaxCeilingAscentSettings& settings,
                            double from_m, double to_m) {
  const bool last_leg = to_m == 0.0 || (from_m <= settings.last_stop_m + kClearanceM && from_m > to_m);
  const double rate = last_leg ? config.ascent_rates.last_stop_to_surface : config.ascent_rates.between_stops;
  return std::fmax(rate, kSlowestRateMPerMin);
}

// Changes the caller's state in place. On success it is the state on arrival at the last depth;
// when the wait limit is reached it is the state at the stop still being held, and held_at_m names
// that depth.
CeilingAscent fly_ceiling_ascent(const input::PlanInput& input, const HybridSetup& setup,
                                 const HybridProfile& profile, HybridState& state) {
  const input::PlanConfig& config = input.config;
  const MaxCeilingAscentSettings settings = max_ceiling_ascent_settings(config);
  const std::vector<double> depths = stop_depth_list(profile.depth_m, settings.last_stop_m, settings.stop_increment_m,
                                                     collect_switch_depths(setup.gases));
  const double deepest = profile.max_depth_m;
  CeilingAscent ascent;
  // A reference into the result, so the early return also carries the runtime reached so far.
  double& runtime = ascent.runtime_min;
  runtime = profile.runtime_min;
  const gas::ResolvedGas* current = nullptr;  // no open-circuit gas before the first choice

  for (std::size_t i = 0; i + 1 < depths.size(); ++i) {
    const double x = depths[i];
    const double y = depths[i + 1];
    const double ambient_x = ambient_at(setup, x);
    AscentGases at_x;
    for (;;) {
      // Chosen again after each wait, with the previous choice passed in, and the inspired
      // pressures follow because they take the current runtime.
      at_x = ascent_gases_at(config, setup, x, current);
      current = at_x.oc;
      const core::InspiredPressures inspired =
          core::inspired_inert_pressures(config, *at_x.oc, ambient_x, runtime, at_x.diluent, deepest, true);
      if (!(row_ceiling_m(state, config, setup) > y + kClearanceM)) break;
      // The count runs over the whole ascent, not per stop, which bounds the loop for a ceiling
      // that does not clear.
      if (ascent.waits >= planner::kAscentPassLimit) {
        ascent.cleared = false;
        ascent.held_at_m = x;
        return ascent;
      }
      // The state is loaded before the runtime and the row are written, so the row shows the
      // ceiling left after the wait. Every wait adds its own row.
      hold_depth(state, settings.wait_min, inspired, ambient_x);
      runtime += settings.wait_min;
      ++ascent.waits;
      ascent.rows.push_back(hybrid_row(config, core::StepType::Stop, runtime, x, row_ceiling_m(state, config, setup),
                                       label_of(at_x.breathed()), inspired.pp_o2.value(), state.oxygen));
      push_ceiling_sample(ascent.timeline, state, runtime, x, config.gf_low, setup.surface_bar, setup.bar_per_metre);
    }

    const double rate = max_ceiling_leg_rate(config, settings, x, y);
    double minutes = std::fmax(x - y, 0.0) / rate;
    if (!std::isfinite(minutes)) minutes = 0.0;
    // The gas for the next depth is settled before the leg is flown, so the segment runs from the
    // pressures of the old gas at x to those of the new gas at y.
    const AscentGases at_y = ascent_gases_at(config, setup, y, current);
    const double ambient_y = ambient_at(setup, y);
    const core::InspiredPressures from =
        core::inspired_inert_pressures(config, *at_x.oc, ambient_x, runtime, at_x.diluent, deepest, true);
    const core::InspiredPressures to =
        core::inspired_inert_pressures(config, *at_y.oc, ambient_y, runtime + minutes, at_y.diluent, deepest, true);
    change_depth(state, minutes, from, ambient_x, to, ambient_y);
    runtime += minutes;
    // The row is dated at arrival and names the gas of the shallower end, but its ppO2 is the mean
    // of both ends: 1.4 and 1.0 bar give 1.2.
    ascent.rows.push_back(hybrid_row(config, core::StepType::Ascent, runtime, y, row_ceiling_m(state, config, setup),
                                     label_of(at_y.breathed()), (from.pp_o2.value() + to.pp_o2.value()) / 2.0,
                                     state.oxygen));
    push_ceiling_sample(ascent.timeline, state, runtime, y, config.gf_low, setup.surface_bar, setup.bar_per_metre);
    current = at_y.oc;
  }
  return ascent;
}

// Returns the plan with the tissue state after it; without gases that is the start state
// unchanged.
HybridPlan solve_hybrid_max_ceiling(const input::PlanInput& input, const HybridState& start,
                                    const SearchClock& clock) {
  if (input.gases.empty()) return {plan_no_gas_fallback(input, "Hybrid OC"), start};

  const input::PlanConfig& config = input.config;
  const HybridSetup setup = hybrid_setup(input);
  HybridProfile profile = fly_profile(input, setup, start);
  // A copy, because the ascent overwrites it while the frontier search below needs profile.state
  // as it was at the end of the bottom phase.
  HybridState state = profile.state;
  CeilingAscent ascent = fly_ceiling_ascent(input, setup, profile, state);

  plan::PlanOutcome outcome;
  if (!ascent.cleared) {
    // As the scenario planner ends an ascent that never clears: the warning, no schedule.
    plan::push_plan_warning(outcome.warnings,
                            plan::report_issue(plan::issue::DecompressionDoesNotClear{ascent.held_at_m},
                                               plan::PrimaryScope{}));
    // The ascent's rows and timeline are dropped here and the frontier search is not run, but the
    // state reached while holding is still returned.
    core::clear_schedule(outcome, planner::deco_never_clears_reason(ascent.held_at_m));
    return {std::move(outcome), std::move(state)};
  }

  // The search counts in seconds, so 25 min becomes 1500; a negative runtime is raised to zero
  // first.
  const FrontierResult frontier =
      run_frontier_search(profile.state, std::fmax(profile.runtime_min, 0.0) * 60.0, profile.depth_m, setup.gases,
                          search_start_gas(setup.gases), config, setup.settings, setup.surface_bar,
                          setup.bar_per_metre, clock);

  // Bottom rows come first and ascent rows after them, which keeps the steps in time order.
  outcome.steps = std::move(profile.rows);
  outcome.steps.insert(outcome.steps.end(), ascent.rows.begin(), ascent.rows.end());
  core::check_oxygen_exposure(state.oxygen.cns_percent, state.oxygen.otu, outcome.warnings);
  fill_hybrid_summary(outcome, profile, state, setup, config);

  plan::HybridOutput output;
  // Without a frontier row there is nothing to select, so neutral figures are given: the balanced
  // label and an even split between the models. The schedule itself is not affected.
  if (frontier.rows.empty()) {
    output.selected_label = plan::FrontierLabel::Balanced;
    output.fraction_buhlmann_controlled = 0.5;
    output.fraction_thalmann_controlled = 0.5;
  } else {
    fill_selected_row_figures(output, clone_frontier_row(selected_frontier_row(frontier.rows)));
  }
  output.frontier = frontier.rows;
  // Joined in the same order as the steps, bottom phase before ascent.
  output.timeline = std::move(profile.timeline);
  output.timeline.insert(output.timeline.end(), ascent.timeline.begin(), ascent.timeline.end());
  output.fallback_used = false;
  output.solver_stats = frontier.stats;
  outcome.hybrid_output = std::move(output);
  return {std::move(outcome), std::move(state)};
}

}  // namespace benthorix::engine::hybrid
