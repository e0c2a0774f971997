#include "engine/core/counter_diffusion.hpp"

#include <gtest/gtest.h>

namespace benthorix::engine::core {
namespace {

TEST(CounterDiffusion, RulePressureIsSeaLevelSaltWater) {
  EXPECT_NEAR(icd_ambient_pressure_bar(21.0), 3.1241, 5e-5);
  EXPECT_NEAR(icd_ambient_pressure_bar(100.0), 11.065, 5e-4);
  EXPECT_NEAR(icd_ambient_pressure_bar(-10.0), 1.01325 - 1.005181625, 1e-12);  // not clamped
}

TEST(CounterDiffusion, EquivalentAirDepthRounding) {
  struct Case {
    double raw_m;
    double rounded_m;
  };
  const Case cases[] = {
      {1e-6, 0.0},           {-3.0, 0.0}, {1.1e-6, 0.1}, {12.3000001, 12.4},
      {12.30000000001, 12.3}, {4.476, 4.5}, {21.0, 21.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.raw_m);
    EXPECT_DOUBLE_EQ(round_icd_ead_m(c.raw_m), c.rounded_m);
  }
  const double p = icd_ambient_pressure_bar(21.0);
  EXPECT_DOUBLE_EQ(icd_equivalent_air_depth_m(37.0, p), 4.5);
  EXPECT_DOUBLE_EQ(icd_equivalent_air_depth_m(79.0, p), 21.0);
  EXPECT_DOUBLE_EQ(icd_equivalent_air_depth_m(50.0, p), 9.6);
}

TEST(CounterDiffusion, DetailTexts) {
  struct Case {
    IcdViolation violation;
    const char* text;
  };
  const Case cases[] = {
      {N2FractionIncreaseTooLarge{42.0, 20.0}, "nitrogen jumps 42% in one breath, past the 20% you allow"},
      {HeFractionDecreaseTooLarge{45.0, 15.0}, "helium drops 45% in one breath, past the 15% you allow"},
      {PpN2IncreaseTooLarge{1.3121, 0.5}, "nitrogen pressure rises 1.31 bar, past the 0.50 bar you allow"},
      {PpHeDecreaseTooLarge{1.4059, 0.5}, "helium pressure falls 1.41 bar, past the 0.50 bar you allow"},
      {SwitchAtCeiling{21.0}, "it happens on the 21 m deco ceiling"},
      {EadMismatch{4.5, 9.6, 5.1}, "narcotic depth shifts 5 m, from 4 m to 10 m"},
  };
  for (const Case& c : cases) EXPECT_EQ(icd_violation_detail(c.violation), c.text);
}

}  // namespace
}  // namespace benthorix::engine::core
