#pragma once

#include <cstddef>

#include "engine/plan/unresolvable_reason.hpp"

namespace benthorix::engine::planner {

// The longest runtime one dive is planned for, minutes: levels, descent and decompression
// together, counted as the planner flies them.
inline constexpr double kMaxPlannedRuntimeMin = 100000.0;
// The most rows one planner run writes: stop slices of a small minimum stop time can write many
// rows a minute, and each row costs the same work however short.
inline constexpr std::size_t kMaxPlannedRows = 200000;

// Whether a run at runtime_min that has written `rows` rows has passed a bound of its work.
inline bool is_past_work_bound(double runtime_min, std::size_t rows) {
  return runtime_min > kMaxPlannedRuntimeMin || rows > kMaxPlannedRows;
}

// Why a run that passed a bound of its work has no schedule: InvalidRequest, the diver's message
// naming the runtime bound when runtime_min is past it and the row bound otherwise, depth absent.
plan::UnresolvableReason work_bound_reason(double runtime_min);

}  // namespace benthorix::engine::planner
