#pragma once

#include <cmath>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "engine/core/runtime_helpers.hpp"
#include "engine/core/water.hpp"
#include "engine/gas/bailout_budget.hpp"
#include "engine/gas/scenario_spec.hpp"
#include "engine/input/plan_input.hpp"
#include "engine/plan/ndl_levels.hpp"
#include "engine/plan/plan_assembly.hpp"
#include "engine/plan/plan_outcome.hpp"
#include "engine/plan/plan_services.hpp"
#include "engine/planner/deco_model.hpp"
#include "engine/planner/scenario_figures.hpp"
#include "engine/planner/scenario_run.hpp"
#include "engine/planner/series_replay.hpp"

namespace benthorix::engine::planner {

// One dive planned with one model: the outcome and what the scenario run reported.
struct ModelPlan {
  plan::PlanOutcome outcome{};
  ScenarioFigures figures{};
  bool operator==(const ModelPlan&) const = default;
};

// The planned dive's row of its series: the replay's entry figures, the plan's totals and the
// oxygen load it ends with.
template <class State>
plan::SeriesDiveRow planned_dive_row(const input::PlanInput& input, const SeriesReplayOf<State>& replay,
                                     const plan::PlanOutcome& outcome, const core::OxygenLoad& exit_load,
                                     double surface_bar) {
  plan::SeriesDiveRow row;
  row.index = replay.dives.size();
  row.is_planned_dive = true;
  row.start_offset_min = input.start_offset_min.value_or(0.0);
  if (!replay.dives.empty()) {
    const plan::SeriesDiveRow& last = replay.dives.back();
    const double last_end = last.start_offset_min + last.runtime_min;
    if (input.surface_interval_override_min) {
      row.start_offset_min = last_end + std::fmax(*input.surface_interval_override_min, 0.0);
    }
    row.surface_interval_min = std::fmax(row.start_offset_min - last_end, 0.0);
    if (input.start_offset_min) row.clock_surface_interval_min = std::fmax(*input.start_offset_min - last_end, 0.0);
  }
  row.runtime_min = outcome.summary.total_runtime_min;
  row.max_depth_m = outcome.summary.max_depth_m;
  row.entry_max_inert_bar = replay.entry_max_inert_bar;
  row.surface_equilibrium_inert_bar = air_saturated_inert_bar(surface_bar);
  row.entry_cns_percent = replay.entry_cns_percent;
  row.entry_otu = replay.entry_otu;
  row.exit_cns_percent = exit_load.cns_percent;
  row.exit_otu = exit_load.otu;
  return row;
}

// The same, with the exit load the scenario run reported.
template <class Tissues>
plan::SeriesDiveRow planned_dive_row(const input::PlanInput& input, const SeriesReplay<Tissues>& replay,
                                     const plan::PlanOutcome& outcome, const ScenarioFigures& figures,
                                     double surface_bar) {
  return planned_dive_row(input, replay, outcome, core::OxygenLoad{figures.cns_percent, figures.otu}, surface_bar);
}

// The checks a re-plan's schedule gets: hypoxia, narcotic depth, density and HPNS (a loop
// failure leaves out the loop rows after the scenario start), then the ppO2-limit placement.
void check_scenario_schedule(const input::PlanInput& input, plan::PlanOutcome& outcome,
                             const gas::ScenarioSpec& spec, const ScenarioFigures& figures);

// Plans one whole dive with `model`: resolves its no-decompression levels, replays the preceding
// dives of the series, plans the dive with the safety-stop rule and fills `outcome.series`.
// Without a spec (main plans) depths and ceilings keep their unrounded values; with a spec
// (bailout and loop-failure re-plans) the rows get their limit figures and rounded depths.
// Warnings come in the order: level resolution, series replay, the planner run. Never fails: a
// dive that cannot be planned is an outcome without steps whose summary.unresolvable carries the
// reason; its warnings stay.
template <DecoModel Model>
ModelPlan plan_with_model(const Model& model, const input::PlanInput& input,
                          const std::optional<gas::ScenarioSpec>& spec = std::nullopt) {
  // A no-op for input whose levels are already resolved; trials of the search come back through
  // the plan entry.
  plan::ResolvedLevels resolution = plan::resolve_ndl_levels(input);
  const input::PlanInput* planned = &input;
  std::vector<plan::PlanWarning> resolution_warnings;
  std::optional<plan::UnresolvableReason> resolution_reason;
  if (auto* resolved = std::get_if<plan::LevelsResolved>(&resolution)) {
    planned = &resolved->input;
    resolution_warnings = std::move(resolved->warnings);
  } else if (auto* reason = std::get_if<plan::UnresolvableReason>(&resolution)) {
    resolution_reason = std::move(*reason);
  }

  const double surface_bar = core::surface_pressure_at_altitude(planned->config.altitude_m);
  auto replay = replay_series(model, *planned, surface_bar);
  auto run = run_scenario(model, *planned, spec, replay.start_state);
  ModelPlan result{std::move(run.outcome), run.figures};
  plan::PlanOutcome& outcome = result.outcome;
  if (!replay.warnings.empty()) {
    std::vector<plan::PlanWarning> warnings = replay.warnings;
    warnings.insert(warnings.end(), outcome.warnings.begin(), outcome.warnings.end());
    outcome.warnings = std::move(warnings);
  }
  plan::SeriesDiveRow planned_row = planned_dive_row(*planned, replay, outcome, result.figures, surface_bar);
  outcome.series = finish_series_summary(replay.in_series, std::move(replay.dives), std::move(planned_row));

  if (spec) {
    const plan::PlanServices& services = plan::default_plan_services();
    if (gas::bailout_of(*spec) && !outcome.summary.unresolvable && services.ccr_gas_budget) {
      gas::budget_at_bailout_point(*planned, outcome, result.figures.bailout_at_min, services.ccr_gas_budget);
    }
    if (!outcome.summary.unresolvable) check_scenario_schedule(*planned, outcome, *spec, result.figures);
    if (services.check_gas_sufficiency) {
      plan::append_plan_warnings(outcome.warnings, services.check_gas_sufficiency(outcome, true));
    }
    plan::finish_plan_rows(outcome);
  }
  if (resolution_reason) core::clear_schedule(outcome, std::move(*resolution_reason));
  if (!resolution_warnings.empty()) {
    resolution_warnings.insert(resolution_warnings.end(), outcome.warnings.begin(), outcome.warnings.end());
    outcome.warnings = std::move(resolution_warnings);
  }
  return result;
}

}  // namespace benthorix::engine::planner
