/*
 * Checks mix_density against hand-worked sums, then the warnings that made-up dives produce. The
 * warning cases start from a chosen density and turn it back into a depth through the air
 * constant, so a dive peaks just where a threshold should or should not trip. Expected crossing
 * times rest on density changing linearly with depth within a segment.
 */
#include "engine/gas/gas_density_check.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/gas/gas_check_test_rows.hpp"

namespace benthorix::engine::gas {
namespace {

using core::StepType;
using test_rows::kSaltBarPerMetre;
using test_rows::kSeaLevelBar;
using test_rows::oc;
using test_rows::plan_with;
using test_rows::planned;

// Comes to 0.3003 + 0.9875 = 1.2878 g/L per bar, so air needs about 4.04 bar to reach 5.2 g/L.
constexpr double kAirGlPerBar = 1.43 * 0.21 + 1.25 * 0.79;

// The depth (salt water, sea level) at which air has the given density at 0 °C.
double air_depth_for(double density_g_per_l) {
  return (density_g_per_l / kAirGlPerBar - kSeaLevelBar) / kSaltBarPerMetre;
}

// A row closes the segment begun at the row before it, so the peak is reached at minute 4 and held
// to minute 24.
std::vector<core::RuntimeRow> air_dive_to(double depth_m) {
  return {oc(0.0, 0.0, "air"), oc(4.0, depth_m, "air"), oc(24.0, depth_m, "air", StepType::Level),
          oc(28.0, 10.0, "air", StepType::Ascent)};
}

TEST(MixDensity, WeighsTheGasesAndCorrectsForUsableTemperatures) {
  EXPECT_DOUBLE_EQ(mix_density(0.21, 0.0, 2.0, std::nullopt), 2.0 * kAirGlPerBar);
  // The 0.37 is the nitrogen left over, 1 - 0.18 - 0.45.
  EXPECT_DOUBLE_EQ(mix_density(0.18, 0.45, 1.0, std::nullopt), 1.43 * 0.18 + 0.18 * 0.45 + 1.25 * 0.37);
  EXPECT_DOUBLE_EQ(mix_density(0.21, 0.0, 2.0, 60.0), 2.0 * kAirGlPerBar);  // out of range: 0 °C
  EXPECT_DOUBLE_EQ(mix_density(0.21, 0.0, 2.0, 20.0), 2.0 * kAirGlPerBar * 273.15 / 293.15);
  // The lower bound belongs to the usable range; water this cold raises the density by about 1.9
  // %.
  EXPECT_DOUBLE_EQ(mix_density(0.21, 0.0, 2.0, -5.0), 2.0 * kAirGlPerBar * 273.15 / 268.15);
}

TEST(CheckGasDensity, AdvisoryAndLimitFollowThePeakDensity) {
  const auto plan = plan_with({planned(21, 0)});
  // Stopping 1e-9 m short keeps rounding in the depth conversion from tipping the density past
  // 5.2.
  EXPECT_TRUE(check_gas_density(plan, air_dive_to(air_depth_for(5.2) - 1e-9), false, 0.0).empty());

  const auto advisory = check_gas_density(plan, air_dive_to(air_depth_for(5.3)), false, 0.0);
  ASSERT_EQ(advisory.size(), 1u);
  EXPECT_EQ(advisory[0].code, plan::WarningCode::GasDensityAboveAdvisory);
  EXPECT_EQ(advisory[0].severity, plan::WarningSeverity::Warning);
  EXPECT_EQ(advisory[0].message,
            "Air is getting dense this deep: 5.3 g/L, past the SPUMS advisory of 5.2 g/L. Consider adding helium.");

  // Past the limit the gas gets the limit alone, not the advisory as well.
  for (const double density : {6.3, 7.1}) {
    const double depth_m = air_depth_for(density);
    const auto limit = check_gas_density(plan, air_dive_to(depth_m), false, 0.0);
    ASSERT_EQ(limit.size(), 1u);
    EXPECT_EQ(limit[0].code, plan::WarningCode::GasDensityAboveLimit);
    EXPECT_EQ(limit[0].message, "Air is too dense this deep: " + std::string(density == 6.3 ? "6.3" : "7.1") +
                                    " g/L, past the NEDU limit of 6.2 g/L. Adding helium is highly recommended.");
    const double surface_density = kSeaLevelBar * kAirGlPerBar;
    const double peak = mix_density(0.21, 0.0, kSeaLevelBar + depth_m * kSaltBarPerMetre, std::nullopt);
    // Density runs linearly from its surface value at minute 0 to the peak at minute 4, so the
    // crossing is the same fraction of those four minutes.
    EXPECT_NEAR(*limit[0].time_min, 4.0 * (6.2 - surface_density) / (peak - surface_density), 1e-9);
  }
}

TEST(CheckGasDensity, SortsByCrossingTimeAcrossLabels) {
  // Air, found first, passes 6.2 only after 32% has passed 5.2.
  const auto plan = plan_with({planned(21, 0), planned(32, 0)});
  // About 4.27 bar, where 32%, at 1.3076 g/L per bar, already weighs about 5.58 g/L.
  const double mid_m = air_depth_for(5.5);
  const double deep_m = air_depth_for(6.3);
  const std::vector rows{oc(0.0, 0.0, "air"), oc(4.0, mid_m, "air"), oc(20.0, mid_m, "air", StepType::Level),
                         oc(21.0, mid_m, "32%", StepType::GasSwitch), oc(25.0, deep_m, "air")};
  const auto warnings = check_gas_density(plan, rows, false, 0.0);
  ASSERT_EQ(warnings.size(), 2u);  // air's advisory gives way to its limit
  EXPECT_EQ(warnings[0].code, plan::WarningCode::GasDensityAboveAdvisory);
  EXPECT_EQ(warnings[0].time_min, 20.0);  // 32% is already past 5.2 where its segment starts
  EXPECT_NE(warnings[0].message.find("32% is getting dense"), std::string::npos);
  EXPECT_EQ(warnings[1].code, plan::WarningCode::GasDensityAboveLimit);
  EXPECT_NE(warnings[1].message.find("Air is too dense"), std::string::npos);
  // Air goes from 5.5 to 6.3 g/L over minutes 21 to 25 and so meets 6.2 near minute 24.5.
  EXPECT_GT(*warnings[1].time_min, 21.0);
  EXPECT_LT(*warnings[1].time_min, 25.0);
}

TEST(CheckGasDensity, TemperatureAndUnknownLabels) {
  auto plan = plan_with({planned(21, 0)});
  const auto rows = air_dive_to(air_depth_for(5.3));
  plan.config.water_temperature_c = 20.0;  // 5.3 × 0.932 = 4.94: below the advisory
  EXPECT_TRUE(check_gas_density(plan, rows, false, 0.0).empty());
  plan.config.water_temperature_c = 60.0;
  EXPECT_EQ(check_gas_density(plan, rows, false, 0.0).size(), 1u);
  // The rows breathe air, which a plan holding only 32% cannot match.
  EXPECT_TRUE(check_gas_density(plan_with({planned(32, 0)}), rows, false, 0.0).empty());
}

}  // namespace
}  // namespace benthorix::engine::gas
