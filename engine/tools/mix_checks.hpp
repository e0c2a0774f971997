#pragma once

#include <expected>
#include <optional>
#include <string>

#include "engine/tools/tool_water_type.hpp"

// The input checks and the breathable-depth search that the mix tools share, and their roundings.
namespace benthorix::engine::tools {

inline constexpr double kHypoxicFloorBar = 0.16;
inline constexpr double kSearchDepthM = 2000.0;
// The input ranges the mix tools share.
inline constexpr double kMaxToolPpo2Bar = 3.0;
inline constexpr double kMaxToolDepthM = 300.0;
inline constexpr double kMaxToolCylinderBar = 400.0;  // fill pressure of a diving cylinder

// A maximum ppO2 in (0, 3.0] bar; else the sentence the mix tools give.
std::expected<void, std::string> validate_max_ppo2(double max_ppo2_bar);

// Rounded up to 0.1 m: 1e-6 or less gives 0, others ceil(10 x − 1e-9) / 10.
double round_up_to_tenth(double value);

// Rounded down to 0.1 m: a finite x > 0 gives floor(10 x + 1e-9) / 10, anything else 0.
double round_down_to_tenth(double value);

// A MOD in whole metres: 0 or less gives 0, a finite x gives floor(x + 1e-9), infinity stays.
double whole_metre_mod(double value_m);

// The shallowest depth (m, up to 0.1) where the mix reaches 0.16 bar ppO2: 0 when it does at the
// surface, found by bisection down to 2000 m; the message when not even 2000 m is enough.
std::expected<double, std::string> check_mix_breathable(double surface_bar, double bar_per_metre, double o2_percent);

// Oxygen in (0, 100], helium in [0, 100), together at most 100 % (1e-9 of slack); else the
// first failure's sentence.
std::expected<void, std::string> validate_mix_percentages(double o2_percent, double he_percent);

// Altitudes the mix tools take: finite, 0 to 6000 m.
bool is_valid_tool_altitude(double altitude_m);

// Gas temperatures the density correction takes: finite, −5 to 50 °C.
bool is_valid_gas_temperature(double temperature_c);

// Density factor of a gas at `temperature_c` against 0 °C: 273.15 / (T + 273.15).
double density_temperature_factor(double temperature_c);

// Surface pressure, water pressure per metre and the density temperature factor of a tool.
struct ToolEnvironment {
  double surface_bar = 0.0;
  double bar_per_metre = 0.0;
  double temperature_factor = 1.0;
};

// An altitude (none: 0) in [0, 6000] m, then a gas temperature (none: no correction) in
// [−5, 50] °C; else the failure's sentence, the altitude's first.
std::expected<ToolEnvironment, std::string> validate_temperature_altitude(WaterType water,
                                                                          std::optional<double> altitude_m,
                                                                          std::optional<double> gas_temperature_c);

}  // namespace benthorix::engine::tools
