/*
 * Exercises the pressure helpers and the gas figures built on them, chiefly at their limits.
 * Ambient pressures come from the water helpers and go straight into the gas functions, so both
 * are tested on the same salt-water scale. Exact comparisons are used where a clamp or rounding
 * step fixes the result, and tolerances where plain arithmetic remains.
 */
#include "engine/core/gas_properties.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/water.hpp"

namespace benthorix::engine::core {
namespace {

constexpr double kSalt = bar_per_metre(WaterType::Salt);

TEST(Water, SurfacePressureAtAltitude) {
  EXPECT_DOUBLE_EQ(surface_pressure_at_altitude(0.0), 1.01325);
  EXPECT_NEAR(surface_pressure_at_altitude(1000.0), 0.8941, 5e-5);
  // Altitude is clamped to the range -1000 to 100000 m, so values beyond either end give the
  // pressure of that end.
  EXPECT_DOUBLE_EQ(surface_pressure_at_altitude(200000.0), surface_pressure_at_altitude(100000.0));
  EXPECT_DOUBLE_EQ(surface_pressure_at_altitude(-5000.0), surface_pressure_at_altitude(-1000.0));
  // A NaN or infinite altitude falls back to the sea-level pressure instead of spreading through
  // later figures.
  EXPECT_DOUBLE_EQ(surface_pressure_at_altitude(std::nan("")), 1.01325);
  EXPECT_DOUBLE_EQ(surface_pressure_at_altitude(INFINITY), 1.01325);
}

TEST(Water, BarPerMetreAndAmbientPressure) {
  EXPECT_DOUBLE_EQ(bar_per_metre(WaterType::Salt), 0.1005181625);
  EXPECT_DOUBLE_EQ(bar_per_metre(WaterType::Fresh), 0.0980665);
  EXPECT_DOUBLE_EQ(bar_per_metre(WaterType::En13319), 0.10002783);
  EXPECT_NEAR(ambient_pressure_at_depth(30.0, 1.01325, kSalt).value(), 4.0288, 5e-5);
  // Negative and NaN depths both count as the surface.
  EXPECT_EQ(ambient_pressure_at_depth(-5.0, 1.01325, kSalt).value(), 1.01325);
  EXPECT_EQ(ambient_pressure_at_depth(std::nan(""), 0.9, kSalt).value(), 0.9);
}

TEST(GasProperties, NitrogenFractionIsAClampedRemainder) {
  EXPECT_NEAR(nitrogen_fraction(0.21, 0.35).value(), 0.44, 1e-12);
  // 0.7 + 0.4 exceeds one, and the remainder of -0.1 is clamped to 0.
  EXPECT_EQ(nitrogen_fraction(0.7, 0.4).value(), 0.0);
  EXPECT_EQ(nitrogen_fraction(std::nan(""), 0.0).value(), 0.0);
}

TEST(GasProperties, MaxOperatingDepth) {
  const auto mod = max_operating_depth(1.4, 0.32, 1.01325, kSalt);
  ASSERT_TRUE(mod.has_value());
  EXPECT_EQ(*mod, 33.0);
  // The depth check allows 1e-9 m: 5e-10 over the limit passes, 1e-8 over does not.
  EXPECT_TRUE(within_operating_depth(33.0000000005, *mod));
  EXPECT_FALSE(within_operating_depth(33.00000001, *mod));
  EXPECT_EQ(max_operating_depth(1.4, 0.0, 1.01325, kSalt), kInf);
  EXPECT_TRUE(within_operating_depth(500.0, kInf));
  // (1.4 - 1.01325) / 0.1005 is 3.85 m, floored to 3.
  EXPECT_EQ(max_operating_depth(1.4, 1.0, 1.01325, kSalt), 3.0);
  EXPECT_EQ(max_operating_depth(0.5, 1.0, 1.01325, kSalt), 0.0);  // cap below surface ppO2
  // A fraction outside 0 to 1 gives no depth at all, which differs from the 0 m and infinite
  // results above.
  EXPECT_FALSE(max_operating_depth(1.4, 1.2, 1.01325, kSalt).has_value());
  EXPECT_FALSE(max_operating_depth(1.4, -0.1, 1.01325, kSalt).has_value());
  EXPECT_FALSE(max_operating_depth(1.4, std::nan(""), 1.01325, kSalt).has_value());
}

TEST(GasProperties, EquivalentNarcoticDepth) {
  // The inert pressures can be zero here because the narcotic depth depends on the mix and depth
  // alone.
  const auto at = [](double fo2, double fhe, double depth) {
    const auto ambient = ambient_pressure_at_depth(depth, 1.01325, kSalt);
    return gas_properties_at_depth(0.0, 0.0, ambient, fo2, fhe, depth, 1.01325, kSalt).end_m.value();
  };
  EXPECT_DOUBLE_EQ(at(0.18, 0.45, 60.0), 22.8);
  EXPECT_DOUBLE_EQ(at(0.21, 0.0, 30.0), 30.0);
  EXPECT_DOUBLE_EQ(at(0.21, 0.0, 17.33), 17.4);
  // With nitrogen at 0.37 the equivalent pressure at the surface lies below surface pressure, so
  // the depth is clamped to 0.
  EXPECT_EQ(at(0.18, 0.45, 0.0), 0.0);
}

TEST(GasProperties, InspiredSharesAreReadBackFromAlveolarPressure) {
  const auto ambient = ambient_pressure_at_depth(40.0, 1.01325, kSalt);
  const double alveolar = ambient.value() - kAlveolarWaterVapourBar;
  // The pressures are formed from the same alveolar pressure the function divides by, so the
  // shares return as 44, 35 and 21 percent.
  const auto detail =
      gas_properties_at_depth(alveolar * 0.44, alveolar * 0.35, ambient, 0.21, 0.35, 40.0, 1.01325, kSalt);
  EXPECT_NEAR(detail.fn2_percent, 44.0, 1e-9);
  EXPECT_NEAR(detail.fhe_percent, 35.0, 1e-9);
  EXPECT_NEAR(detail.fo2_percent, 21.0, 1e-9);
  // Density uses the mix's fractions at full ambient pressure, with no water vapour taken off.
  EXPECT_NEAR(detail.density_gl.value(), ambient.value() * (1.43 * 0.21 + 0.18 * 0.35 + 1.25 * 0.44), 1e-12);
  EXPECT_EQ(detail.pp_n2_bar, alveolar * 0.44);

  // Ambient of 0.06 bar leaves no alveolar pressure, so the given 0.1 bar of each inert gas is
  // ignored.
  const auto thin = AmbientPressureBar::make(0.06).value();
  const auto low = gas_properties_at_depth(0.1, 0.1, thin, 0.21, 0.0, 0.0, 1.01325, kSalt);
  EXPECT_EQ(low.fn2_percent, 0.0);
  EXPECT_EQ(low.fhe_percent, 0.0);
  EXPECT_EQ(low.fo2_percent, 100.0);
}

}  // namespace
}  // namespace benthorix::engine::core
