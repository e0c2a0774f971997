/*
 * Checks the built-in rule set, the key lookup and the JSON reader for counter-diffusion settings.
 * The reader cases share one expected struct, so object and array input are held to the same
 * result, with and without the last field.
 */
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
  // The struct's own initializer and kDefaultIcdMinDepthM are separate values; this line and the
  // one before it hold both at 80.
  EXPECT_EQ(IcdCheckConfig{}.min_depth_m, 80.0);
}

TEST(IcdCheckConfig, FieldMatcherComparesKeysExactly) {
  struct Case {
    std::string_view key;
    std::optional<std::size_t> field;
  };
  // The misses differ from a real key by letter case or one trailing space, so a lookup that folds
  // case or trims would fail.
  constexpr Case cases[] = {
      {"checkN2FractionIncrease", 0}, {"maxPpn2Increase", 5}, {"eadToleranceM", 10}, {"minDepthM", 11},
      {"mindepthm", std::nullopt},     {"minDepthM ", std::nullopt}, {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(icd_check_config_field(c.key), c.field) << c.key;
}

}  // namespace
}  // namespace benthorix::engine::input

namespace benthorix::engine::input {
namespace {

using nlohmann::json;

TEST(IcdCheckConfig, ReaderAcceptsBothFormsAndDefaultsOnlyMinDepth) {
  // The miscased key holds 5, which is no boolean: it must be skipped as unknown, not matched to
  // the first field. The explicit minDepthM of 0 must survive instead of turning into 80, and a
  // limit of -1 is kept too.
  const json full = json::parse(R"({
    "checkN2FractionIncrease": false, "maxN2FractionIncrease": 25, "checkHeFractionDecrease": true,
    "maxHeFractionDecrease": 0, "checkPpn2Increase": false, "maxPpn2Increase": 0.4, "checkPpheDecrease": true,
    "maxPpheDecrease": -1, "checkCeilingSwitch": false, "checkEadConsistency": true, "eadToleranceM": 3,
    "minDepthM": 0, "CheckN2FractionIncrease": 5, "extra": [1]})");
  const IcdCheckConfig expected{false, 25.0, true, 0.0, false, 0.4, true, -1.0, false, true, 3.0, 0.0};
  json without_min = full;
  without_min.erase("minDepthM");
  IcdCheckConfig expected_80 = expected;
  expected_80.min_depth_m = 80.0;

  struct Case {
    const char* what;
    json value;
    std::optional<IcdCheckConfig> expected;
  };
  // Dropping the twelfth array element has the same effect as erasing minDepthM from the object:
  // both give 80.
  const Case cases[] = {
      {"all twelve keys", full, expected},
      {"without minDepthM", without_min, expected_80},
      {"array of twelve", json::array({false, 25, true, 0, false, 0.4, true, -1, false, true, 3, 0}), expected},
      {"array of eleven", json::array({false, 25, true, 0, false, 0.4, true, -1, false, true, 3}), expected_80},
      {"null", nullptr, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto read = deserialize_plan_icd_config(c.value);
    ASSERT_TRUE(read.has_value()) << c.what << ": " << read.error().message;
    EXPECT_EQ(*read, c.expected) << c.what;
  }
  // The same null that the plan reader accepts as absent is an error when the inner reader is
  // called directly.
  EXPECT_EQ(read_icd_check_config(nullptr).error().message, "invalid type: null, expected struct IcdCheckConfig");
}

}  // namespace
}  // namespace benthorix::engine::input
