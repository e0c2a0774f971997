#pragma once

#include <expected>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <optional>

#include "engine/input/read_error.hpp"
#include "engine/tools/tool_types.hpp"
#include "engine/tools/tool_water_type.hpp"

// The best mix for one target depth: the most oxygen within the ppO2 limit, then the least helium
// that keeps the EAD and the density within theirs, in whole percent.
namespace benthorix::engine::tools {

struct OptimalMixInput {
  double target_depth_m = 0.0;
  double max_ppo2 = 0.0;
  std::optional<double> max_ead_m{};       // none: no narcosis limit
  std::optional<double> max_density_gl{};  // none: no density limit
  std::optional<WaterType> water_type{};   // none: salt water
  std::optional<double> altitude_m{};      // none, or outside 0..6000: sea level
  std::optional<double> gas_temperature_c{};  // none, or outside −5..50: 0 °C
};

struct OptimalMixResult {
  double o2_percent = 0.0;
  double he_percent = 0.0;
  double n2_percent = 0.0;
  double density_gl = 0.0;
  double ead_m = 0.0;
  bool is_density_limited = false;
  LimitStatus density_status = LimitStatus::Ok;
  LimitStatus narcosis_status = LimitStatus::Ok;
  std::vector<ToolWarning> warnings{};  // the mix's hypoxia at the surface, when it is
};

// An object, or an array of 2 to 7 values; only targetDepthM and maxPpo2 are required.
input::ReadResult<OptimalMixInput> deserialize_optimal_mix_input(const nlohmann::json& value);

// The proposed mix with its density and EAD at the target depth. Never fails: values outside the
// usual ranges go through the formulas (a ppO2 limit of 0 or less proposes 1 % oxygen).
OptimalMixResult compute_optimal_mix(const OptimalMixInput& in);

// The checked command: a maximum ppO2 in (0, 3.0] bar, a target depth in [0, 150] m, limits of
// EAD and density where given in the ranges the mix tools take; else the first failure's
// sentence. A mix too lean to breathe at the surface carries the hypoxia warning.
std::expected<OptimalMixResult, std::string> checked_optimal_mix(const OptimalMixInput& in);

nlohmann::ordered_json optimal_mix_json(const OptimalMixResult& result);

}  // namespace benthorix::engine::tools
