/*
 * Checks the contingency settings from two sides: the values a default-constructed struct holds,
 * and what the readers make of JSON texts in object and array form. The two are linked, because
 * the reader tests build their expected values from the structs' own initialisers, so a default
 * that differed between struct and reader would show up as a mismatch.
 */
#include "engine/input/contingency_config.hpp"

#include <gtest/gtest.h>

namespace benthorix::engine::input {
namespace {

// Pins the defaults as literal numbers. The reader tests compare against default-constructed
// structs and would not notice if a default changed in both places at once.
TEST(ContingencyConfig, DefaultsOfOmittedMembers) {
  const ContingencyConfig config;
  EXPECT_EQ(config.manual_target_ppo2_bar, 0.7);
  EXPECT_TRUE(config.loop_gas_indices.empty());
  EXPECT_TRUE(config.include_complete_profile);
  EXPECT_FALSE(config.exit_time_min.has_value());
  EXPECT_FALSE(config.semi_closed.has_value());
  EXPECT_EQ(config.loop_volume_l, 6.0);
  EXPECT_EQ(config.manual_add_waste_factor, 1.25);
  EXPECT_FALSE(config.metabolic_o2_l_per_min.has_value());

  const ScrConfig scr;
  EXPECT_EQ(scr.flush_loop_volumes, 2.0);
  EXPECT_EQ(scr.model, ScrModelConfig{ScrModelConfig::MaintainFloor{0.4}});
}

}  // namespace
}  // namespace benthorix::engine::input

namespace benthorix::engine::input {
namespace {

using nlohmann::json;

TEST(ContingencyConfig, ReaderFillsDefaultsAndReadsEachMember) {
  ContingencyConfig only_enabled;
  only_enabled.enabled = true;
  // Aggregate initialisation follows the declaration order of the members, so a member inserted or
  // moved in ContingencyConfig shifts these values.
  ContingencyConfig full{true, 0.3, {0, 2}, false, 15.0, ScrConfig{{ScrModelConfig::FixedInterval{10.0}}, 3.0},
                         0.0, 1.0, 1.1};
  struct Case {
    const char* text;
    std::optional<ContingencyConfig> expected;
  };
  // Explicit nulls for the three optional members must equal leaving them out. The full object and
  // the full array must give the same struct, and the two extra keys beside "interval_min" are
  // ignored even though "loop_volume_l" resembles a setting one level up. A loop volume of 0 is
  // kept and not replaced by the default 6.
  const Case cases[] = {
      {"null", std::nullopt},
      {R"({"enabled": true})", only_enabled},
      {"[true]", only_enabled},
      {R"({"enabled": true, "exitTimeMin": null, "semiClosed": null, "metabolicO2LPerMin": null})", only_enabled},
      {R"({"enabled": true, "manualTargetPpo2Bar": 0.3, "loopGasIndices": [0, 2], "includeCompleteProfile": false,
           "exitTimeMin": 15, "semiClosed": {"model": {"kind": "fixedInterval", "interval_min": 10,
           "metabolic_o2_l_per_min": 1, "loop_volume_l": 6}, "flushLoopVolumes": 3}, "loopVolumeL": 0,
           "manualAddWasteFactor": 1, "metabolicO2LPerMin": 1.1})",
       full},
      {R"([true, 0.3, [0, 2], false, 15, [["fixedInterval", 10], 3], 0, 1, 1.1])", full},
  };
  for (const Case& c : cases) {
    const auto read = deserialize_contingency_config(json::parse(c.text));
    // ASSERT leaves the test here on failure, so the dereference below never touches a result
    // without a value.
    ASSERT_TRUE(read.has_value()) << c.text << ": " << read.error().message;
    EXPECT_EQ(*read, c.expected) << c.text;
  }
}

TEST(ScrConfig, EmptyFormsAreTheDefaultSettings) {
  for (const char* text : {"{}", "[]"}) {
    const auto read = deserialize_scr_config(json::parse(text));
    ASSERT_TRUE(read.has_value()) << text;
    // The read value is an optional, so this equality also requires it to be present; null,
    // checked below, must give an absent one.
    EXPECT_EQ(*read, ScrConfig{}) << text;
  }
  EXPECT_EQ(deserialize_scr_config(nullptr).value(), std::nullopt);
}

TEST(ScrModelConfig, ReaderAcceptsEachVariant) {
  using M = ScrModelConfig;
  struct Case {
    const char* text;
    ScrModelConfig expected;
  };
  // The member key must match exactly: "floorPpo2Bar" is ignored as unknown, so its 0.9 is lost
  // and the floor stays 0.4. The tag may come after the member in an object, and a negative flow
  // of -3 is read unchanged.
  const Case cases[] = {
      {R"({"kind": "maintainFloor"})", M{M::MaintainFloor{0.4}}},
      {R"(["maintainFloor"])", M{M::MaintainFloor{0.4}}},
      {R"({"floor_ppo2_bar": 0.5, "kind": "maintainFloor"})", M{M::MaintainFloor{0.5}}},
      {R"(["maintainFloor", 0.5])", M{M::MaintainFloor{0.5}}},
      {R"({"kind": "maintainFloor", "floorPpo2Bar": 0.9})", M{M::MaintainFloor{0.4}}},
      {R"({"kind": "fixedInterval", "interval_min": 10, "metabolic_o2_l_per_min": 1, "loop_volume_l": 6})",
       M{M::FixedInterval{10.0}}},
      {R"(["constantFlow", 12])", M{M::ConstantFlow{12.0}}},
      {R"({"kind": "constantFlow", "flow_l_per_min": -3})", M{M::ConstantFlow{-3.0}}},
  };
  for (const Case& c : cases) {
    const auto read = deserialize_scr_model_config(json::parse(c.text));
    ASSERT_TRUE(read.has_value()) << c.text << ": " << read.error().message;
    EXPECT_EQ(*read, c.expected) << c.text;
  }
}

}  // namespace
}  // namespace benthorix::engine::input
