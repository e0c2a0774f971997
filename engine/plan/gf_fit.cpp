/*
 * Estimates the gradient factors a reference schedule appears to follow. Tissues are carried from
 * row to row, and each usable row yields the factor that would put the model's ceiling on the
 * reference ceiling. Those samples then go to a weighted line fit over the position between
 * surface and first stop, where outliers lose influence in up to two further passes. Sampling must
 * come first, and its rows must be in time order because each tissue state builds on the one
 * before.
 */
#include "engine/plan/gf_fit.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>

#include "engine/core/water.hpp"
#include "engine/gas/resolved_gas.hpp"
#include "engine/planner/buhlmann/mixed_coefficients.hpp"
#include "engine/planner/buhlmann/zhl16c.hpp"

namespace benthorix::engine::plan {
namespace {

using core::StepType;
using planner::buhlmann::BuhlmannTissues;

constexpr double kSampleCeilingM = 0.1;
constexpr double kSameTimeMin = 1e-9;
constexpr double kSamePressureBar = 1e-6;
constexpr double kLowestFactor = -0.5;
constexpr double kHighestFactor = 2.0;
constexpr double kDegenerateDeterminant = 1e-12;
constexpr int kReweightPasses = 2;
// The usual factor that turns a median absolute deviation into a standard deviation for normally
// distributed residuals. The Huber threshold below is counted in those deviations.
constexpr double kMadToSigma = 1.4826;
constexpr double kHuberThreshold = 1.345;
constexpr double kNoScale = 1e-9;

double kind_weight(StepType type) {
  switch (type) {
    case StepType::Stop:
      return 1.0;
    case StepType::Ascent:
      return 0.5;
    default:
      return 0.25;
  }
}

// Carries the tissues from `previous` to `row` on the model's own Haldane and Schreiner updates.
void carry_tissues(BuhlmannTissues& tissues, const core::RuntimeRow& previous, const core::RuntimeRow& row,
                   const GfFitScale& scale) {
  const double duration_min = row.time_min - previous.time_min;
  // Rows at the same time, or going back in time, leave the tissues as they are. The negated
  // comparison also catches a NaN duration.
  if (!(duration_min >= kSameTimeMin)) return;
  const planner::SegmentPressures start = reference_row_pressures(previous, scale.surface_bar, scale.bar_per_metre);
  const planner::SegmentPressures end = reference_row_pressures(row, scale.surface_bar, scale.bar_per_metre);
  const planner::buhlmann::Zhl16c model;
  // At constant ambient pressure the later row's gas applies to the whole interval. On a depth
  // change the inert pressures instead run from the earlier row's values to the later row's.
  if (std::fabs(end.ambient_bar - start.ambient_bar) < kSamePressureBar) {
    model.step(tissues, duration_min, end.pp_n2_bar, end.pp_he_bar, end.ambient_bar);
  } else {
    model.integrate_segment(tissues, duration_min, start, end);
  }
}

// The largest factor in [-0.5, 2] at which some compartment's ceiling lies at ceiling_bar.
std::optional<double> factor_for_ceiling(const BuhlmannTissues& tissues, double ceiling_bar) {
  std::optional<double> largest;
  for (std::size_t i = 0; i < planner::buhlmann::kZhl16cCompartmentCount; ++i) {
    const double p_n2 = tissues.n2_bar[i];
    const double p_he = tissues.he_bar[i];
    const double tension = p_n2 + p_he;
    const auto [a, b] = planner::buhlmann::mixed_coefficients(i, p_n2, p_he);
    const double span = a + ceiling_bar / b - ceiling_bar;
    if (!(span > 1e-9)) continue;
    // Solves (tension − a·f) / (1 − f + f/b) = ceiling for f. With a = 0.5, b = 0.8 and a ceiling
    // of 2 bar the span is 1.0, so a tension of 2.6 bar gives 0.6. The check on the span above
    // keeps the divisor positive.
    const double factor = (tension - ceiling_bar) / span;
    if (!std::isfinite(factor) || factor < kLowestFactor || factor > kHighestFactor) continue;
    // A larger factor moves a compartment's ceiling shallower, so among the kept compartments the
    // one needing the largest factor sets the common ceiling.
    largest = largest ? std::fmax(*largest, factor) : factor;
  }
  return largest;
}

struct Line {
  double gf_low;
  double gf_high;
};

// Weighted least squares of gf ≈ A·x + B·(1 − x); none when the system is degenerate.
std::optional<Line> weighted_line(std::span<const GfFitSample> samples, std::span<const double> weights) {
  double s_xx = 0.0, s_yy = 0.0, s_xy = 0.0, t_x = 0.0, t_y = 0.0;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const double x = samples[i].x;
    const double y = 1.0 - x;
    const double w = weights[i];
    s_xx += w * x * x;
    s_yy += w * y * y;
    s_xy += w * x * y;
    t_x += w * x * samples[i].gf;
    t_y += w * y * samples[i].gf;
  }
  // Solves the two normal equations by Cramer's rule. For samples (x 1, gf 0.3, weight 1) and (x
  // 0, gf 0.85, weight 3) the determinant is 3, giving 0.3 and 0.85. A single sample, or samples
  // all at one x, make it zero up to rounding, because one position cannot fix two ends.
  const double det = s_xx * s_yy - s_xy * s_xy;
  if (!(std::fabs(det) >= kDegenerateDeterminant)) return std::nullopt;
  return Line{(s_yy * t_x - s_xy * t_y) / det, (s_xx * t_y - s_xy * t_x) / det};
}

double residual(const Line& line, const GfFitSample& sample) {
  return line.gf_low * sample.x + line.gf_high * (1.0 - sample.x) - sample.gf;
}

// Needs at least one value, which the fit ensures by returning early without samples. It sorts its
// own copy, so the caller's residuals stay in sample order and still match the weights by index.
double median_of(std::vector<double> values) {
  std::ranges::sort(values);
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

}  // namespace

planner::SegmentPressures reference_row_pressures(const core::RuntimeRow& row, double surface_bar,
                                                  double bar_per_metre) {
  const double ambient = core::ambient_pressure_at_depth(row.depth_m, surface_bar, bar_per_metre).value();
  const gas::GasFractions gas = gas::parse_gas_label(row.gas);
  const double f_n2 = std::fmax(0.0, 1.0 - gas.fo2 - gas.fhe);
  if (row.mode == core::CircuitMode::OC) return {ambient * f_n2, ambient * gas.fhe, ambient};
  const double f_inert = f_n2 + gas.fhe;
  // Pure oxygen on the loop has no inert share to split, and going on would divide by zero.
  if (!(f_inert > 0.0)) return {0.0, 0.0, ambient};
  const double ppo2 = row.ppo2.value_or(gas.fo2 * ambient);
  // At 4 bar ambient, a ppO2 of 1.3 and 0.0627 bar of vapour leave 2.6373 bar inert; on 21/35 that
  // splits into about 1.469 N2 and 1.168 He. A ppO2 above ambient is capped, so the result cannot
  // go negative.
  const double inert = std::fmax(0.0, std::fmax(0.0, ambient - core::kAlveolarWaterVapourBar) - std::fmin(ppo2, ambient));
  return {inert * f_n2 / f_inert, inert * gas.fhe / f_inert, ambient};
}

GfSampleSet gf_fit_samples(std::span<const core::RuntimeRow> reference_rows, const BuhlmannTissues& start,
                           const GfFitScale& scale) {
  GfSampleSet set;
  BuhlmannTissues tissues = start;
  const double scale_span_bar = scale.first_stop_bar - scale.model_surface_bar;
  for (std::size_t k = 0; k < reference_rows.size(); ++k) {
    const core::RuntimeRow& row = reference_rows[k];
    // Must run before the checks that skip a row: time spent up to a switch or a row without a
    // ceiling still loads the tissues for later samples.
    if (k > 0) carry_tissues(tissues, reference_rows[k - 1], row, scale);
    const double ceiling_m = row.ceiling_m;
    if (ceiling_m < kSampleCeilingM || row.step_type == StepType::GasSwitch ||
        row.step_type == StepType::SetpointSwitch) {
      continue;
    }
    const double ceiling_bar = core::ambient_pressure_at_depth(ceiling_m, scale.surface_bar, scale.bar_per_metre).value();
    const std::optional<double> factor = factor_for_ceiling(tissues, ceiling_bar);
    if (!factor) {
      ++set.discarded;
      continue;
    }
    const double row_bar = core::ambient_pressure_at_depth(row.depth_m, scale.surface_bar, scale.bar_per_metre).value();
    // With the first stop at 12 m and equal surface pressures, a row at 9 m lies at 0.75. Rows
    // deeper than the first stop count as being at it.
    const double x = std::clamp((row_bar - scale.model_surface_bar) / scale_span_bar, 0.0, 1.0);
    // Deeper ceilings weigh more: a stop under a 4 m ceiling gets 5, an ascent there 2.5.
    set.samples.push_back(
        {.x = x, .gf = *factor, .weight = kind_weight(row.step_type) * (1.0 + std::fmax(ceiling_m, 0.0))});
  }
  return set;
}

GfFit fit_gradient_factors(const GfSampleSet& set) {
  const std::span<const GfFitSample> samples = set.samples;
  GfFit fit{.samples_used = samples.size(), .samples_discarded = set.discarded};
  if (samples.empty()) return fit;
  std::vector<double> weights(samples.size());
  std::ranges::transform(samples, weights.begin(), &GfFitSample::weight);

  Line line{};
  if (const auto first = weighted_line(samples, weights)) {
    line = *first;
    for (int pass = 0; pass < kReweightPasses; ++pass) {
      std::vector<double> magnitudes(samples.size());
      std::ranges::transform(samples, magnitudes.begin(),
                             [&](const GfFitSample& sample) { return std::fabs(residual(line, sample)); });
      const double scale = kMadToSigma * median_of(magnitudes);
      // A scale near zero means that at least about half the samples already lie on the line.
      // Dividing by it would blow up the standardised residuals, so the current line stands.
      if (!(scale >= kNoScale)) break;
      std::vector<double> reweighted(samples.size());
      for (std::size_t i = 0; i < samples.size(); ++i) {
        const double standardised = magnitudes[i] / scale;
        // Each pass starts again from the sample weights, so reductions do not pile up. A residual
        // of 2.69 deviations keeps half its weight, 1.345 / 2.69.
        reweighted[i] = standardised <= kHuberThreshold ? weights[i] : weights[i] * kHuberThreshold / standardised;
      }
      const auto next = weighted_line(samples, reweighted);
      if (!next) break;
      line = *next;
    }
  } else {
    double weighted_sum = 0.0;
    double weight_sum = 0.0;
    for (const GfFitSample& sample : samples) {
      weighted_sum += sample.weight * sample.gf;
      weight_sum += sample.weight;
    }
    // Equal ends make the line flat, so the residuals below work unchanged.
    const double mean = weighted_sum / std::fmax(weight_sum, 1e-9);
    line = {mean, mean};
  }

  // Uses the original sample weights, so the error still shows outliers that the passes played
  // down.
  double squares = 0.0;
  double weight_sum = 0.0;
  for (const GfFitSample& sample : samples) {
    const double r = residual(line, sample);
    squares += sample.weight * r * r;
    weight_sum += sample.weight;
  }
  fit.gf_low = line.gf_low;
  fit.gf_high = line.gf_high;
  fit.rmse = std::sqrt(squares / std::fmax(weight_sum, 1e-9));
  return fit;
}

}  // namespace benthorix::engine::plan
