/*
 * Plans a dive by flying its levels, searching for ascents from the end of the last one, choosing
 * one frontier row and flying that row again in detail. The profile's state feeds the search; a
 * copy of it is then advanced through the chosen stops, so the reported rows, timeline and oxygen
 * load come from the rebuilt ascent and not from the search's own labels. The steps are joined
 * before the summary is filled, because the summary reads them. Without gases or without a
 * frontier row a Bühlmann plan is returned instead, with a state from before any ascent.
 */
#include "engine/hybrid/frontier_solver.hpp"

#include <cmath>
#include <utility>
#include <vector>

#include "engine/core/gas_choice.hpp"
#include "engine/core/gas_use.hpp"
#include "engine/core/oxygen_exposure.hpp"
#include "engine/core/water.hpp"
#include "engine/hybrid/frontier_search.hpp"
#include "engine/hybrid/hybrid_ceilings.hpp"
#include "engine/hybrid/hybrid_profile.hpp"
#include "engine/plan/plan_issue.hpp"
#include "engine/plan/plan_warning.hpp"
#include "engine/planner/buhlmann/zhl16c.hpp"
#include "engine/planner/plan_with_model.hpp"

namespace benthorix::engine::hybrid {
namespace {

using core::DiluentPreference;

// Slack in metres for depth comparisons: it stops rounding noise from making a tiny Ascent row,
// and lets 3.005 m count as a last stop at 3 m.
constexpr double kShallowerM = 0.01;
constexpr double kShortestDwellS = 0.1;
constexpr double kSlowestRateMPerMin = 0.1;
constexpr double kDisagreementWarningM = 6.0;
// In minutes. Ends the dwell loop when only a floating-point remainder is left, which would
// otherwise add a Stop row of almost no length.
constexpr double kShortestLegMin = 1e-9;

double ambient_at(const HybridSetup& setup, double depth_m) {
  return core::ambient_pressure_at_depth(depth_m, setup.surface_bar, setup.bar_per_metre).value();
}

std::string label_of(const gas::ResolvedGas& gas) { return gas::gas_label(gas.fo2, gas.fhe); }

}  // namespace

// The reference points into `rows`, so it holds only while that vector lives unchanged.
const plan::FrontierCandidate& selected_frontier_row(const std::vector<plan::FrontierCandidate>& rows) {
  for (const plan::FrontierCandidate& row : rows) {
    if (row.label == plan::FrontierLabel::Balanced) return row;
  }
  return rows.front();
}

void fill_selected_row_figures(plan::HybridOutput& output, const plan::FrontierCandidate& row) {
  output.selected_label = row.label;
  output.buhlmann_final_risk = row.buhlmann_risk;
  output.thalmann_final_risk = row.thalmann_risk;
  output.hybrid_final_risk = row.hybrid_risk;
  output.max_model_disagreement_m = row.max_model_disagreement_m;
  // Sums are weighted by seconds. Example: 60 s under Bühlmann control with ceilings 5 m and 3 m,
  // then 120 s Equal at 4 m and 4 m, give a disagreement of 120 over 180 s, a mean of 0.67 m, and
  // fractions of 120/180 for Bühlmann and 60/180 for Thalmann.
  double total = 0.0;
  double disagreement = 0.0;
  double buhlmann = 0.0;
  double thalmann = 0.0;
  for (const plan::FrontierStop& stop : row.stops) {
    total += stop.duration_s;
    disagreement += std::fabs(stop.buhlmann_ceiling_before_m - stop.thalmann_ceiling_before_m) * stop.duration_s;
    switch (stop.controlling_model) {
      case plan::ControllingModel::Buhlmann:
        buhlmann += stop.duration_s;
        break;
      case plan::ControllingModel::Thalmann:
        thalmann += stop.duration_s;
        break;
      case plan::ControllingModel::Equal:
        // Split in halves so that no dwell is lost and the two fractions still add up to 1.
        buhlmann += stop.duration_s / 2.0;
        thalmann += stop.duration_s / 2.0;
        break;
    }
  }
  // A row without stops has no dwell to divide by; 0/0 would put NaN in the output.
  if (total > 0.0) {
    output.mean_model_disagreement_m = disagreement / total;
    output.fraction_buhlmann_controlled = buhlmann / total;
    output.fraction_thalmann_controlled = thalmann / total;
  } else {
    output.mean_model_disagreement_m = 0.0;
    output.fraction_buhlmann_controlled = 0.5;
    output.fraction_thalmann_controlled = 0.5;
  }
}

AscentGases ascent_gases_at(const input::PlanConfig& config, const HybridSetup& setup, double depth_m,
                            const gas::ResolvedGas* previous) {
  AscentGases chosen;
  // Keeps an address, not a copy, so the gas must outlive the returned AscentGases.
  chosen.oc = &core::deco_gas_for_switch(setup.gases, depth_m, setup.surface_bar, setup.bar_per_metre,
                                         setup.ppo2_cap_bar, previous);
  // Off the loop the diluent stays null, which makes breathed() fall back to the open-circuit gas.
  if (config.ccr_mode) {
    chosen.diluent = core::best_diluent_at_depth(setup.gases, depth_m, setup.surface_bar, setup.bar_per_metre,
                                                 DiluentPreference::LeastHelium);
  }
  return chosen;
}

void fill_hybrid_summary(plan::PlanOutcome& outcome, const HybridProfile& profile, const HybridState& end_state,
                         const HybridSetup& setup, const input::PlanConfig& config) {
  plan::PlanSummary& summary = outcome.summary;
  // Without rows the dive ends where the profile does, which makes tts_min 0.
  const double end_min = outcome.steps.empty() ? profile.runtime_min : outcome.steps.back().time_min;
  summary.max_depth_m = profile.max_depth_m;
  summary.total_runtime_min = std::round(end_min);
  // Rounds the difference, not the two times. With an end at 47.6 and a last level ending at 23.4
  // this gives 24, while subtracting the rounded 48 and 23 would give 25.
  summary.tts_min = std::round(end_min - profile.runtime_min);
  // Cleared first, so that a dive without a Stop row reports no first stop.
  summary.first_stop_depth_m.reset();
  for (const core::RuntimeRow& row : outcome.steps) {
    if (row.step_type == core::StepType::Stop) {
      summary.first_stop_depth_m = row.depth_m;
      break;
    }
  }
  summary.cns_percent = end_state.oxygen.cns_percent;
  summary.otu = end_state.oxygen.otu;
  summary.gas_consumption =
      core::plan_gas_use(outcome.steps, setup.gases, setup.surface_bar, setup.bar_per_metre, config);
}

RebuiltAscent rebuild_frontier_ascent(const input::PlanInput& input, const HybridSetup& setup, const HybridProfile& profile,
                       const plan::FrontierCandidate& row, HybridState& state) {
  const input::PlanConfig& config = input.config;
  struct Target {
    double depth_m;
    double dwell_s;
  };
  std::vector<Target> targets;
  for (const plan::FrontierStop& stop : row.stops) targets.push_back({stop.depth_m, stop.duration_s});
  // The surface is a last target with no dwell, so a row without stops still gives one ascent.
  targets.push_back({0.0, 0.0});

  RebuiltAscent rebuilt;
  double runtime = profile.runtime_min;
  double depth = profile.depth_m;
  const double deepest = profile.max_depth_m;
  // Carried through both the ascents and the stops below, so each gas choice knows the one before
  // it; null holds for the first choice only.
  const gas::ResolvedGas* previous = nullptr;
  for (const Target& target : targets) {
    // A stop at the depth already reached gets no Ascent row, but its dwell below is still flown.
    if (target.depth_m < depth - kShallowerM) {
      // Chosen at the depth being left and breathed for the whole leg; the gas for the target
      // depth is chosen when its dwell begins.
      const AscentGases gases = ascent_gases_at(config, setup, depth, previous);
      previous = gases.oc;
      // The slower last rate needs both a surface target and a start no deeper than the last stop.
      // With a last stop at 3 m and rates of 3 and 1 m/min, going straight up takes 4 min from 12
      // m and 3 min from 3 m.
      const bool to_surface = target.depth_m == 0.0 && depth <= config.last_stop_depth_m + kShallowerM;
      // The floor keeps a zero or negative configured rate from giving an endless or negative leg.
      const double rate = std::fmax(
          to_surface ? config.ascent_rates.last_stop_to_surface : config.ascent_rates.between_stops, kSlowestRateMPerMin);
      const double minutes = (depth - target.depth_m) / rate;
      const double p_from = ambient_at(setup, depth);
      const double p_to = ambient_at(setup, target.depth_m);
      const auto from = core::inspired_inert_pressures(config, *gases.oc, p_from, runtime, gases.diluent, deepest, true);
      // Taken at the arrival time, so `runtime` must not be advanced until both ends are known.
      const auto to =
          core::inspired_inert_pressures(config, *gases.oc, p_to, runtime + minutes, gases.diluent, deepest, true);
      change_depth(state, minutes, from, p_from, to, p_to);
      runtime += minutes;
      depth = target.depth_m;
      // Runtime, depth and state are already those of arrival, so the row describes the end of the
      // leg; its oxygen pressure is the mean of the two ends.
      rebuilt.rows.push_back(hybrid_row(config, core::StepType::Ascent, runtime, depth,
                                        row_ceiling_m(state, config, setup), label_of(gases.breathed()),
                                        (from.pp_o2.value() + to.pp_o2.value()) / 2.0, state.oxygen));
      // One sample goes with each row, which keeps the timeline and the rows in step. The sample
      // takes gf_low as configured, while the row's ceiling also depends on the settings in
      // `setup`.
      push_ceiling_sample(rebuilt.timeline, state, runtime, depth, config.gf_low, setup.surface_bar,
                          setup.bar_per_metre);
    }
    if (target.dwell_s > kShortestDwellS) {
      // A change of gas shows in the stop rows' label only: no switch rows.
      const AscentGases gases = ascent_gases_at(config, setup, target.depth_m, previous);
      previous = gases.oc;
      const double ambient = ambient_at(setup, target.depth_m);
      const auto inspired =
          core::inspired_inert_pressures(config, *gases.oc, ambient, runtime, gases.diluent, deepest, true);
      const std::string label = label_of(gases.breathed());
      const double total = target.dwell_s / 60.0;
      double flown = 0.0;
      // Cuts the dwell into whole minutes and a rest: 90 s is 1.5 min, so one row of 1.0 and one
      // of 0.5.
      while (total - flown > kShortestLegMin) {
        const double t = std::fmin(1.0, total - flown);
        flown += t;
        hold_depth(state, t, inspired, ambient);
        runtime += t;
        rebuilt.rows.push_back(hybrid_row(config, core::StepType::Stop, runtime, target.depth_m,
                                          row_ceiling_m(state, config, setup), label, inspired.pp_o2.value(),
                                          state.oxygen));
        push_ceiling_sample(rebuilt.timeline, state, runtime, target.depth_m, config.gf_low, setup.surface_bar,
                            setup.bar_per_metre);
      }
    }
  }
  rebuilt.runtime_min = runtime;
  return rebuilt;
}

std::optional<plan::PlanWarning> model_disagreement_warning(const input::HybridPlanConfig& settings,
                                                            double max_disagreement_m) {
  // Written as a negated comparison so that NaN also gives no warning; exactly 6 m gives none
  // either.
  if (!settings.expose_model_disagreement || !(max_disagreement_m > kDisagreementWarningM)) return std::nullopt;
  return plan::report_issue(plan::issue::HybridModelDisagreement{.disagreement_m = max_disagreement_m},
                            plan::PrimaryScope{});
}

namespace {

// The Bühlmann plan in place of an empty frontier, stamped at the end of the last level.
plan::PlanOutcome empty_frontier_fallback(const input::PlanInput& input, const HybridProfile& profile,
                                          plan::SolverStats stats) {
  // Plans the whole dive anew from `input`; the hybrid models' state takes no part in it. The
  // warnings below are added behind the ones this plan brings.
  plan::PlanOutcome outcome = planner::plan_with_model(planner::buhlmann::Zhl16c{}, input).outcome;
  outcome.warnings.push_back(plan::report_issue(plan::issue::FrontierNoFeasibleSchedule{.time_min = profile.runtime_min},
                                                plan::PrimaryScope{}));
  if (input.start_offset_min || !input.preceding_dives.empty()) {
    outcome.warnings.push_back(plan::report_issue(
        plan::issue::FrontierFallbackSeriesApproximate{.time_min = profile.runtime_min}, plan::PrimaryScope{}));
  }
  plan::HybridOutput output =
      fallback_hybrid_output("Frontier solver found no feasible schedule; Bühlmann fallback used.");
  output.solver_stats = stats;
  // These samples come from the hybrid profile, not from the Bühlmann steps, and end with the last
  // level.
  output.timeline = profile.timeline;
  outcome.hybrid_output = std::move(output);
  return outcome;
}

}  // namespace

HybridPlan solve_hybrid_frontier(const input::PlanInput& input, const HybridState& start, const SearchClock& clock) {
  // Leaves before the search, which needs a start gas; `start` is handed back as it came.
  if (input.gases.empty()) return {plan_no_gas_fallback(input, "Hybrid Frontier"), start};

  const input::PlanConfig& config = input.config;
  const HybridSetup setup = hybrid_setup(input);
  HybridProfile profile = fly_profile(input, setup, start);

  // The search counts in seconds: a runtime of 23 min is passed as 1380 s, and a negative one as
  // 0.
  const FrontierResult frontier =
      run_frontier_search(profile.state, std::fmax(profile.runtime_min, 0.0) * 60.0, profile.depth_m, setup.gases,
                          search_start_gas(setup.gases), config, setup.settings, setup.surface_bar,
                          setup.bar_per_metre, clock);
  if (frontier.rows.empty()) {
    // Braces are evaluated left to right, so the fallback has read the profile before its state is
    // moved out.
    return {empty_frontier_fallback(input, profile, frontier.stats), std::move(profile.state)};
  }

  const plan::FrontierCandidate selected = clone_frontier_row(selected_frontier_row(frontier.rows));
  // A copy, because the rebuild advances it to the surface while the profile keeps the state at
  // the end of the last level.
  HybridState state = profile.state;
  RebuiltAscent ascent = rebuild_frontier_ascent(input, setup, profile, selected, state);

  plan::PlanOutcome outcome;
  outcome.steps = std::move(profile.rows);
  outcome.steps.insert(outcome.steps.end(), ascent.rows.begin(), ascent.rows.end());
  // Reads the state after the rebuild, so the check covers the ascent's oxygen as well as the
  // bottom's.
  core::check_oxygen_exposure(state.oxygen.cns_percent, state.oxygen.otu, outcome.warnings);
  if (auto warning = model_disagreement_warning(setup.settings, selected.max_model_disagreement_m)) {
    outcome.warnings.push_back(std::move(*warning));
  }

  // Must follow the joining of the rows, from which it reads the end time, first stop and gas use.
  // The profile's rows are moved out by now, but it takes only the depth and runtime figures from
  // the profile.
  fill_hybrid_summary(outcome, profile, state, setup, config);

  plan::HybridOutput output;
  fill_selected_row_figures(output, selected);
  // The full frontier is reported, not just the selected row, so a caller can compare the
  // alternatives.
  output.frontier = frontier.rows;
  output.timeline = std::move(profile.timeline);
  output.timeline.insert(output.timeline.end(), ascent.timeline.begin(), ascent.timeline.end());
  output.fallback_used = false;
  output.solver_stats = frontier.stats;
  outcome.hybrid_output = std::move(output);
  return {std::move(outcome), std::move(state)};
}

}  // namespace benthorix::engine::hybrid
