/*
 * Copies the records by plain value copy; the list versions take a span and build a new vector
 * from its range, so an empty span gives an empty list.
 */
#include "engine/plan/plan_input_copies.hpp"

namespace benthorix::engine::plan {

// The input records are value types whose members (lists, optionals, texts) copy deeply.
input::PlanInput clone_plan_input(const input::PlanInput& plan) { return plan; }

input::PlanConfig clone_plan_config(const input::PlanConfig& config) { return config; }

std::vector<input::PlannedGas> clone_planned_gases(std::span<const input::PlannedGas> gases) {
  return {gases.begin(), gases.end()};
}

std::vector<input::PrecedingDive> clone_preceding_dives(std::span<const input::PrecedingDive> dives) {
  return {dives.begin(), dives.end()};
}

std::vector<input::PrecedingDive> copy_preceding_dives_with_config(const input::PlanInput& plan) {
  std::vector<input::PrecedingDive> dives = clone_preceding_dives(plan.preceding_dives);
  for (auto& dive : dives) {
    // Fills only the gaps, and only in the copy: the plan's own dives stay without a
    // configuration.
    if (!dive.config) dive.config = clone_plan_config(plan.config);
  }
  return dives;
}

}  // namespace benthorix::engine::plan
