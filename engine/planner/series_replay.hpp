#pragma once

#include <cmath>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "engine/input/plan_input.hpp"
#include "engine/plan/plan_issue.hpp"
#include "engine/plan/plan_warning.hpp"
#include "engine/plan/series_summary.hpp"
#include "engine/planner/deco_model.hpp"
#include "engine/planner/scenario_run.hpp"
#include "engine/planner/surface_pressure.hpp"

namespace benthorix::engine::planner {

// At most this many preceding dives are replayed: the last ones of the list.
inline constexpr std::size_t kSeriesDiveLimit = 32;
// CNS % decays over a surface interval with this half-time; OTU does not decay.
inline constexpr double kCnsHalfTimeMin = 90.0;

// The preceding dives of a series, replayed, and the state the planned dive starts from.
template <class State>
struct SeriesReplayOf {
  std::vector<plan::SeriesDiveRow> dives{};
  std::vector<plan::PlanWarning> warnings{};
  State start_state{};
  double entry_max_inert_bar = 0.0;  // of the planned dive's start state
  double entry_cns_percent = 0.0;
  double entry_otu = 0.0;
  bool in_series = false;            // preceding dives were actually replayed
};

// The replay of one decompression model.
template <class Tissues>
using SeriesReplay = SeriesReplayOf<ModelState<Tissues>>;

// One preceding dive as the replay takes it: its totals and the state it ends in.
template <class State>
struct ReplayedDive {
  double runtime_min = 0.0;
  double max_depth_m = 0.0;
  State end_state{};
};

// What a series replay does with its kind of state, at the model surface pressure it was made for:
// the start state of a first dive, the surface interval between dives (off-gassing and CNS decay;
// called only for a finite interval), the greatest inert tension of a state, a preceding dive
// planned from a state, and a state's oxygen load. The models supply one; the hybrid arm another.
template <class Step>
concept SeriesDiveStep = requires(const Step& step, typename Step::State& state, const typename Step::State& read,
                                  const input::PlanInput& input, double minutes) {
  { step.start_state() } -> std::same_as<typename Step::State>;
  { step.spend_surface_interval(state, minutes) } -> std::same_as<void>;
  { step.max_inert_tension_bar(read) } -> std::same_as<double>;
  { step.plan_dive(input, read) } -> std::same_as<ReplayedDive<typename Step::State>>;
  { step.oxygen(read) } -> std::same_as<core::OxygenLoad>;
};

// The N2 tension of air-saturated tissue at surface_bar (clamped as for the models), bar.
double air_saturated_inert_bar(double surface_bar);

// CNS % left after interval_min at the surface.
double decayed_cns_percent(double cns_percent, double interval_min);

// The plan input of one preceding dive: its own configuration (else the series'), with the
// series' algorithm and Thalmann variant and no tissue reports; its levels and gases; no series.
input::PlanInput preceding_dive_input(const input::PlanInput& series, const input::PrecedingDive& dive);

// The series summary of a plan: none outside a series; otherwise the replayed dives followed by
// the planned one, the longest surface interval and the series OTU (the planned dive's exit OTU).
std::optional<plan::SeriesSummary> finish_series_summary(bool in_series, std::vector<plan::SeriesDiveRow> dives,
                                                         plan::SeriesDiveRow planned);

namespace detail {

inline void push_series_warning(std::vector<plan::PlanWarning>& warnings, plan::PlanIssue issue) {
  plan::push_plan_warning(warnings, plan::report_issue(std::move(issue), plan::PrimaryScope{}));
}

// The greatest N2 + He tension over the model's compartments, not below 0.
template <DecoModel Model>
double max_inert_tension_bar(const Model& model, const typename Model::Tissues& tissues, double surface_bar) {
  double greatest = 0.0;
  for (const CompartmentReport& row : model.tissue_report(tissues, surface_bar, surface_bar)) {
    greatest = std::fmax(greatest, row.n2_loading + row.he_loading);
  }
  return greatest;
}

// The interval step: an endless interval is skipped.
template <SeriesDiveStep Step>
void spend_interval(const Step& step, typename Step::State& state, double interval_min) {
  if (std::isinf(interval_min)) return;
  step.spend_surface_interval(state, interval_min);
}

}  // namespace detail

// The series step of one decompression model: its own operations and run_scenario.
template <DecoModel Model>
struct ModelSeriesStep {
  using State = ModelState<typename Model::Tissues>;
  const Model& model;
  double surface_bar;  // the model surface pressure

