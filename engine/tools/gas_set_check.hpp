#pragma once

#include <vector>

#include "engine/input/plan_input.hpp"
#include "engine/plan/plan_warning.hpp"

namespace benthorix::engine::tools {

// Whether some gas that counts can be breathed at the plan's deepest level: any open-circuit gas
// on open circuit, only the bailout gases on a rebreather. Empty when one can (or when the plan has
// no depth or no gases, which plan validation reports); otherwise the one primary warning naming
// the depth. The walk stops at the first counted gas without usable oxygen. Never fails.
std::vector<plan::PlanWarning> check_gas_set(const input::PlanInput& plan);

}  // namespace benthorix::engine::tools
