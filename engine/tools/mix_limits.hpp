#pragma once

#include <cstdint>
#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/input/read_error.hpp"
#include "engine/tools/gas_mix.hpp"
#include "engine/tools/tool_types.hpp"
#include "engine/tools/tool_water_type.hpp"

// The usable depth range of a mix under the diver's limits, and the check of a rebreather diluent
// at its working depth.
namespace benthorix::engine::tools {

inline constexpr double kFlushLimitBar = 1.6;
inline constexpr double kLoopAdvisoryBar = 1.1;

struct MixLimitsInput {
  GasMix gas{};
  double max_ppo2 = 0.0;
  double max_end_m = 0.0;
  double max_density_gl = 0.0;
  WaterType water_type = WaterType::Salt;
  std::optional<double> altitude_m{};
  std::optional<double> gas_temperature_c{};
};

// The limit that sets the deepest usable depth.
enum class LimitingFactor : std::uint8_t { Ppo2 = 0, Narcosis = 1, Density = 2 };

struct MixLimitsResult {
  std::optional<double> mod_m{};
  bool mod_above_surface = false;
  std::optional<double> end_limit_m{};  // none: the END limit is not reached by 2000 m
  double density_limit_m = 0.0;
  double min_depth_m = 0.0;
  double max_depth_m = 0.0;
  LimitingFactor limited_by = LimitingFactor::Ppo2;
};

struct DiluentCheckInput {
  GasMix gas{};
  double depth_m = 0.0;
  double setpoint_bar = 0.0;  // checked, but no figure depends on it
  WaterType water_type = WaterType::Salt;
  std::optional<double> altitude_m{};
  std::optional<double> gas_temperature_c{};
};

struct DiluentCheckResult {
  double flush_ppo2_bar = 0.0;
  double surface_ppo2_bar = 0.0;
  bool is_hypoxic_at_surface = false;
  double min_breathable_depth_m = 0.0;
  std::optional<double> flush_limit_depth_m{};
  double end_m = 0.0;
  double density_gl = 0.0;
  LimitStatus flush_status = LimitStatus::Ok;
  std::vector<ToolWarning> warnings{};
};

// An object, or an array of 5 to 7 (mix limits) and 4 to 6 (diluent) values; the water type is
// required and may not be null.
input::ReadResult<MixLimitsInput> deserialize_mix_limits_input(const nlohmann::json& value);
input::ReadResult<DiluentCheckInput> deserialize_diluent_check_input(const nlohmann::json& value);

// "The density limit is beyond any reachable depth."
std::string density_limit_unreachable();

// The depth (whole metres) where the mix reaches 1.6 bar; usable when finite and at most 2000 m.
struct AbsoluteMod {
  bool is_usable = false;
  double depth_m = 0.0;
};
AbsoluteMod absolute_mod(double surface_bar, double bar_per_metre, double o2_percent);

// The MOD, END and density depths and the deepest usable depth with the limit that sets it (ties
// go to ppO2, then to narcosis); the first failed check's sentence otherwise.
std::expected<MixLimitsResult, std::string> mix_limits(const MixLimitsInput& in);

// The diluent's flush ppO2, surface ppO2, breathable and 1.6-bar depths and the mix evaluation's
// advisories under the diluent's helium-free rule; the first failed check's sentence otherwise.
std::expected<DiluentCheckResult, std::string> diluent_check(const DiluentCheckInput& in);

// `limitedBy`: "ppo2", "narcosis" or "density".
void write_limited_by_field(nlohmann::ordered_json& out, LimitingFactor factor);

nlohmann::ordered_json mix_limits_json(const MixLimitsResult& result);
nlohmann::ordered_json diluent_check_json(const DiluentCheckResult& result);

}  // namespace benthorix::engine::tools
