#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "engine/input/plan_input.hpp"
#include "engine/plan/unresolvable_reason.hpp"

namespace benthorix::engine::plan {

// Bounds that keep every plan finite in time and work.
inline constexpr double kMaxDepthM = 300.0;                // deepest planned level
inline constexpr double kMaxSegmentTimeMin = 100000.0;     // longest level time or descent
inline constexpr std::size_t kMaxPrecedingDivesWithNoDeco = 32;  // the dives a series replays
inline constexpr std::size_t kMaxPrecedingDives = 32;
inline constexpr std::size_t kMaxLevels = 1000;                  // per dive
inline constexpr std::size_t kMaxGases = 100;                    // per dive
inline constexpr double kMinAltitudeM = -500.0;
inline constexpr double kMinAirBreakMin = 1.0;                   // interval and duration
inline constexpr double kMinAscentRateMPerMin = 0.1;
inline constexpr double kMaxSetpointBar = 1.6;                   // the loop's setpoint envelope
inline constexpr double kMaxCylinderSizeL = 1000.0;              // water volume of one cylinder
inline constexpr double kMaxCylinderPressureBar = 400.0;         // fill pressure
inline constexpr double kMaxCylinderCount = 100.0;               // cylinders of one gas

// The highest site altitude a plan takes, whole metres: where the surface pressure falls to the
// tissue models' floor, above which they would plan against a pressure the site does not have.
double max_altitude_m();

// The first problem of the input as an InvalidRequest reason with the diver's message (depthM
// absent), or nullopt when the input may be planned. Reads the input only.
std::optional<UnresolvableReason> validate_plan_input(const input::PlanInput& plan);

// The gas rules of a planned gas for a mix outside a plan: oxygen and helium each finite and in
// [0, 100] %, together at most 100 %. `subject` starts the sentence ("Gas 2", "The gas to switch
// from"). nullopt when the mix passes.
std::optional<std::string> gas_mix_problem(std::string_view subject, double o2_percent, double he_percent);

// The arguments of the switch-gas search: a depth in the range of a planned level and a source
// mix under the gas rules; the diver's message of the first problem, or nullopt.
std::optional<std::string> switch_gas_request_problem(double o2_percent, double he_percent, double depth_m);

// Minutes a descent from the surface to depth_m takes under the configured legs, with the
// planner's rules for missing or unusable rates (20 m/min). Non-finite or negative depth: 0.
double descent_time_min(const input::PlanConfig& config, double depth_m);

}  // namespace benthorix::engine::plan
