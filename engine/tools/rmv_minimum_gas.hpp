#pragma once

#include <cstdint>
#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "engine/input/read_error.hpp"
#include "engine/tools/tool_water_type.hpp"

// The two gas calculators of the tools screen: RMV from a dive that was made, and the minimum gas
// (rock bottom) to keep at depth for a shared ascent under stress.
namespace benthorix::engine::tools {

struct RmvFromDiveInput {
  double cylinder_size_l = 0.0;
  std::uint32_t cylinder_count = 0;
  double start_pressure_bar = 0.0;
  double end_pressure_bar = 0.0;
  double duration_min = 0.0;
  double avg_depth_m = 0.0;
  WaterType water_type = WaterType::Salt;
  std::optional<double> altitude_m{};  // none: sea level
};

struct RmvFromDiveResult {
  double gas_used_l = 0.0;
  double rmv_l_per_min = 0.0;
  double sac_bar_per_min = 0.0;
  double avg_ambient_bar = 0.0;
};

struct MinimumGasInput {
  double depth_m = 0.0;
  double target_depth_m = 0.0;
  double rmv_l_per_min = 0.0;
  double stress_factor = 0.0;
  std::uint32_t divers = 0;
  double problem_solving_min = 0.0;
  double ascent_rate_m_per_min = 0.0;
  double stop_min = 0.0;
  double cylinder_size_l = 0.0;
  std::uint32_t cylinder_count = 0;
  WaterType water_type = WaterType::Salt;
  std::optional<double> altitude_m{};
};

struct MinimumGasResult {
  double volume_l = 0.0;
  double pressure_bar = 0.0;
  double ascent_time_min = 0.0;
  double avg_ascent_ambient_bar = 0.0;
};

// The record readers: an object, or an array of 7 or 8 (RMV) and 11 or 12 (minimum gas) values.
input::ReadResult<RmvFromDiveInput> deserialize_rmv_from_dive_input(const nlohmann::json& value);
input::ReadResult<MinimumGasInput> deserialize_minimum_gas_input(const nlohmann::json& value);

// Cylinder size a finite number above 0, then at least one cylinder; the first failure's sentence.
std::expected<void, std::string> check_minimum_gas_cylinders(double cylinder_size_l, std::uint32_t cylinder_count);

// An altitude, when given, finite and not below 0 m.
std::expected<void, std::string> check_tool_altitude(std::optional<double> altitude_m);

// Gas used and the surface breathing rate as litres and as bar per minute; the first failed
// check's sentence otherwise.
std::expected<RmvFromDiveResult, std::string> rmv_from_dive(const RmvFromDiveInput& in);

// The minimum gas for one surface pressure (bar): whole litres rounded up and the cylinder pressure
// rounded up to 5 bar, with the ascent time and the mean ascent pressure. No checks.
MinimumGasResult minimum_gas_volume(const MinimumGasInput& in, double surface_bar);

// The larger minimum gas of the site and of sea level, with the site's ascent figures; the first
// failed check's sentence otherwise.
std::expected<MinimumGasResult, std::string> minimum_gas(const MinimumGasInput& in);

// {gasUsedL, rmvLPerMin, sacBarPerMin, avgAmbientBar}
nlohmann::ordered_json rmv_from_dive_json(const RmvFromDiveResult& result);
// {volumeL, pressureBar, ascentTimeMin, avgAscentAmbientBar}
nlohmann::ordered_json minimum_gas_json(const MinimumGasResult& result);

}  // namespace benthorix::engine::tools
