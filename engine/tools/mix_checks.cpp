/*
 * Holds the range checks, roundings and breathable-depth search behind the mix tools. The checks
 * return a ready sentence on failure, and the first failed condition decides which.
 * validate_temperature_altitude runs its range checks before it computes pressure or density
 * factor, so those formulas only see values in range. Everything works on its arguments alone and
 * keeps no state.
 */
#include "engine/tools/mix_checks.hpp"

#include <cmath>

#include "engine/core/water.hpp"
#include "engine/plan/caption_number.hpp"

namespace benthorix::engine::tools {
namespace {

// A cap only: the search normally stops earlier, when the interval cannot be halved further.
constexpr int kMaxBisections = 200;
constexpr double kMaxToolAltitudeM = 6000.0;
constexpr double kMinGasTemperatureC = -5.0;
constexpr double kMaxGasTemperatureC = 50.0;
constexpr double kZeroCelsiusK = 273.15;

}  // namespace

// The qualifier matters: without it the function would call itself.
double round_up_to_tenth(double value) { return plan::round_up_to_tenth(value); }

double round_down_to_tenth(double value) {
  if (!(std::isfinite(value) && value > 0.0)) return 0.0;
  // The slack keeps a value just under a tenth from losing a whole step: 5.69999999999999 gives
  // 5.7, not 5.6.
  return std::floor(10.0 * value + 1e-9) / 10.0;
}

double whole_metre_mod(double value_m) {
  if (value_m <= 0.0) return 0.0;
  if (std::isfinite(value_m)) return std::floor(value_m + 1e-9);
  // Reached by positive infinity and by NaN, which fails both comparisons above.
  return value_m;
}

// Bisection works because pressure rises with depth, so the answer flips from no to yes once. With
// 1.0 bar at the surface, 0.1 bar per metre and 10 % oxygen, 1.6 bar is needed, which gives 6.0 m.
std::expected<double, std::string> check_mix_breathable(double surface_bar, double bar_per_metre, double o2_percent) {
  const double fo2 = o2_percent / 100.0;
  const auto is_breathable = [&](double depth_m) { return (bar_per_metre * depth_m + surface_bar) * fo2 >= kHypoxicFloorBar; };
  if (is_breathable(0.0)) return 0.0;
  if (!is_breathable(kSearchDepthM)) return std::unexpected("This mix never carries enough oxygen to breathe.");
  double lo = 0.0;
  double hi = kSearchDepthM;
  for (int i = 0; i < kMaxBisections; ++i) {
    const double mid = (lo + hi) * 0.5;
    // Once lo and hi are neighbouring doubles, the midpoint rounds to one of them and no progress
    // is left.
    if (lo >= mid || mid >= hi) break;
    if (is_breathable(mid)) {
      // hi stays breathable and lo stays not breathable, so hi is the end to return.
      hi = mid;
    } else {
      lo = mid;
    }
  }
  const double depth_m = std::fmax(hi, 0.0);
  return std::isfinite(depth_m) ? round_up_to_tenth(depth_m) : 0.0;
}

std::expected<void, std::string> validate_max_ppo2(double max_ppo2_bar) {
  if (std::isfinite(max_ppo2_bar) && max_ppo2_bar > 0.0 && max_ppo2_bar <= kMaxToolPpo2Bar) return {};
  return std::unexpected("Maximum ppO2 must be more than 0 and at most 3.0 bar.");
}

std::expected<void, std::string> validate_mix_percentages(double o2_percent, double he_percent) {
  if (!(std::isfinite(o2_percent) && o2_percent > 0.0 && o2_percent <= 100.0)) {
    return std::unexpected("Oxygen must be more than 0 % and at most 100 %.");
  }
  if (!(std::isfinite(he_percent) && he_percent >= 0.0 && he_percent < 100.0)) {
    return std::unexpected("Helium must be between 0 % and 100 %.");
  }
  // The slack admits fractions meant to total 100 whose sum lands a hair above it.
  if (o2_percent + he_percent > 100.000000001) return std::unexpected("Oxygen and helium together cannot exceed 100 %.");
  return {};
}

bool is_valid_tool_altitude(double altitude_m) {
  return std::isfinite(altitude_m) && altitude_m >= 0.0 && altitude_m <= kMaxToolAltitudeM;
}

bool is_valid_gas_temperature(double temperature_c) {
  return std::isfinite(temperature_c) && temperature_c >= kMinGasTemperatureC && temperature_c <= kMaxGasTemperatureC;
}

// At 20 °C this is 273.15 / 293.15, about 0.932. The divisor is 0 at -273.15 °C, so the range
// check has to come first.
double density_temperature_factor(double temperature_c) { return kZeroCelsiusK / (temperature_c + kZeroCelsiusK); }

std::expected<ToolEnvironment, std::string> validate_temperature_altitude(WaterType water,
                                                                          std::optional<double> altitude_m,
                                                                          std::optional<double> gas_temperature_c) {
  const double altitude = altitude_m.value_or(0.0);
  if (!is_valid_tool_altitude(altitude)) return std::unexpected("Altitude must be a number between 0 and 6000 m.");
  // The factor starts at 1.0, which a missing temperature leaves in place.
  ToolEnvironment environment{core::surface_pressure_at_altitude(altitude), core::bar_per_metre(water), 1.0};
  if (gas_temperature_c) {
    if (!is_valid_gas_temperature(*gas_temperature_c)) {
      return std::unexpected("Gas temperature must be a number between -5 and 50 °C.");
    }
    environment.temperature_factor = density_temperature_factor(*gas_temperature_c);
  }
  return environment;
}

}  // namespace benthorix::engine::tools
