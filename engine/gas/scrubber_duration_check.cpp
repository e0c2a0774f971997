/*
 * Compares a runtime with the rated scrubber duration, collects an issue for each threshold passed
 * and converts them together at the end. The thresholds are separate tests, not alternatives, so a
 * runtime past the rating gets all three warnings.
 */
#include "engine/gas/scrubber_duration_check.hpp"

#include <cmath>
#include <utility>

#include "engine/gas/issue_warnings.hpp"

namespace benthorix::engine::gas {

namespace {

// Margins counted back from the rating: with 180 min rated, caution begins after 120 min and
// critical after 150 min.
constexpr double kCautionMin = 60.0;
constexpr double kCriticalMin = 30.0;

}  // namespace

std::vector<plan::PlanWarning> check_scrubber_duration(bool is_ccr_mode, std::optional<double> scrubber_duration_min,
                                                       double runtime_min) {
  if (!is_ccr_mode || !scrubber_duration_min) return {};
  const double rated_min = *scrubber_duration_min;
  std::vector<plan::PlanIssue> issues;
  // Returns at once, because thresholds taken from such a rating would mean nothing.
  if (!std::isfinite(rated_min) || !(rated_min > 0.0)) {
    issues.emplace_back(plan::issue::ScrubberDurationNotPositive{.rated_duration_min = rated_min});
    return issues_to_warnings(std::move(issues));
  }
  if (runtime_min > rated_min - kCautionMin) {
    // A rating shorter than the margin would put the warning before the dive: 40 - 60 = -20 min
    // becomes 0.
    issues.emplace_back(plan::issue::ScrubberNearCaution{.minutes_left = kCautionMin,
                                                         .rated_duration_min = rated_min,
                                                         .time_min = std::fmax(rated_min - kCautionMin, 0.0)});
  }
  if (runtime_min > rated_min - kCriticalMin) {
    issues.emplace_back(plan::issue::ScrubberNearCritical{.minutes_left = kCriticalMin,
                                                          .rated_duration_min = rated_min,
                                                          .time_min = std::fmax(rated_min - kCriticalMin, 0.0)});
  }
  if (runtime_min > rated_min) {
    issues.emplace_back(plan::issue::ScrubberDurationExceeded{
        .rated_duration_min = rated_min, .excess_min = runtime_min - rated_min, .time_min = rated_min});
  }
  return issues_to_warnings(std::move(issues));
}

}  // namespace benthorix::engine::gas
