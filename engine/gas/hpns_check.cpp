/*
 * Walks the dive's segments in order and raises one issue for each label and circuit at the first
 * segment that goes past the depth threshold on a mix with helium. The issues are turned into
 * warnings together at the end.
 */
#include "engine/gas/hpns_check.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "engine/gas/issue_warnings.hpp"
#include "engine/gas/plan_gas_match.hpp"
#include "engine/gas/segment_span.hpp"

namespace benthorix::engine::gas {

namespace {

constexpr double kHpnsDepthM = 150.0;
// The small margin keeps a dive planned to exactly 150 m from being flagged through rounding; the
// issue itself still states 150.
constexpr double kPassedDepthM = 150.000001;

}  // namespace

std::vector<plan::PlanWarning> check_hpns(std::span<const input::PlannedGas> planned,
                                          std::span<const core::RuntimeRow> rows, bool is_loop_failure,
                                          double failure_time_min) {
  return check_hpns(label_plan_gases(planned), segment_spans(rows), is_loop_failure, failure_time_min);
}

std::vector<plan::PlanWarning> check_hpns(std::span<const LabelledGas> gases,
                                          std::span<const SegmentSpan> spans, bool is_loop_failure,
                                          double failure_time_min) {
  LastLabelLookup<bool> helium_free(gases, is_helium_free);
  std::vector<std::pair<std::string, bool>> reported;  // label, circuit
  std::vector<plan::PlanIssue> issues;
  for (const SegmentSpan& span : spans) {
    if (is_skipped_after_loop_failure(span, is_loop_failure, failure_time_min)) continue;
    // Circuit is part of the key, so the same mix breathed on the loop and in open circuit can be
    // reported once for each.
    const auto is_reported = [&span](const std::pair<std::string, bool>& key) {
      return key.first == span.label && key.second == span.is_closed_circuit;
    };
    if (std::ranges::any_of(reported, is_reported)) continue;
    if (helium_free(span.label)) continue;
    double time_min = 0.0;
    // A segment that begins past the threshold has no crossing inside it, so its start time is
    // used.
    if (std::isfinite(span.start_depth_m) && span.start_depth_m > kPassedDepthM) {
      time_min = span.start_time_min;
    } else if (std::isfinite(span.end_depth_m) && span.end_depth_m > kPassedDepthM) {
      time_min = crossing_time(span, span.start_depth_m, span.end_depth_m, kPassedDepthM);
    } else {
      continue;
    }
    // Marked only once the depth is passed, so earlier shallow segments on the mix do not hide a
    // later deep one.
    reported.emplace_back(span.label, span.is_closed_circuit);
    issues.emplace_back(plan::issue::HpnsRisk{.depth_m = kHpnsDepthM, .gas_label = span.label, .time_min = time_min});
  }
  return issues_to_warnings(std::move(issues));
}

}  // namespace benthorix::engine::gas
