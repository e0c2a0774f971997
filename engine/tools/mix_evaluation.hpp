#pragma once

#include <expected>
#include <string>

#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "engine/input/read_error.hpp"
#include "engine/tools/gas_mix.hpp"
#include "engine/tools/tool_types.hpp"
#include "engine/tools/tool_water_type.hpp"

// One breathing gas rated at one depth: ppO2, EAD, END, density, MOD and the shallowest
// breathable depth, each against its advisory and limit, with the advisories for the diver.
namespace benthorix::engine::tools {

inline constexpr double kHypoxicAdvisoryBar = 0.18;
inline constexpr double kPpo2CeilingBar = 1.6;
inline constexpr double kDensityAdvisoryGl = 5.2;
inline constexpr double kDensityLimitGl = 6.2;
inline constexpr double kNarcosisAdvisoryM = 30.0;

struct AnalysisInput {
  GasMix mix{};
  double depth_m = 0.0;
  double max_ppo2 = 0.0;
  std::optional<WaterType> water_type{};      // none: salt water
  std::optional<double> altitude_m{};         // none, or outside 0..6000: sea level
  std::optional<double> gas_temperature_c{};  // none: density at 0 °C
};

struct AnalysisResult {
  double ppo2 = 0.0;
  double ead_m = 0.0;
  double end_m = 0.0;
  double density_gl = 0.0;
  std::optional<double> mod_m{};  // none without oxygen or when the ceiling is passed at the surface
  bool mod_above_surface = false;
  double min_depth_m = 0.0;
  LimitStatus ppo2_status = LimitStatus::Ok;
  LimitStatus mod_status = LimitStatus::Ok;
  LimitStatus density_status = LimitStatus::Ok;
  LimitStatus narcosis_status = LimitStatus::Ok;
  std::vector<ToolWarning> warnings{};
};

// An object, or an array of 3 to 6 values; waterType, altitudeM and gasTemperatureC may be absent
// or null.
input::ReadResult<AnalysisInput> deserialize_analysis_input(const nlohmann::json& value);

// Rates the mix. Never fails: an altitude outside 0..6000 m counts as sea level, a gas temperature
// outside −5..50 °C as 0 °C with a warning, and mixes that do not add up are rated as they are.
AnalysisResult evaluate_mix_at_depth(const AnalysisInput& in);

// The checked command, with the mix tools' input rules: the mix, a depth in [0, 300] m, a
// maximum ppO2 in (0, 3.0] bar and an altitude, where given, in [0, 6000] m; else the first
// failure's sentence. The gas temperature keeps its warning.
std::expected<AnalysisResult, std::string> checked_mix_at_depth(const AnalysisInput& in);

// Appends, in order, the hypoxia, ppO2, MOD, density and EAD advisories that the figures raise.
void collect_mix_advisories(std::vector<ToolWarning>& warnings, double ppo2, double ead_m, double density_gl,
                            double mod_m, double depth_m, double max_ppo2, double breathable_from_m);

// Replaces any helium-free entry by the one the depth calls for (below 0.5 % helium, deeper than
// 55 m on open circuit or 40 m as a diluent), placed before the first density or EAD entry.
void apply_narcosis_advisory(std::vector<ToolWarning>& warnings, double he_percent, double depth_m, bool is_diluent);

// The result in writer order, with the fixed rating levels.
nlohmann::ordered_json analysis_result_json(const AnalysisResult& result);

}  // namespace benthorix::engine::tools
