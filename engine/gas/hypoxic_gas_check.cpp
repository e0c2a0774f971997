/*
 * Finds the gases that are too lean to breathe somewhere on a runtime and reports each label once.
 * The short overload derives the segment spans and labelled gases, then hands over to the full
 * one, which walks the rows in order. Each row yields one candidate finding: a loop row from its
 * recorded ppO2, an open-circuit row from the oxygen fraction behind its label and the ambient
 * pressure. A candidate below the threshold becomes an issue, and the issues are turned into
 * warnings at the end.
 */
#include "engine/gas/hypoxic_gas_check.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/invariant.hpp"
#include "engine/core/water.hpp"
#include "engine/gas/issue_warnings.hpp"
#include "engine/gas/plan_gas_match.hpp"
#include "engine/gas/segment_span.hpp"

namespace benthorix::engine::gas {

namespace {

// The three values may come from different moments: on an ascent the time is where the floor is
// crossed, while ppO2 and depth are those at the segment's end.
struct Finding {
  double ppo2_bar = 0.0;
  double depth_m = 0.0;
  double time_min = 0.0;
};

// A NaN or infinite value never counts as below, so an unusable pressure gives no finding.
bool is_below(double value, double threshold) { return std::isfinite(value) && value < threshold; }

}  // namespace

std::vector<plan::PlanWarning> check_hypoxic_gases(const input::PlanInput& plan,
                                                   std::span<const core::RuntimeRow> rows) {
  return check_hypoxic_gases(plan, rows, segment_spans(rows), label_plan_gases(plan.gases));
}

std::vector<plan::PlanWarning> check_hypoxic_gases(const input::PlanInput& plan, std::span<const core::RuntimeRow> rows,
                                                   std::span<const SegmentSpan> spans,
                                                   std::span<const LabelledGas> gases) {
  BENTHORIX_INVARIANT(spans.size() == rows.size(), "the hypoxic check gets one segment span per runtime row");
  const double surface_bar = core::surface_pressure_at_altitude(plan.config.altitude_m);
  const double bar_per_metre = core::bar_per_metre(plan.config.water_type);
  // At sea level 0.2095 × 1.013 is 0.212, so 0.16 applies; with a surface pressure of 0.69 bar the
  // limit drops to about 0.145. The 1e-9 margin keeps a ppO2 sitting exactly on the floor from
  // being reported through rounding.
  const double threshold = std::fmin(0.2095 * surface_bar, 0.16) - 1e-9;
  LastLabelLookup<double> smallest_fo2(gases, smallest_fo2_for_label);
  const auto ambient = [&](double depth_m) {
    return core::ambient_pressure_at_depth(depth_m, surface_bar, bar_per_metre).value();
  };

  std::vector<std::string> reported;
  std::vector<plan::PlanIssue> issues;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const core::RuntimeRow& row = rows[i];
    // The label alone is the key, so a finding on the loop also silences later open-circuit rows
    // with that label.
    if (std::ranges::find(reported, row.gas) != reported.end()) continue;
    const SegmentSpan& span = spans[i];
    Finding finding{.time_min = row.time_min};
    if (row.mode == core::CircuitMode::CC) {
      if (!row.ppo2) continue;
      finding.ppo2_bar = *row.ppo2;
      finding.depth_m = row.depth_m;
      // The row's own ppO2 decides whether there is a finding; the span's start value only dates
      // it. Without a start value the row's time stands.
      if (span.start_ppo2 && is_below(*span.start_ppo2, threshold)) {
        finding.time_min = span.start_time_min;
      } else if (span.start_ppo2 && is_below(*row.ppo2, threshold)) {
        finding.time_min = crossing_time(span, *span.start_ppo2, *row.ppo2, threshold);
      }
    } else {
      const double fo2 = smallest_fo2(row.gas);
      // Ambient pressure is lowest at the shallow end of a descent, so the previous row supplies
      // depth and time. With 8% from 0 to 20 m, the 0.08 bar at the surface is reported although
      // 20 m gives about 0.24 bar.
      if (i > 0 && row.depth_m > rows[i - 1].depth_m) {
        const core::RuntimeRow& previous = rows[i - 1];
        finding.ppo2_bar = fo2 * ambient(previous.depth_m);
        finding.depth_m = std::fmax(previous.depth_m, 0.0);
        finding.time_min = previous.time_min;
      } else {
        // On a level or ascending segment the end is the leanest point. With 12% from 30 m to the
        // surface, ppO2 falls from 0.48 to 0.12 bar and the time is interpolated to where it
        // passes the floor.
        const double end_ppo2 = fo2 * ambient(row.depth_m);
        const double start_ppo2 = fo2 * ambient(span.start_depth_m);
        finding.ppo2_bar = end_ppo2;
        finding.depth_m = std::fmax(row.depth_m, 0.0);
        if (is_below(start_ppo2, threshold)) {
          finding.time_min = span.start_time_min;
        } else if (is_below(end_ppo2, threshold)) {
          finding.time_min = crossing_time(span, start_ppo2, end_ppo2, threshold);
        }
      }
    }
    // A label is marked only once it has a finding, so rows that pass leave it open for later
    // ones.
    if (!is_below(finding.ppo2_bar, threshold)) continue;
    reported.push_back(row.gas);
    issues.emplace_back(plan::issue::Ppo2BelowHypoxicFloor{
        .gas_label = row.gas, .ppo2_bar = finding.ppo2_bar, .depth_m = finding.depth_m, .time_min = finding.time_min});
  }
  return issues_to_warnings(std::move(issues));
}

}  // namespace benthorix::engine::gas
