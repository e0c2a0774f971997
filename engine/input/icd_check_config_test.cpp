#include "engine/input/icd_check_config.hpp"

#include <gtest/gtest.h>

namespace benthorix::engine::input {
namespace {

TEST(IcdCheckConfig, DefaultRuleSetHasAllSixChecksOn) {
  constexpr IcdCheckConfig rules = default_icd_check_config();
  EXPECT_TRUE(rules.check_n2_fraction_increase);
  EXPECT_EQ(rules.max_n2_fraction_increase, 20.0);
  EXPECT_TRUE(rules.check_he_fraction_decrease);
  EXPECT_EQ(rules.max_he_fraction_decrease, 15.0);
  EXPECT_TRUE(rules.check_ppn2_increase);
  EXPECT_EQ(rules.max_ppn2_increase, 0.5);
  EXPECT_TRUE(rules.check_pphe_decrease);
  EXPECT_EQ(rules.max_pphe_decrease, 0.5);
  EXPECT_TRUE(rules.check_ceiling_switch);
  EXPECT_TRUE(rules.check_ead_consistency);
  EXPECT_EQ(rules.ead_tolerance_m, 2.0);
  EXPECT_EQ(rules.min_depth_m, 80.0);
  EXPECT_EQ(IcdCheckConfig{}.min_depth_m, 80.0);
}

TEST(IcdCheckConfig, FieldMatcherComparesKeysExactly) {
  struct Case {
    std::string_view key;
    std::optional<std::size_t> field;
  };
  constexpr Case cases[] = {
      {"checkN2FractionIncrease", 0}, {"maxPpn2Increase", 5}, {"eadToleranceM", 10}, {"minDepthM", 11},
      {"mindepthm", std::nullopt},     {"minDepthM ", std::nullopt}, {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(icd_check_config_field(c.key), c.field) << c.key;
}

}  // namespace
}  // namespace benthorix::engine::input
