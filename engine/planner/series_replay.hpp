#pragma once

#include <cmath>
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
template <class Tissues>
struct SeriesReplay {
  std::vector<plan::SeriesDiveRow> dives{};
  std::vector<plan::PlanWarning> warnings{};
  ModelState<Tissues> start_state{};
  double entry_max_inert_bar = 0.0;  // of the planned dive's start state
  double entry_cns_percent = 0.0;
  double entry_otu = 0.0;
  bool in_series = false;            // preceding dives were actually replayed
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

// Off-gassing at the surface and CNS decay; an endless interval is skipped.
template <DecoModel Model>
void spend_surface_interval(const Model& model, ModelState<typename Model::Tissues>& state, double interval_min,
                            double surface_bar) {
  if (std::isinf(interval_min)) return;
  model.surface_interval(state.tissues, interval_min, surface_bar);
  state.oxygen.cns_percent = decayed_cns_percent(state.oxygen.cns_percent, interval_min);
}

}  // namespace detail

// Replays the preceding dives of `series` in list order at surface_bar (clamped as for the models)
// and spends the surface interval before the planned dive. Irregularities (no start time, too many
// dives, overlapping dives, an override at odds with the clock) become warnings; never fails.
template <DecoModel Model>
SeriesReplay<typename Model::Tissues> replay_series(const Model& model, const input::PlanInput& series,
                                                    double surface_bar) {
  const double surface = model_surface_pressure(surface_bar);
  const double equilibrium = air_saturated_inert_bar(surface);
  SeriesReplay<typename Model::Tissues> replay;
  replay.start_state = initial_model_state(model, surface);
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
      detail::spend_surface_interval(model, state, *interval, surface);
    }
    plan::SeriesDiveRow row;
    row.surface_interval_min = interval;
    row.clock_surface_interval_min = interval;
    row.index = k;
    row.start_offset_min = dive.start_offset_min;
    row.entry_max_inert_bar = detail::max_inert_tension_bar(model, state.tissues, surface);
    row.surface_equilibrium_inert_bar = equilibrium;
    row.entry_cns_percent = state.oxygen.cns_percent;
    row.entry_otu = state.oxygen.otu;
    auto run = run_scenario(model, preceding_dive_input(series, dive), std::nullopt, state);
    row.runtime_min = run.outcome.summary.total_runtime_min;
    row.max_depth_m = run.outcome.summary.max_depth_m;
    row.exit_cns_percent = run.final_state.oxygen.cns_percent;
    row.exit_otu = run.final_state.oxygen.otu;
    row.is_planned_dive = false;
    replay.dives.push_back(row);
    previous_end = dive.start_offset_min + run.outcome.summary.total_runtime_min;
    state = std::move(run.final_state);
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
  detail::spend_surface_interval(model, state, interval, surface);
  replay.entry_max_inert_bar = detail::max_inert_tension_bar(model, state.tissues, surface);
  replay.entry_cns_percent = state.oxygen.cns_percent;
  replay.entry_otu = state.oxygen.otu;
  replay.in_series = true;
  return replay;
}

}  // namespace benthorix::engine::planner
