#pragma once

#include <span>
#include <vector>

#include "engine/input/plan_config.hpp"
#include "engine/input/plan_input.hpp"
#include "engine/input/planned_gas.hpp"

namespace benthorix::engine::plan {

// Deep copies of the plan input records: the copy owns everything it holds and shares nothing
// with its source. None of them changes a value.
input::PlanInput clone_plan_input(const input::PlanInput& plan);
input::PlanConfig clone_plan_config(const input::PlanConfig& config);
std::vector<input::PlannedGas> clone_planned_gases(std::span<const input::PlannedGas> gases);
std::vector<input::PrecedingDive> clone_preceding_dives(std::span<const input::PrecedingDive> dives);

// A copy of the plan's preceding dives in which every dive carries a configuration of its own:
// its own when it has one, else the plan's. Used before planning a changed copy of the plan, so
// the earlier dives keep the configuration they were given.
std::vector<input::PrecedingDive> copy_preceding_dives_with_config(const input::PlanInput& plan);

}  // namespace benthorix::engine::plan
