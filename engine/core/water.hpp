#pragma once

#include <array>
#include <cstdint>

#include "engine/core/quantity.hpp"

namespace benthorix::engine::core {

enum class WaterType : std::uint8_t { Salt = 0, Fresh = 1, En13319 = 2 };

// Pressure of one metre of water, Pa per metre, indexed by WaterType.
inline constexpr std::array<double, 3> kWaterPascalPerMetre{10051.81625, 9806.65, 10002.783};

inline constexpr double kSeaLevelPressureBar = 1.01325;
inline constexpr double kPressureScaleHeightM = 7990.0;
inline constexpr double kAlveolarWaterVapourBar = 0.0627;
inline constexpr double kNarcoticReferenceN2 = 0.79;
inline constexpr double kOxygenDensityGl = 1.43;
inline constexpr double kHeliumDensityGl = 0.18;
inline constexpr double kNitrogenDensityGl = 1.25;

// Surface pressure in bar at an altitude in metres; a non-finite altitude counts as sea level,
// others are clamped to [-1000, 100000] m.
double surface_pressure_at_altitude(double altitude_m);

// Bar per metre of the water type.
constexpr double bar_per_metre(WaterType water) {
  return kWaterPascalPerMetre[static_cast<std::size_t>(water)] / 100000.0;
}

// Surface pressure plus depth × bar per metre; a negative or non-finite depth counts as 0.
AmbientPressureBar ambient_pressure_at_depth(double depth_m, double surface_bar, double bar_per_metre);

}  // namespace benthorix::engine::core
