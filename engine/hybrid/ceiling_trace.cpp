/*
 * Pairs each Bühlmann row with the reference ceiling at the same moment and condenses the
 * differences into one root-mean-square figure. ceiling_trace looks up the reference by two binary
 * searches over time and interpolates between the rows they find. rms_ceiling_divergence then
 * works on the resulting samples alone, so it can score a trace without the rows behind it.
 */
#include "engine/hybrid/ceiling_trace.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iterator>

namespace benthorix::engine::hybrid {
namespace {

// Rows this close (min) to the wanted time count as being at it, and a gap shorter than this is
// not divided by.
constexpr double kSameTimeMin = 1e-9;

// The reference ceiling at time_min; rows is not empty.
double reference_ceiling_at(std::span<const core::RuntimeRow> rows, double time_min) {
  // Index past the last row with time <= t + 1e-9, and of the first row with time >= t - 1e-9.
  const auto not_after = std::ranges::partition_point(
      rows, [&](const core::RuntimeRow& row) { return row.time_min <= time_min + kSameTimeMin; });
  // Both searches need the rows in time order. When rows match the time, this one stops at the
  // first match while the other stops past the last.
  const auto not_before = std::ranges::partition_point(
      rows, [&](const core::RuntimeRow& row) { return row.time_min < time_min - kSameTimeMin; });
  const bool has_before = not_after != rows.begin();
  const bool has_after = not_before != rows.end();
  // With no row at or after the time, the last row's ceiling is held rather than extrapolated.
  if (!has_after) return has_before ? std::prev(not_after)->ceiling_m : 0.0;
  if (!has_before) return not_before->ceiling_m;
  const core::RuntimeRow& before = *std::prev(not_after);
  const core::RuntimeRow& after = *not_before;
  const double span_min = after.time_min - before.time_min;
  // On a matching time `before` can be the same row as `after` or a later one, making the gap zero
  // or negative. Returning here avoids that division and lets the last matching row win.
  if (span_min < kSameTimeMin) return before.ceiling_m;
  // From 6 m at 10 min to 3 m at 20 min, time 15 gives 6 + (-3)·5/10 = 4.5 m.
  return before.ceiling_m + (after.ceiling_m - before.ceiling_m) * (time_min - before.time_min) / span_min;
}

}  // namespace

std::vector<plan::CeilingTraceSample> ceiling_trace(std::span<const core::RuntimeRow> buhlmann_rows,
                                                    std::span<const core::RuntimeRow> reference_rows) {
  std::vector<plan::CeilingTraceSample> trace;
  trace.reserve(buhlmann_rows.size());
  for (const core::RuntimeRow& row : buhlmann_rows) {
    // The lookup dereferences a row even when none precedes the time, so an empty list must be
    // handled here.
    const double reference = reference_rows.empty() ? 0.0 : reference_ceiling_at(reference_rows, row.time_min);
    trace.push_back({.time_min = row.time_min,
                     .depth_m = row.depth_m,
                     .bhl_ceiling_m = row.ceiling_m,
                     .thal_ceiling_m = reference,
                     .divergence_m = std::fabs(row.ceiling_m - reference)});
  }
  return trace;
}

double rms_ceiling_divergence(std::span<const plan::CeilingTraceSample> samples) {
  if (samples.empty()) return 0.0;
  const auto qualifies = [](const plan::CeilingTraceSample& sample) {
    return sample.thal_ceiling_m > kTraceCeilingThresholdM || sample.bhl_ceiling_m > kTraceCeilingThresholdM;
  };
  // This needs its own pass, since whether a shallow sample counts depends on the whole list.
  const bool any_qualifies = std::ranges::any_of(samples, qualifies);
  double sum_of_squares = 0.0;
  std::size_t count = 0;
  for (const plan::CeilingTraceSample& sample : samples) {
    if (any_qualifies && !qualifies(sample)) continue;
    sum_of_squares += sample.divergence_m * sample.divergence_m;
    ++count;
  }
  // The count is above zero here: the list is not empty, and either some sample qualifies or none
  // is skipped.
  return std::sqrt(sum_of_squares / static_cast<double>(count));
}

}  // namespace benthorix::engine::hybrid
