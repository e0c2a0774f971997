/*
 * Checks the conversion from plan configuration to ascent settings, first with values that must
 * pass through untouched, then with values that must be replaced or clamped.
 */
#include "engine/planner/ascent_settings.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace benthorix::engine::planner {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(AscentSettings, KeepsUsableValues) {
  input::PlanConfig config;
  config.gf_low = 0.3;
  config.gf_high = 0.85;
  config.max_ppo2_bottom = 1.3;
  config.max_ppo2_deco = 1.5;
  config.stop_increment_m = 2.0;
  config.last_stop_depth_m = 6.0;
  config.min_stop_time_min = 0.5;
  config.ascent_rates = {9.0, 3.0, 1.0};
  config.first_stop_policy = input::FirstStopPolicy::Continuous;
  const AscentSettings s = ascent_settings(config);
  // The braces fill members in declaration order, so reordering them in AscentSettings changes
  // what these numbers mean. The three rates differ, so a swapped pair fails the comparison.
  EXPECT_EQ(s, (AscentSettings{0.3, 0.85, 1.3, 1.5, 2.0, 6.0, 0.5, 9.0, 3.0, 1.0,
                               input::FirstStopPolicy::Continuous}));
}

TEST(AscentSettings, ReplacesValuesThatCannotBeUsed) {
  input::PlanConfig config;
  config.gf_low = 0.0;
  config.gf_high = kNaN;
  config.max_ppo2_bottom = kInf;
  config.max_ppo2_deco = -1.0;
  config.stop_increment_m = 0.0;
  config.last_stop_depth_m = kNaN;
  config.min_stop_time_min = -2.0;  // used unchanged
  config.ascent_rates = {kNaN, 0.0, -1.0};
  const AscentSettings s = ascent_settings(config);
  // min() is the smallest positive normal double, not the most negative one, so a zero factor ends
  // just above zero.
  EXPECT_EQ(s.gf_low, std::numeric_limits<double>::min());
  EXPECT_EQ(s.gf_high, 1.0);
  EXPECT_EQ(s.max_ppo2_bottom_bar, 3.0);
  // A finite negative cap goes to the lower end of the range, whereas the infinite one above
  // becomes 3.0.
  EXPECT_EQ(s.max_ppo2_deco_bar, std::numeric_limits<double>::min());
  EXPECT_EQ(s.stop_increment_m, 3.0);
  EXPECT_EQ(s.last_stop_m, 0.1);
  EXPECT_EQ(s.min_stop_min, -2.0);
  EXPECT_EQ(s.rate_to_first_stop_m_per_min, 10.0);
  EXPECT_EQ(s.rate_between_stops_m_per_min, 10.0);
  EXPECT_EQ(s.rate_to_surface_m_per_min, 10.0);

  // Reuses the configuration for the upper limits and a zero last stop; infinity passes a plain >
  // 0 test, so it exercises the finite check.
  config.gf_low = 3.0;
  config.max_ppo2_bottom = 4.0;
  config.last_stop_depth_m = 0.0;
  config.stop_increment_m = kInf;
  const AscentSettings t = ascent_settings(config);
  EXPECT_EQ(t.gf_low, 2.0);
  EXPECT_EQ(t.max_ppo2_bottom_bar, 3.0);
  EXPECT_EQ(t.last_stop_m, 0.1);
  EXPECT_EQ(t.stop_increment_m, 3.0);
}

}  // namespace
}  // namespace benthorix::engine::planner
