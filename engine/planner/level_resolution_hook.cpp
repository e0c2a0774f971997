/*
 * Translates the plan module's answer on no-decompression levels into the planner's own variant: a
 * resolved dive and its warnings are moved across, a reason is passed on, and anything else means
 * unchanged.
 */
#include "engine/planner/level_resolution_hook.hpp"

#include "engine/plan/ndl_levels.hpp"

namespace benthorix::engine::planner {

LevelResolutionAnswer resolve_levels_for_planning(const input::PlanInput& input) {
  plan::ResolvedLevels answer = plan::resolve_ndl_levels(input);
  if (auto* resolved = std::get_if<plan::LevelsResolved>(&answer))
    return LevelsResolved{.input = std::move(resolved->input), .warnings = std::move(resolved->warnings)};
  if (auto* reason = std::get_if<plan::UnresolvableReason>(&answer)) return std::move(*reason);
  return LevelsUnchanged{};
}

}  // namespace benthorix::engine::planner
