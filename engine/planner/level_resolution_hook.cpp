#include "engine/planner/level_resolution_hook.hpp"

namespace benthorix::engine::planner {

LevelResolutionAnswer resolve_levels_for_planning(const input::PlanInput& /*input*/) { return LevelsUnchanged{}; }

}  // namespace benthorix::engine::planner
