/*
 * Looks for the Bühlmann gradient factors whose ceilings come close to those of a Thalmann plan of
 * the same dive, then plans the dive with them. The reference is planned first, since its first
 * stop sets the pressure scale and its rows are what the fit and the trials are measured against.
 * The fit gives a raw pair, trial plans settle the low factor, and the compass search refines
 * both. Manual factors, or a reference with nothing to fit to, skip these stages, but the final
 * plan and its trace are made on each path.
 */
#include "engine/plan/gf_solver_run.hpp"

#include <cmath>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "engine/core/water.hpp"
#include "engine/hybrid/ceiling_trace.hpp"
#include "engine/hybrid/gf_trial.hpp"
#include "engine/plan/gf_fit.hpp"
#include "engine/plan/plan_input_copies.hpp"
#include "engine/planner/gradient_factor.hpp"
#include "engine/planner/plan_with_model.hpp"
#include "engine/planner/series_replay.hpp"
#include "engine/planner/surface_pressure.hpp"
#include "engine/thalmann/thalmann_plan.hpp"

namespace benthorix::engine::plan {
namespace {

using planner::buhlmann::BuhlmannState;
using planner::buhlmann::Zhl16c;

// A first stop this shallow or shallower (m) is no stop to fit to.
constexpr double kNoStopM = 0.1;
// The position scale divides by the first stop's distance from the model surface.
constexpr double kFlatScaleBar = 1e-9;
constexpr int kFirstStopTrialLimit = 6;
// In sea water 1e-4 bar is about 1 mm of depth.
constexpr double kSettledFirstStopBar = 1e-4;

// The reference's first stop, 0 when absent, negative or not finite.
double reference_first_stop_m(const PlanSummary& summary) {
  const double depth = summary.first_stop_depth_m.value_or(0.0);
  return std::isfinite(depth) && depth > 0.0 ? depth : 0.0;
}

// What the evaluator's trials share; held by every copy of the evaluator.
struct TrialContext {
  // Cloned, and the rows below copied, so that an evaluator stays usable after the caller's input
  // and the reference plan are gone.
  input::PlanInput input;
  BuhlmannState start;
  std::vector<core::RuntimeRow> reference_rows;
};

// What the fit leaves for the final plan and the output.
struct FitFigures {
  GfPair fitted{};
  GfPair raw{};
  double rmse = 0.0;
  std::uint64_t samples_used = 0;
  std::uint64_t samples_discarded = 0;
};

// The configured factors made usable, when there is nothing to fit to.
FitFigures configured_factors(const input::PlanConfig& config) {
  // This range is wider than the search's: a configured 1.2 stays 1.2 here, where clamp_search_gf
  // would give 1. The raw pair keeps the configured values untouched.
  return {.fitted = {planner::sanitize_gradient_factor(config.gf_low), planner::sanitize_gradient_factor(config.gf_high)},
          .raw = {config.gf_low, config.gf_high}};
}

// The low factor on the fitted line at the first-stop pressure of the latest trial, repeated
// until the first stop settles, a trial has no stop, or six trials have run.
double first_stop_consistent_low(const GfFit& fit, double high, const GfFitScale& scale,
                                 const GfTrialEvaluator& evaluator) {
  const double span_bar = scale.first_stop_bar - scale.model_surface_bar;
  double first_stop_bar = scale.first_stop_bar;
  double low = 1.0;
  for (int trial = 0; trial < kFirstStopTrialLimit; ++trial) {
    // With a fit of 0.3 low and 0.9 high over a span of 2 bar, a trial stopping 1.5 bar above the
    // model surface gives 0.9 − 0.6 × 1.5 / 2 = 0.45. The first pass uses the reference's own
    // stop, where the line gives the fitted low itself.
    low = clamp_search_gf(fit.gf_high +
                          (fit.gf_low - fit.gf_high) * (first_stop_bar - scale.model_surface_bar) / span_bar);
    const double first_stop_m = evaluator.first_stop_m(low, high);
    if (first_stop_m <= kNoStopM) break;
    const double next_bar =
        core::ambient_pressure_at_depth(first_stop_m, scale.surface_bar, scale.bar_per_metre).value();
    if (std::fabs(next_bar - first_stop_bar) < kSettledFirstStopBar) break;
    first_stop_bar = next_bar;
  }
  // This is the low factor of the last trial run; a first stop found by the sixth trial is not
  // turned into another factor.
  return low;
}

}  // namespace

GfTrialEvaluator gf_trial_evaluator(const input::PlanInput& input, const BuhlmannState& start,
                                    std::span<const core::RuntimeRow> reference_rows) {
  // One constant context serves both functions and their copies, so copying the evaluator does not
  // clone the input again.
  auto context = std::make_shared<const TrialContext>(
      TrialContext{clone_plan_input(input), start, {reference_rows.begin(), reference_rows.end()}});
  return {
      .first_stop_m =
          [context](double gf_low, double gf_high) {
            const PlanOutcome trial = hybrid::plan_buhlmann_at_gf(context->input, gf_low, gf_high, context->start);
            return trial.summary.first_stop_depth_m.value_or(0.0);
          },
      .score =
          [context](double gf_low, double gf_high) {
            const PlanOutcome trial = hybrid::plan_buhlmann_at_gf(context->input, gf_low, gf_high, context->start);
            return hybrid::rms_ceiling_divergence(hybrid::ceiling_trace(trial.steps, context->reference_rows));
          },
  };
}

PlanOutcome run_gf_solver(const input::PlanInput& input) {
  return run_gf_solver(input, thalmann::plan_thalmann, {});
}

PlanOutcome run_gf_solver(const input::PlanInput& input, const GfReferencePlanner& reference,
                          const GfEvaluatorHook& evaluator_hook) {
  const input::PlanConfig& config = input.config;
  const double surface_bar = core::surface_pressure_at_altitude(config.altitude_m);
  const double bar_per_metre = core::bar_per_metre(config.water_type);

  input::PlanInput reference_input = clone_plan_input(input);
  reference_input.preceding_dives = copy_preceding_dives_with_config(input);
  PlanOutcome thalmann = reference(reference_input);
  const double first_stop_m = reference_first_stop_m(thalmann.summary);
  const GfFitScale scale{
      .surface_bar = surface_bar,
      .model_surface_bar = planner::model_surface_pressure(surface_bar),
      .bar_per_metre = bar_per_metre,
      .first_stop_bar = core::ambient_pressure_at_depth(first_stop_m, surface_bar, bar_per_metre).value()};

  FitFigures figures;
  if (config.gf_solver_manual) {
    const GfPair manual{clamp_search_gf(config.gf_low), clamp_search_gf(config.gf_high)};
    // Manual factors are clamped before they are reported as raw, so both pairs match: 0.0 and 1.5
    // give 0.01 and 1.0 twice.
    figures = {.fitted = manual, .raw = manual};
  } else if (first_stop_m <= kNoStopM || std::fabs(scale.first_stop_bar - scale.model_surface_bar) < kFlatScaleBar) {
    // The second condition guards the division by span_bar in first_stop_consistent_low, which a
    // first stop level with the model surface would bring to zero.
    figures = configured_factors(config);
  } else {
    // The series once, with the configured factors: every trial starts from its end.
    const BuhlmannState start = planner::replay_series(Zhl16c{}, input, surface_bar).start_state;
    const GfFit fit = fit_gradient_factors(gf_fit_samples(thalmann.steps, start.tissues, scale));
    if (fit.samples_used == 0) {
      figures = configured_factors(config);
    } else {
      GfTrialEvaluator evaluator = gf_trial_evaluator(input, start, thalmann.steps);
      // The hook is empty when the one-argument run_gf_solver calls this, and the real evaluator
      // then stays in use.
      if (evaluator_hook) evaluator = evaluator_hook(std::move(evaluator));
      // High is clamped before low is settled because the first-stop trials already plan with it.
      const double high = clamp_search_gf(fit.gf_high);
      const double low = first_stop_consistent_low(fit, high, scale, evaluator);
      // The search's own score is dropped: search_fitness is computed again below from the final
      // plan's trace, so it is filled even when no trial ran.
      figures = {.fitted = search_gradient_factors({low, high}, evaluator.score).best,
                 .raw = {fit.gf_low, fit.gf_high},
                 .rmse = fit.rmse,
                 .samples_used = fit.samples_used,
                 .samples_discarded = fit.samples_discarded};
    }
  }

  input::PlanInput final_input = clone_plan_input(input);
  // The preceding dives take their configuration from the unchanged input, so the fitted pair set
  // below affects the planned dive and not its history.
  final_input.preceding_dives = copy_preceding_dives_with_config(input);
  final_input.config.algorithm = input::DecoAlgorithm::Buhlmann;
  final_input.config.gf_low = figures.fitted.gf_low;
  final_input.config.gf_high = figures.fitted.gf_high;
  PlanOutcome final_plan = planner::plan_with_model(Zhl16c{}, final_input).outcome;

  GfSolverOutput output{.fitted_gf_low = figures.fitted.gf_low,
                        .fitted_gf_high = figures.fitted.gf_high,
                        .raw_gf_low = figures.raw.gf_low,
                        .raw_gf_high = figures.raw.gf_high,
                        .rmse_gf_error = figures.rmse,
                        .samples_used = figures.samples_used,
                        .samples_discarded = figures.samples_discarded,
                        .thalmann_variant = config.thalmann_variant};
  // The reference's rows are still needed here, and its summary for the time difference; both are
  // moved into the output after that.
  output.timeline = hybrid::ceiling_trace(final_plan.steps, thalmann.steps);
  double divergence_sum = 0.0;
  for (const CeilingTraceSample& sample : output.timeline) {
    divergence_sum += sample.divergence_m;
    output.max_divergence_m = std::fmax(output.max_divergence_m, sample.divergence_m);
  }
  if (!output.timeline.empty()) output.mean_divergence_m = divergence_sum / static_cast<double>(output.timeline.size());
  output.search_fitness = hybrid::rms_ceiling_divergence(output.timeline);
  output.tts_difference_min = final_plan.summary.tts_min - thalmann.summary.tts_min;
  output.thalmann_steps = std::move(thalmann.steps);
  output.thalmann_summary = std::move(thalmann.summary);
  final_plan.gf_solver_output = std::move(output);
  return final_plan;
}

}  // namespace benthorix::engine::plan
