/*
 * Builds the message for a run that was stopped by a work bound. It does not test whether a bound
 * was passed, so the caller must have established that first.
 */
#include "engine/planner/work_bounds.hpp"

#include <fmt/format.h>

namespace benthorix::engine::planner {

plan::UnresolvableReason work_bound_reason(double runtime_min) {
  // Runtime is tested first, so it is the bound named when both are passed; any other runtime, NaN
  // included, yields the row message.
  if (runtime_min > kMaxPlannedRuntimeMin)
    return plan::UnresolvableReason{
        plan::UnresolvableKind::InvalidRequest,
        fmt::format("The dive runs past {:.0f} min with its decompression, the longest dive this planner plans, so "
                    "it has no schedule. Shorten the levels or plan fewer of them, and plan again.",
                    kMaxPlannedRuntimeMin),
        {}};
  return plan::UnresolvableReason{
      plan::UnresolvableKind::InvalidRequest,
      fmt::format("The dive's schedule passes {} steps, the most this planner writes for one dive, so it has no "
                  "schedule. Raise the minimum stop time, shorten the levels or plan fewer of them, and plan again.",
                  kMaxPlannedRows),
      {}};
}

}  // namespace benthorix::engine::planner
