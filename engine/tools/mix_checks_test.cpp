/*
 * Pins the edges of the mix input checks and depth roundings: which values pass, which sentence a
 * failure returns and how rounding noise is absorbed. Tables of cases drive the percentage and
 * rounding checks, while the environment and breathable depth use single calls. Messages are
 * compared in full, so rewording one breaks these tests.
 */
#include "engine/tools/mix_checks.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace benthorix::engine::tools {
namespace {

TEST(MixChecks, Percentages) {
  struct Case {
    double o2;
    double he;
    const char* message;  // nullptr: passes
  };
  const char* oxygen = "Oxygen must be more than 0 % and at most 100 %.";
  const char* helium = "Helium must be between 0 % and 100 %.";
  const char* sum = "Oxygen and helium together cannot exceed 100 %.";
  // Where two checks fail, the expected sentence shows their order: 0/100 reports oxygen, and
  // 21/100 reports helium, not the sum. A sum of 100.0000000005 passes, so a tiny excess is
  // tolerated.
  const Case cases[] = {
      {21.0, 79.0, nullptr}, {21.0, 79.0000000005, nullptr}, {21.0, 80.0, sum},  {0.0, 0.0, oxygen},
      {-0.0, 0.0, oxygen},   {100.0, 0.0, nullptr},          {100.1, 0.0, oxygen}, {NAN, 0.0, oxygen},
      {21.0, 100.0, helium}, {21.0, -1.0, helium},           {21.0, -0.0, nullptr}, {21.0, INFINITY, helium},
      {0.0, 100.0, oxygen},
  };
  for (const auto& c : cases) {
    const auto checked = validate_mix_percentages(c.o2, c.he);
    if (c.message == nullptr) {
      EXPECT_TRUE(checked.has_value()) << c.o2 << "/" << c.he;
    } else {
      ASSERT_FALSE(checked.has_value()) << c.o2 << "/" << c.he;
      EXPECT_EQ(checked.error(), c.message) << c.o2 << "/" << c.he;
    }
  }
}

TEST(MixChecks, EnvironmentAndBreathableDepth) {
  // With both values out of range, the altitude sentence comes first.
  EXPECT_EQ(validate_temperature_altitude(WaterType::Salt, 7000.0, 90.0).error(),
            "Altitude must be a number between 0 and 6000 m.");
  EXPECT_EQ(validate_temperature_altitude(WaterType::Salt, -1.0, std::nullopt).error(),
            "Altitude must be a number between 0 and 6000 m.");
  EXPECT_EQ(validate_temperature_altitude(WaterType::Salt, std::nullopt, 90.0).error(),
            "Gas temperature must be a number between -5 and 50 °C.");
  EXPECT_EQ(validate_temperature_altitude(WaterType::Salt, 6000.0, -5.0)->temperature_factor, 273.15 / 268.15);
  const auto environment = validate_temperature_altitude(WaterType::Fresh, std::nullopt, std::nullopt);
  ASSERT_TRUE(environment.has_value());
  EXPECT_EQ(environment->surface_bar, 1.01325);
  EXPECT_EQ(environment->bar_per_metre, 0.0980665);
  EXPECT_EQ(environment->temperature_factor, 1.0);

  EXPECT_EQ(check_mix_breathable(1.01325, 0.1005181625, 21.0), 0.0);
  // At 10 % oxygen the 0.16 bar floor needs 1.6 bar of ambient pressure: (1.6 - 1.01325) /
  // 0.1005181625 = 5.837 m, rounded up to 5.9.
  EXPECT_EQ(check_mix_breathable(1.01325, 0.1005181625, 10.0), 5.9);
  EXPECT_EQ(check_mix_breathable(1.01325, 0.1005181625, 0.05).error(), "This mix never carries enough oxygen to breathe.");
  EXPECT_EQ(check_mix_breathable(1.01325, 0.1005181625, 0.0).error(), "This mix never carries enough oxygen to breathe.");
}

TEST(MixChecks, Roundings) {
  struct Case {
    double value;
    double up;
    double down;
    double mod;
  };
  // Noise of 1e-10 on either side of a whole number must not move the result by a step, and
  // negative depths become 0. Infinity stays infinite except when rounded down, where it gives 0.
  const Case cases[] = {
      {0.0, 0.0, 0.0, 0.0},          {1e-6, 0.0, 0.0, 0.0},
      {-3.0, 0.0, 0.0, 0.0},         {24.41, 24.5, 24.4, 24.0},
      {30.0000000001, 30.0, 30.0, 30.0}, {32.9999999999, 33.0, 33.0, 33.0},
      {INFINITY, INFINITY, 0.0, INFINITY},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(round_up_to_tenth(c.value), c.up) << c.value;
    EXPECT_EQ(round_down_to_tenth(c.value), c.down) << c.value;
    EXPECT_EQ(whole_metre_mod(c.value), c.mod) << c.value;
  }
}

}  // namespace
}  // namespace benthorix::engine::tools
