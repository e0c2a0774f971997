#pragma once

#include <optional>
#include <vector>

#include "engine/core/ccr_cylinder_requirements.hpp"
#include "engine/input/plan_config.hpp"

namespace benthorix::engine::gas {

// The loop-gas settings of a plan with their defaults: loop 5 L (also for 0), mask clear 1 L × 2,
// one flush of 2 loop volumes, wing 4 L from the diluent, suit 3 L not from it, no buffer.
plan::LoopVolumes loop_volumes(const input::PlanConfig& config);

// The highest setpoint of the plan, bar: the largest finite, non-negative setpoint of the
// schedule and the deco setpoint, or 0.7 when none is above 0.
double highest_setpoint_bar(const input::PlanConfig& config);

// The cylinder-requirement input of a rebreather plan: the minutes, diluent rows, surface pressure
// and oxygen cylinder unchanged, every plan setting resolved with its default. Never fails.
core::CcrRequirementInput ccr_loop_allowances(double working_min, double deco_min,
                                              std::vector<core::DiluentGasRow> diluents,
                                              const input::PlanConfig& config, double surface_bar,
                                              std::optional<core::OxygenCylinder> oxygen_cylinder);

}  // namespace benthorix::engine::gas
