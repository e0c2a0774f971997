/*
 * Finds where the breathed gas gets too dense and reports it once per gas and circuit. Rows become
 * spans, each span is matched to a plan gas by its label, and mix_density gives the density at
 * both ends. Findings collect the peak and the first times past the advisory and the limit, and
 * are turned into sorted warnings at the end.
 */
#include "engine/gas/gas_density_check.hpp"

#include <cmath>
#include <string>
#include <utility>

#include "engine/core/water.hpp"
#include "engine/gas/issue_warnings.hpp"
#include "engine/gas/plan_gas_match.hpp"
#include "engine/gas/segment_span.hpp"
#include "engine/plan/plan_issue.hpp"

namespace benthorix::engine::gas {

namespace {

// One finding covers all spans with the same label and circuit, so a gas breathed both on the loop
// and in open circuit gets two. An empty time means that threshold hasn't been passed so far.
struct DensityFinding {
  std::string label{};
  bool is_closed_circuit = false;
  double peak_g_per_l = 0.0;
  std::optional<double> advisory_time_min{};
  std::optional<double> limit_time_min{};
};

// The first time along the span the density passes `threshold`, if it does.
std::optional<double> passing_time(const SegmentSpan& span, double start_density, double end_density,
                                   double threshold) {
  // A span that starts above the threshold counts from its start time, even if it gets less dense
  // later. Only a span that starts at or below it and ends above needs a crossing time in between.
  if (std::isfinite(start_density) && start_density > threshold) return span.start_time_min;
  if (std::isfinite(end_density) && end_density > threshold) {
    return crossing_time(span, start_density, end_density, threshold);
  }
  return std::nullopt;
}

}  // namespace

double mix_density(double fo2, double fhe, double ambient_bar, std::optional<double> water_temperature_c) {
  // Nitrogen is what oxygen and helium leave over. The floor at zero keeps a rounding error, or
  // fractions that add up to more than one, from giving a negative share.
  const double fn2 = std::fmax(1.0 - fo2 - fhe, 0.0);
  const double density = ambient_bar * (core::kOxygenDensityGl * fo2 + core::kHeliumDensityGl * fhe +
                                        core::kNitrogenDensityGl * fn2);
  // The component densities hold for 0 °C, and that value is returned when the temperature is
  // missing, not finite or outside -5 to 50 °C. Within the range it is scaled by absolute
  // temperature: 20 °C gives 273.15 / 293.15, or about 0.932 of it.
  if (water_temperature_c && std::isfinite(*water_temperature_c) && *water_temperature_c >= -5.0 &&
      *water_temperature_c <= 50.0) {
    return density * (273.15 / (*water_temperature_c + 273.15));
  }
  return density;
}

std::vector<plan::PlanWarning> check_gas_density(const input::PlanInput& plan, std::span<const core::RuntimeRow> rows,
                                                 bool is_loop_failure, double failure_time_min) {
  return check_gas_density(plan, segment_spans(rows), label_plan_gases(plan.gases), is_loop_failure,
                           failure_time_min);
}

std::vector<plan::PlanWarning> check_gas_density(const input::PlanInput& plan, std::span<const SegmentSpan> spans,
                                                 std::span<const LabelledGas> gases, bool is_loop_failure,
                                                 double failure_time_min) {
  const double surface_bar = core::surface_pressure_at_altitude(plan.config.altitude_m);
  const double bar_per_metre = core::bar_per_metre(plan.config.water_type);
  const std::optional<double> temperature_c = plan.config.water_temperature_c;
  LastLabelLookup<const ResolvedGas*> gas_with_label(gases, first_gas_with_label);

  std::vector<DensityFinding> findings;
  for (const SegmentSpan& span : spans) {
    if (is_skipped_after_loop_failure(span, is_loop_failure, failure_time_min)) continue;
    const ResolvedGas* gas = gas_with_label(span.label);
    // A label that matches no plan gas gives no mix to work with, so the span is passed over.
    if (gas == nullptr) continue;
    const auto density_at = [&](double depth_m) {
      return mix_density(gas->fo2, gas->fhe,
                         core::ambient_pressure_at_depth(depth_m, surface_bar, bar_per_metre).value(),
                         temperature_c);
    };
    const double start_density = density_at(span.start_depth_m);
    const double end_density = density_at(span.end_depth_m);
    const double peak = std::isnan(end_density) ? start_density : std::fmax(start_density, end_density);
    // Written as a negation so that a NaN peak is skipped too; peak <= kDensityAdvisoryGl would be
    // false for NaN and let it through.
    if (!(peak > kDensityAdvisoryGl)) continue;
    // Looked up again for each span, because a later emplace_back may move the vector and leave an
    // old pointer dangling.
    DensityFinding* finding = nullptr;
    for (auto& existing : findings) {
      if (existing.label == span.label && existing.is_closed_circuit == span.is_closed_circuit) {
        finding = &existing;
        break;
      }
    }
    if (finding == nullptr) {
      finding = &findings.emplace_back(
          DensityFinding{.label = span.label, .is_closed_circuit = span.is_closed_circuit, .peak_g_per_l = peak});
    }
    finding->peak_g_per_l = std::fmax(finding->peak_g_per_l, peak);
    // Spans are visited in order and a time already set is kept, so the first passing wins while
    // the peak above goes on rising. The limit may be passed in a later span than the advisory.
    if (!finding->advisory_time_min) {
      finding->advisory_time_min = passing_time(span, start_density, end_density, kDensityAdvisoryGl);
    }
    if (!finding->limit_time_min) {
      finding->limit_time_min = passing_time(span, start_density, end_density, kDensityLimitGl);
    }
  }

  std::vector<plan::PlanIssue> issues;
  for (const DensityFinding& finding : findings) {
    // Past the limit the advisory says the same thing again: one item per finding.
    if (finding.advisory_time_min && !finding.limit_time_min) {
      issues.emplace_back(plan::issue::GasDensityAboveAdvisory{.gas_label = finding.label,
                                                               .density_g_per_l = finding.peak_g_per_l,
                                                               .advisory_g_per_l = kDensityAdvisoryGl,
                                                               .time_min = *finding.advisory_time_min});
    }
    if (finding.limit_time_min) {
      issues.emplace_back(plan::issue::GasDensityAboveLimit{.gas_label = finding.label,
                                                            .density_g_per_l = finding.peak_g_per_l,
                                                            .limit_g_per_l = kDensityLimitGl,
                                                            .time_min = *finding.limit_time_min});
    }
  }
  // Findings stand in the order their gas first passed the advisory, but a limit item carries its
  // later limit time, so the list may be out of order until it is sorted.
  plan::sort_issues_by_position(issues);
  return issues_to_warnings(std::move(issues));
}

}  // namespace benthorix::engine::gas
