#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/core/runtime_row.hpp"

namespace benthorix::engine::gas {

// A runtime row seen as the segment that leads to it from the previous row.
struct SegmentSpan {
  std::optional<double> start_ppo2{};  // loop ppO2 at the start, bar
  std::optional<double> end_ppo2{};    // the row's own ppO2 when the row is on the loop
  std::string label{};
  double start_depth_m = 0.0;
  double start_time_min = 0.0;
  double end_depth_m = 0.0;
  double end_time_min = 0.0;
  bool is_closed_circuit = false;
  bool is_level = false;
  bool operator==(const SegmentSpan&) const = default;
};

// The segment ending at row `index`. The first row, and an ascent that starts on another gas or
// circuit (or on another loop gas), is a segment of zero length. `index` must be below the row
// count (an InvariantViolation otherwise).
SegmentSpan segment_span(std::span<const core::RuntimeRow> rows, std::size_t index);

// segment_span of every row, in order.
std::vector<SegmentSpan> segment_spans(std::span<const core::RuntimeRow> rows);

// The time (min) at which a value going linearly from `start_value` to `end_value` along the span
// reaches `target`; the fraction is clamped to [0, 1] (NaN gives the end) and is 1 when the two
// values differ by at most 1e-12.
double crossing_time(const SegmentSpan& span, double start_value, double end_value, double target);

// Whether a check of a loop-failure scenario passes over the span: a loop segment ending more than
// 1e-6 min after the failure was not breathed as planned.
bool is_skipped_after_loop_failure(const SegmentSpan& span, bool is_loop_failure, double failure_time_min);

}  // namespace benthorix::engine::gas
