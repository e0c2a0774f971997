/*
 * Finds where a helium-free gas is breathed deeper than its circuit allows and turns each finding
 * into a warning. Planned gases and runtime rows are first reduced to labels and spans; each span
 * is then tested for depth and for helium, and hits are merged by label and circuit. A merged
 * finding keeps the time of its first span and the greatest depth of them all, so spans must come
 * in time order.
 */
#include "engine/gas/narcotic_depth_check.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/gas/issue_warnings.hpp"
#include "engine/gas/plan_gas_match.hpp"
#include "engine/gas/segment_span.hpp"

namespace benthorix::engine::gas {

namespace {

constexpr double kLoopLimitM = 40.0;
constexpr double kOpenCircuitLimitM = 55.0;
// Keeps a depth that is at the limit, give or take rounding, from counting as past it.
constexpr double kToleranceM = 1e-6;

}  // namespace

std::vector<plan::PlanWarning> check_narcotic_depth(std::span<const input::PlannedGas> planned,
                                                    std::span<const core::RuntimeRow> rows, bool is_loop_failure,
                                                    double failure_time_min) {
  return check_narcotic_depth(label_plan_gases(planned), segment_spans(rows), is_loop_failure, failure_time_min);
}

std::vector<plan::PlanWarning> check_narcotic_depth(std::span<const LabelledGas> gases,
                                                    std::span<const SegmentSpan> spans, bool is_loop_failure,
                                                    double failure_time_min) {
  LastLabelLookup<bool> helium_free(gases, is_helium_free);
  std::vector<plan::issue::HeliumFreeGasTooDeep> found;
  for (const SegmentSpan& span : spans) {
    if (is_skipped_after_loop_failure(span, is_loop_failure, failure_time_min)) continue;
    const double limit_m = span.is_closed_circuit ? kLoopLimitM : kOpenCircuitLimitM;
    const double passed_m = limit_m + kToleranceM;
    // A NaN end depth leaves the start as the peak. A NaN start makes the peak NaN, and the finite
    // test below drops the span.
    const double peak_m = std::isnan(span.end_depth_m) ? span.start_depth_m
                                                       : std::max(span.start_depth_m, span.end_depth_m);
    if (!std::isfinite(peak_m) || !(peak_m > passed_m)) continue;
    if (!helium_free(span.label)) continue;
    bool is_known = false;
    for (auto& issue : found) {
      // The circuit is part of the key, so air used both on the loop and on open circuit gives two
      // findings, each with its own limit.
      if (issue.gas_label == span.label && issue.is_on_loop == span.is_closed_circuit) {
        issue.narcotic_depth_m = std::fmax(issue.narcotic_depth_m, peak_m);
        is_known = true;
        break;
      }
    }
    if (is_known) continue;
    double time_min = span.end_time_min;
    // A span that starts too deep is timed at its start; otherwise the limit is passed on the way
    // down. Going from 0 to 60 m in 3 min on open circuit passes 55 m at about 2.75 min.
    if (std::isfinite(span.start_depth_m) && span.start_depth_m > passed_m) {
      time_min = span.start_time_min;
    } else if (std::isfinite(span.end_depth_m) && span.end_depth_m > passed_m) {
      time_min = crossing_time(span, span.start_depth_m, span.end_depth_m, passed_m);
    }
    found.push_back(plan::issue::HeliumFreeGasTooDeep{.gas_label = span.label,
                                                      .depth_limit_m = limit_m,
                                                      .time_min = time_min,
                                                      .is_on_loop = span.is_closed_circuit,
                                                      .narcotic_depth_m = peak_m});
  }
  std::vector<plan::PlanIssue> issues(found.begin(), found.end());
  return issues_to_warnings(std::move(issues));
}

}  // namespace benthorix::engine::gas
