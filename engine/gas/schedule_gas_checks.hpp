#pragma once

#include <span>
#include <vector>

#include "engine/core/runtime_row.hpp"
#include "engine/input/plan_input.hpp"
#include "engine/plan/plan_warning.hpp"

namespace benthorix::engine::gas {

// The depth checks of a finished schedule in their order (hypoxia, narcotic depth, density, HPNS)
// appended to `warnings`, then the ppO2-limit warnings already there placed in time. In a
// loop-failure scenario the loop rows after failure_time_min are left out of the last three.
void check_schedule_gases(const input::PlanInput& plan, std::span<const core::RuntimeRow> rows, bool is_loop_failure,
                          double failure_time_min, std::vector<plan::PlanWarning>& warnings);

}  // namespace benthorix::engine::gas
