/*
 * Derives the breathing-gas figures of a depth from a mix's oxygen and helium fractions. Nitrogen
 * is whatever the two leave over, and that remainder feeds both the density and the narcotic
 * depth. The percentages come from another source: the inert pressures passed in, measured against
 * ambient pressure less water vapour.
 */
#include "engine/core/gas_properties.hpp"

#include <cmath>

#include "engine/core/invariant_reasons.hpp"
#include "engine/core/water.hpp"

namespace benthorix::engine::core {

NitrogenFraction nitrogen_fraction(double fo2, double fhe) {
  const double remainder = 1.0 - fo2 - fhe;
  const double fn2 = std::isnan(remainder) ? 0.0 : std::fmax(remainder, 0.0);
  return NitrogenFraction::invariant(fn2, reason::kNitrogenRemainder);
}

PpO2Bar oxygen_partial_pressure(double fo2, AmbientPressureBar ambient) {
  return PpO2Bar::invariant(fo2 * ambient.value(), reason::kPpO2FractionTimesAmbient);
}

std::optional<double> max_operating_depth(double cap_bar, double fo2, double surface_bar, double bar_per_metre) {
  // NaN would pass both range comparisons, hence the explicit finiteness test.
  if (!std::isfinite(fo2) || fo2 < 0.0 || fo2 > 1.0) return std::nullopt;
  if (fo2 <= 0.0) return kInf;
  // For a 1.4 bar cap and fO2 0.32 this gives 33.44 m, floored to 33 so the cap is not exceeded;
  // the 1e-9 keeps a rounding error just under a whole metre from costing that metre.
  double m = std::fmax((cap_bar / fo2 - surface_bar) / bar_per_metre, 0.0);
  if (m > 0.0 && std::isfinite(m)) m = std::floor(m + 1e-9);
  return m;
}

GasDetail gas_properties_at_depth(double pp_n2_bar, double pp_he_bar, AmbientPressureBar ambient, double fo2,
                                  double fhe, double depth_m, double surface_bar, double bar_per_metre) {
  const double fn2 = nitrogen_fraction(fo2, fhe).value();
  const auto density = GasDensityGramsPerLitre::invariant(
      ambient.value() * (kOxygenDensityGl * fo2 + kHeliumDensityGl * fhe + kNitrogenDensityGl * fn2),
      reason::kDensityFractions);
  const auto pd = AmbientPressureBar::invariant(depth_m * bar_per_metre + surface_bar, reason::kAmbientFromDepth);
  const double e = std::fmax((pd.value() * fn2 / kNarcoticReferenceN2 - surface_bar) / bar_per_metre, 0.0);
  // Rounds up to a tenth, 17.33 to 17.4, while the 1e-9 stops 30.0 with a rounding error from
  // becoming 30.1.
  const double end = e > 1e-6 ? std::ceil(e * 10.0 - 1e-9) / 10.0 : 0.0;
  const double alveolar = std::fmax(ambient.value() - kAlveolarWaterVapourBar, 0.0);
  double fn2_percent = 0.0;
  double fhe_percent = 0.0;
  // At or below water vapour pressure there is nothing to divide by, so both inert shares stay 0
  // and oxygen reads 100.
  if (alveolar > 1e-12) {
    fn2_percent = pp_n2_bar * 100.0 / alveolar;
    fhe_percent = pp_he_bar * 100.0 / alveolar;
  }
  return GasDetail{
      .pp_n2_bar = pp_n2_bar,
      .pp_he_bar = pp_he_bar,
      .fo2_percent = std::fmax(100.0 - fn2_percent - fhe_percent, 0.0),
      .fn2_percent = fn2_percent,
      .fhe_percent = fhe_percent,
      .density_gl = density,
      .end_m = EquivalentNarcoticDepthMeters::invariant(end, reason::kEndRounded),
  };
}

}  // namespace benthorix::engine::core
