/*
 * Exercises the hypoxic gas check through its short overload, with expected times worked out from
 * the same pressures the check uses. The cases cover the surface, descents, ascents, loop rows and
 * altitude. They look at the time as well as the message, because the time can be a crossing
 * inside a segment while the message gives the ppO2 and depth at one end of it.
 */
#include "engine/gas/hypoxic_gas_check.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "engine/gas/gas_check_test_rows.hpp"

namespace benthorix::engine::gas {
namespace {

using core::StepType;
using test_rows::cc;
using test_rows::kSaltBarPerMetre;
using test_rows::kSeaLevelBar;
using test_rows::oc;
using test_rows::plan_with;
using test_rows::planned;

// The sea-level threshold with the check's own 1e-9 margin; the crossing times below are compared
// too tightly to leave it out.
constexpr double kFloor = 0.16 - 1e-9;

TEST(CheckHypoxicGases, AirAtTheSurfaceAndAnEmptyRuntimeGiveNothing) {
  const auto plan = plan_with({planned(21, 0)});
  EXPECT_NEAR(0.21 * kSeaLevelBar, 0.2128, 1e-4);
  // The only row has no predecessor, so it is judged at its own depth, where air's 0.21 bar clears
  // the floor.
  EXPECT_TRUE(check_hypoxic_gases(plan, std::vector{oc(0.0, 0.0, "air", StepType::Level)}).empty());
  EXPECT_TRUE(check_hypoxic_gases(plan, std::vector<core::RuntimeRow>{}).empty());
}

TEST(CheckHypoxicGases, LeanMixAtTheSurfaceWarnsOncePerLabel) {
  const auto plan = plan_with({planned(10, 0)});
  // All three rows sit at 0.10 bar, but only the first may report, which puts the warning at
  // minute 0.
  const std::vector rows{oc(0.0, 0.0, "10%"), oc(4.0, 0.0, "10%", StepType::Level),
                         oc(9.0, 0.0, "10%", StepType::Level)};
  const auto warnings = check_hypoxic_gases(plan, rows);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].code, plan::WarningCode::Ppo2BelowHypoxicFloor);
  EXPECT_EQ(warnings[0].severity, plan::WarningSeverity::Error);
  EXPECT_EQ(warnings[0].time_min, 0.0);
  EXPECT_EQ(warnings[0].scope, plan::WarningScope{plan::PrimaryScope{}});
  EXPECT_NE(warnings[0].message.find("10% gives ppO₂ 0.10 bar at 0 m, below the 0.16 bar floor"), std::string::npos)
      << warnings[0].message;
}

TEST(CheckHypoxicGases, DescentIsJudgedAtItsShallowEnd) {
  const auto plan = plan_with({planned(21, 0), planned(8, 0, input::GasUseType::TravelGas)});
  // The 8% label first appears on the row at 20 m, where it would give about 0.24 bar and pass.
  // The warning must therefore come from the start of that segment, 0 m at 1 min.
  const std::vector rows{oc(1.0, 0.0, "air"), oc(3.0, 20.0, "8%")};
  const auto warnings = check_hypoxic_gases(plan, rows);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].time_min, 1.0);
  EXPECT_NE(warnings[0].message.find("8% gives ppO₂ 0.08 bar at 0 m"), std::string::npos) << warnings[0].message;
}

TEST(CheckHypoxicGases, AscentWarnsWhereThePpo2CrossesTheFloor) {
  const auto plan = plan_with({planned(12, 0)});
  const std::vector rows{oc(10.0, 30.0, "12%", StepType::Level), oc(13.0, 0.0, "12%", StepType::Ascent)};
  const double start = 0.12 * (kSeaLevelBar + 30.0 * kSaltBarPerMetre);
  const double end = 0.12 * kSeaLevelBar;
  EXPECT_NEAR(start, 0.48, 0.005);
  const auto warnings = check_hypoxic_gases(plan, rows);
  ASSERT_EQ(warnings.size(), 1u);
  // Linear interpolation over the 3 min ascent: about 0.32 of the 0.36 bar fall is gone when the
  // floor is reached, so the time is close to 12.7 min, not the surfacing time of 13.
  EXPECT_NEAR(*warnings[0].time_min, 10.0 + 3.0 * (kFloor - start) / (end - start), 1e-12);
  EXPECT_NE(warnings[0].message.find("12% gives ppO₂ 0.12 bar at 0 m"), std::string::npos) << warnings[0].message;
}

TEST(CheckHypoxicGases, LoopRowsUseTheirOwnPpo2) {
  // Air breathed at 10 m on open circuit would give about 0.42 bar, so a warning here can only
  // come from the ppO2 written on the rows.
  const auto plan = plan_with({planned(21, 0, input::GasUseType::CcrDiluent)});
  // Falling from 0.7 to 0.1 bar between 0 and 6 min: crosses the floor at 4.6 min.
  const std::vector rows{cc(0.0, 10.0, "air", 0.7), cc(6.0, 10.0, "air", 0.1, StepType::Level),
                         cc(8.0, 10.0, "air", std::nullopt, StepType::Level)};
  const auto warnings = check_hypoxic_gases(plan, rows);
  ASSERT_EQ(warnings.size(), 1u);
  // The drop from 0.7 to 0.16 bar is nine tenths of the whole 0.6 bar fall, which puts the
  // crossing at about 5.4 min. The last row has no ppO2 and adds nothing.
  EXPECT_NEAR(*warnings[0].time_min, 6.0 * (0.7 - kFloor) / 0.6, 1e-9);
  EXPECT_NE(warnings[0].message.find("Air gives ppO₂ 0.10 bar at 10 m"), std::string::npos) << warnings[0].message;
}

TEST(CheckHypoxicGases, FloorFollowsTheSurfacePressureAtAltitude) {
  auto plan = plan_with({planned(14, 0)});
  const std::vector rows{oc(0.0, 0.0, "14%", StepType::Level)};
  EXPECT_EQ(check_hypoxic_gases(plan, rows).size(), 1u);  // 0.142 bar at sea level
  // A planned 15.9% is found under the rounded label 16% that the row carries.
  plan.gases = {planned(15.9, 0)};
  plan.config.altitude_m = 3000.0;  // surface 0.69 bar: floor 0.145, and 16% gives 0.110
  const std::vector high{oc(0.0, 0.0, "16%", StepType::Level)};
  const auto warnings = check_hypoxic_gases(plan, high);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].message.find("below the 0.16 bar floor"), std::string::npos);
}

}  // namespace
}  // namespace benthorix::engine::gas
