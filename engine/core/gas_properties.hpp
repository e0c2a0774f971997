#pragma once

#include <optional>

#include "engine/core/quantity.hpp"

namespace benthorix::engine::core {

// Breathed-gas figures of one schedule row.
struct GasDetail {
  double pp_n2_bar;
  double pp_he_bar;
  double fo2_percent;
  double fn2_percent;
  double fhe_percent;
  GasDensityGramsPerLitre density_gl;
  EquivalentNarcoticDepthMeters end_m;
  bool operator==(const GasDetail&) const = default;
};

// max(1 − fO2 − fHe, 0); a NaN remainder is 0.
NitrogenFraction nitrogen_fraction(double fo2, double fhe);

// fO2 × ambient.
PpO2Bar oxygen_partial_pressure(double fo2, AmbientPressureBar ambient);

// Whole metres at which the mix reaches the oxygen cap (infinite for fO2 0), or nullopt when
// fO2 is not a fraction of one: the caller then treats the gas as having no oxygen limit.
std::optional<double> max_operating_depth(double cap_bar, double fo2, double surface_bar, double bar_per_metre);

// Whether depth_m lies within an operating depth from max_operating_depth.
constexpr bool within_operating_depth(double depth_m, double mod_m) {
  return mod_m == kInf || depth_m <= mod_m + 1e-9;
}

// Row figures for inspired inert pressures formed at `ambient` while breathing a gas of fO2/fHe at depth_m.
GasDetail gas_properties_at_depth(double pp_n2_bar, double pp_he_bar, AmbientPressureBar ambient, double fo2,
                                  double fhe, double depth_m, double surface_bar, double bar_per_metre);

}  // namespace benthorix::engine::core
