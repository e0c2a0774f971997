#pragma once

#include <variant>
#include <vector>

#include "engine/input/plan_input.hpp"
#include "engine/plan/plan_warning.hpp"
#include "engine/plan/unresolvable_reason.hpp"

namespace benthorix::engine::planner {

// The dive has no level planned until the no-decompression limit: plan it as it is.
struct LevelsUnchanged {
  bool operator==(const LevelsUnchanged&) const = default;
};

// A copy of the dive whose no-decompression levels have their times, and what resolving them
// reported.
struct LevelsResolved {
  input::PlanInput input{};
  std::vector<plan::PlanWarning> warnings{};
  bool operator==(const LevelsResolved&) const = default;
};

// How the levels of a dive are to be planned; an UnresolvableReason when a no-decompression level
// is asked of an algorithm that has no such limit.
using LevelResolutionAnswer = std::variant<LevelsUnchanged, LevelsResolved, plan::UnresolvableReason>;

// Resolves the no-decompression levels of `input` for plan_with_model. Until the plan entry's
// search is wired in, every input is answered LevelsUnchanged, which is exact for dives without
// no-decompression levels.
LevelResolutionAnswer resolve_levels_for_planning(const input::PlanInput& input);

}  // namespace benthorix::engine::planner