  State start_state() const { return initial_model_state(model, surface_bar); }
  void spend_surface_interval(State& state, double interval_min) const {
    model.surface_interval(state.tissues, interval_min, surface_bar);
    state.oxygen.cns_percent = decayed_cns_percent(state.oxygen.cns_percent, interval_min);
  }
  double max_inert_tension_bar(const State& state) const {
    return detail::max_inert_tension_bar(model, state.tissues, surface_bar);
  }
  ReplayedDive<State> plan_dive(const input::PlanInput& input, const State& state) const {
    auto run = run_scenario(model, input, std::nullopt, state);
    return {run.outcome.summary.total_runtime_min, run.outcome.summary.max_depth_m, std::move(run.final_state)};
  }
  core::OxygenLoad oxygen(const State& state) const { return state.oxygen; }
};

// Replays the preceding dives of `series` in list order with `step` (at the model surface pressure
// surface_bar, already clamped) and spends the surface interval before the planned dive.
// Irregularities (no start time, too many dives, overlapping dives, an override at odds with the
// clock) become warnings; never fails.
template <SeriesDiveStep Step>
SeriesReplayOf<typename Step::State> replay_series_with(const Step& step, const input::PlanInput& series,
                                                         double surface_bar) {
  const double equilibrium = air_saturated_inert_bar(surface_bar);
  SeriesReplayOf<typename Step::State> replay;
  replay.start_state = step.start_state();
  replay.entry_max_inert_bar = equilibrium;
  if (series.preceding_dives.empty()) return replay;
  if (!series.start_offset_min && !series.surface_interval_override_min) {
    detail::push_series_warning(replay.warnings, plan::issue::SeriesStartTimeMissing{});
    return replay;
  }
  std::span<const input::PrecedingDive> dives = series.preceding_dives;
  if (dives.size() > kSeriesDiveLimit) {
    detail::push_series_warning(replay.warnings, plan::issue::SeriesTruncated{kSeriesDiveLimit, dives.size()});
    dives = dives.last(kSeriesDiveLimit);
  }
  auto& state = replay.start_state;
  double previous_end = 0.0;
  for (std::size_t k = 0; k < dives.size(); ++k) {
    const input::PrecedingDive& dive = dives[k];
    std::optional<double> interval;
    if (k > 0) {
      const double gap = dive.start_offset_min - previous_end;
      if (gap < 0.0) {
        detail::push_series_warning(replay.warnings, plan::issue::SeriesNegativeSurfaceInterval{k + 1, -gap});
      }
      // A gap that is not a number counts as no interval at all.
      interval = std::fmax(gap, 0.0);
      detail::spend_interval(step, state, *interval);
    }
    plan::SeriesDiveRow row;
    row.surface_interval_min = interval;
    row.clock_surface_interval_min = interval;
    row.index = k;
    row.start_offset_min = dive.start_offset_min;
    row.entry_max_inert_bar = step.max_inert_tension_bar(state);
    row.surface_equilibrium_inert_bar = equilibrium;
    row.entry_cns_percent = step.oxygen(state).cns_percent;
    row.entry_otu = step.oxygen(state).otu;
    auto planned = step.plan_dive(preceding_dive_input(series, dive), state);
    row.runtime_min = planned.runtime_min;
    row.max_depth_m = planned.max_depth_m;
    row.exit_cns_percent = step.oxygen(planned.end_state).cns_percent;
    row.exit_otu = step.oxygen(planned.end_state).otu;
    row.is_planned_dive = false;
    replay.dives.push_back(row);
    previous_end = dive.start_offset_min + planned.runtime_min;
    state = std::move(planned.end_state);
  }
  const double derived = series.start_offset_min.value_or(0.0) - previous_end;
  double interval = 0.0;
  if (series.surface_interval_override_min) {
    const double manual = *series.surface_interval_override_min;
    if (manual < 0.0) {
      detail::push_series_warning(replay.warnings, plan::issue::SurfaceIntervalManualNegative{manual});
    } else {
      const double clock = std::fmax(derived, 0.0);
      if (manual > clock) {
        detail::push_series_warning(replay.warnings, plan::issue::SurfaceIntervalManualExceedsDerived{manual, clock});
      }
      interval = std::fmax(manual, 0.0);
    }
  } else if (derived < 0.0) {
    detail::push_series_warning(replay.warnings, plan::issue::SeriesNegativeSurfaceInterval{std::nullopt, -derived});
  } else {
    interval = std::fmax(derived, 0.0);
  }
  detail::spend_interval(step, state, interval);
  replay.entry_max_inert_bar = step.max_inert_tension_bar(state);
  replay.entry_cns_percent = step.oxygen(state).cns_percent;
  replay.entry_otu = step.oxygen(state).otu;
  replay.in_series = true;
  return replay;
}

// Replays the preceding dives of `series` with one model at surface_bar (clamped as for the models).
template <DecoModel Model>
SeriesReplay<typename Model::Tissues> replay_series(const Model& model, const input::PlanInput& series,
                                                    double surface_bar) {
  return replay_series_with(ModelSeriesStep<Model>{model, model_surface_pressure(surface_bar)}, series,
                            model_surface_pressure(surface_bar));
}

}  // namespace benthorix::engine::planner
