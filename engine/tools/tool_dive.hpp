#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "engine/input/plan_enumerations.hpp"
#include "engine/input/plan_input.hpp"
#include "engine/input/read_error.hpp"
#include "engine/plan/ndl_levels.hpp"
#include "engine/tools/gas_mix.hpp"
#include "engine/tools/tool_water_type.hpp"

// One-level dives of the no-decompression and repetitive-dive tools: their records, their checks
// with the diver's messages, and the plan requests that hand them to the planner itself.
namespace benthorix::engine::tools {

// A dive already made: one level on one gas.
struct PreviousDive {
  double depth_m = 0.0;
  double bottom_min = 0.0;
  GasMix gas{};
  bool operator==(const PreviousDive&) const = default;
};

// The dive asked about; its bottom time is what the tools search for.
struct NextDive {
  double depth_m = 0.0;
  GasMix gas{};
  bool operator==(const NextDive&) const = default;
};

struct PreviousWithInterval {
  PreviousDive dive{};
  double surface_interval_min = 0.0;  // from surfacing to the start of the next dive
  bool operator==(const PreviousWithInterval&) const = default;
};

// The models a tool dive may be planned with; the plan's code is twice the tool's.
enum class ToolAlgorithm : std::uint8_t { Buhlmann = 0, Thalmann = 1 };
inline constexpr std::array<std::string_view, 2> kToolAlgorithmNames{"buhlmann", "thalmann"};

constexpr input::DecoAlgorithm plan_algorithm(ToolAlgorithm algorithm) {
  return algorithm == ToolAlgorithm::Thalmann ? input::DecoAlgorithm::Thalmann : input::DecoAlgorithm::Buhlmann;
}

// The validated model settings every tool plan is built from.
struct ToolModelSettings {
  double gf_low = 1.0;   // fraction
  double gf_high = 1.0;  // fraction
  double altitude_m = 0.0;
  input::ThalmannVariant thalmann_variant = input::ThalmannVariant::VVal79;
  WaterType water_type = WaterType::Salt;
  ToolAlgorithm algorithm = ToolAlgorithm::Buhlmann;
  bool operator==(const ToolModelSettings&) const = default;
};

input::ReadResult<PreviousDive> deserialize_previous_dive(const nlohmann::json& value);
input::ReadResult<NextDive> deserialize_next_dive(const nlohmann::json& value);
input::ReadResult<PreviousWithInterval> deserialize_previous_with_interval(const nlohmann::json& value);
// "buhlmann" or "thalmann", as a string or the one key of an object holding null.
input::ReadResult<ToolAlgorithm> deserialize_tool_algorithm(const nlohmann::json& value);

// The first failing check of a dive's depth (over 0, at most 150 m) and gas, as the label
// followed by its text ("Next dive: depth must be …"); nothing when the dive passes.
std::optional<std::string> check_dive_depth_and_gas(std::string_view label, double depth_m, const GasMix& gas);

// The previous dive's checks, then its bottom time (over 0, at most 300 min), then the surface
// interval (0 to 10080 min); the first failing message, or nothing.
std::optional<std::string> validate_previous_dive(const PreviousDive& previous, double surface_interval_min);

// Gradient factors in percent (ignored for thalmann, which plans at 1.0/1.0) and the altitude
// (absent: 0) checked; the variant defaults to VVal79. Fails with the diver's message.
std::expected<ToolModelSettings, std::string> validate_tool_model_settings(
    ToolAlgorithm algorithm, double gf_low_percent, double gf_high_percent,
    std::optional<input::ThalmannVariant> variant, WaterType water_type, std::optional<double> altitude_m);

// The plan request of a one-level dive on one bottom gas: the plan reader's defaults for every
// setting the tools do not name, no safety stop, no series.
input::PlanInput tool_dive_plan_input(const ToolModelSettings& settings, double depth_m, double bottom_time_min,
                                      double o2_percent, double he_percent);

// Plans the previous dive and answers the next dive's series request: the previous dive at minute
// 0 (planned with the next dive's configuration) and the next one a surface interval after its
// end, with a 1-minute placeholder bottom time. Fails when the previous dive has no schedule.
// The overload takes the planner of the previous dive, so a test can steer it.
std::expected<input::PlanInput, std::string> plan_previous_dive(const ToolModelSettings& settings, double next_depth_m,
                                                                double next_o2_percent, double next_he_percent,
                                                                const PreviousDive& previous,
                                                                double surface_interval_min,
                                                                const plan::TrialPlanner& planner);
std::expected<input::PlanInput, std::string> plan_previous_dive(const ToolModelSettings& settings, double next_depth_m,
                                                                double next_o2_percent, double next_he_percent,
                                                                const PreviousDive& previous,
                                                                double surface_interval_min);

}  // namespace benthorix::engine::tools
