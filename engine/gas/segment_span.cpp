/*
 * Turns runtime rows into segments: a row gives the end of its segment and the row before it the
 * start. Where the previous row can't serve as the start, the segment shrinks to a point at its
 * own end. The other functions work on finished segments, one interpolating a time inside them and
 * one picking the loop segments to skip after a failure.
 */
#include "engine/gas/segment_span.hpp"

#include <cmath>

#include "engine/core/invariant.hpp"

namespace benthorix::engine::gas {

namespace {

// Keeps a rounding difference between two equal depths from counting as an ascent.
constexpr double kAscentToleranceM = 1e-9;

bool is_on_loop(const core::RuntimeRow& row) { return row.mode == core::CircuitMode::CC; }

}  // namespace

SegmentSpan segment_span(std::span<const core::RuntimeRow> rows, std::size_t index) {
  BENTHORIX_INVARIANT(index < rows.size(), "a segment is asked for only by the index of an existing runtime row");
  const core::RuntimeRow& row = rows[index];
  SegmentSpan span;
  span.label = row.gas;
  span.end_depth_m = row.depth_m;
  span.end_time_min = row.time_min;
  span.is_closed_circuit = is_on_loop(row);
  span.is_level = row.step_type == core::StepType::Level;
  if (span.is_closed_circuit) span.end_ppo2 = row.ppo2;
  // Start equals end by default, so both early returns below leave a segment without length.
  span.start_depth_m = span.end_depth_m;
  span.start_time_min = span.end_time_min;
  span.start_ppo2 = span.end_ppo2;
  if (index == 0) return span;

  const core::RuntimeRow& previous = rows[index - 1];
  const bool is_same_label = previous.gas == row.gas;
  const bool is_same = is_same_label && previous.mode == row.mode;
  const bool is_ascent = previous.depth_m > row.depth_m + kAscentToleranceM;
  if (is_ascent) {
    // The gas breathed before an ascent on another gas says nothing about this one.
    const bool is_from_other_open_circuit = !is_on_loop(previous) && !is_same;
    // Leaving the loop for open circuit matches neither case, so a bailout ascent still starts at
    // the previous row's depth and time.
    const bool is_from_other_loop_gas = is_on_loop(previous) && span.is_closed_circuit && !is_same_label;
    if (is_from_other_open_circuit || is_from_other_loop_gas) return span;
  }
  span.start_depth_m = previous.depth_m;
  span.start_time_min = previous.time_min;
  if (!span.is_closed_circuit) {
    span.start_ppo2.reset();
  } else if (is_on_loop(previous) && is_same_label && previous.ppo2) {
    span.start_ppo2 = previous.ppo2;
  } else {
    // The previous ppO2 is absent or belongs to another gas or circuit, so the row's own value is
    // held over the whole segment.
    span.start_ppo2 = row.ppo2;
  }
  return span;
}

std::vector<SegmentSpan> segment_spans(std::span<const core::RuntimeRow> rows) {
  std::vector<SegmentSpan> spans;
  spans.reserve(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) spans.push_back(segment_span(rows, i));
  return spans;
}

double crossing_time(const SegmentSpan& span, double start_value, double end_value, double target) {
  double fraction = 1.0;
  // A flat segment would divide by about zero, so it reports its end time. Otherwise values from
  // 1.0 to 1.4 over minutes 10 to 12 reach 1.2 at minute 11, and a target outside the range is
  // clamped to the nearer end.
  if (!(std::fabs(end_value - start_value) <= 1e-12)) {
    fraction = std::fmax(0.0, std::fmin(1.0, (target - start_value) / (end_value - start_value)));
  }
  return span.start_time_min + (span.end_time_min - span.start_time_min) * fraction;
}

bool is_skipped_after_loop_failure(const SegmentSpan& span, bool is_loop_failure, double failure_time_min) {
  // The small margin keeps the segment that ends at the failure itself.
  return is_loop_failure && span.is_closed_circuit && span.end_time_min > failure_time_min + 1e-6;
}

}  // namespace benthorix::engine::gas
