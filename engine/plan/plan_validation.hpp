#pragma once

#include <cstddef>
#include <optional>

#include "engine/input/plan_input.hpp"
#include "engine/plan/unresolvable_reason.hpp"

namespace benthorix::engine::plan {

// Bounds that keep every plan finite in time and work.
inline constexpr double kMaxDepthM = 300.0;                // deepest planned level
inline constexpr double kMaxSegmentTimeMin = 100000.0;     // longest level time or descent
inline constexpr std::size_t kMaxPrecedingDivesWithNoDeco = 32;  // the dives a series replays

// The first problem of the input as an InvalidRequest reason with the diver's message (depthM
// absent), or nullopt when the input may be planned. Reads the input only.
std::optional<UnresolvableReason> validate_plan_input(const input::PlanInput& plan);

// Minutes a descent from the surface to depth_m takes under the configured legs, with the
// planner's rules for missing or unusable rates (20 m/min). Non-finite or negative depth: 0.
double descent_time_min(const input::PlanConfig& config, double depth_m);

}  // namespace benthorix::engine::plan
