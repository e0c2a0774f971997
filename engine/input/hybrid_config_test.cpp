/*
 * Pins the default settings and checks that JSON text reads into the expected hybrid config. The
 * first test looks at freshly built structs; the second runs a table of texts through
 * deserialize_hybrid_config and compares whole structs with ==.
 */
#include "engine/input/hybrid_config.hpp"

#include <gtest/gtest.h>

namespace benthorix::engine::input {
namespace {

TEST(HybridPlanConfig, DefaultsOfOmittedMembers) {
  const HybridPlanConfig hybrid;
  EXPECT_EQ(hybrid.buhlmann_weight, 0.5);
  EXPECT_EQ(hybrid.thalmann_weight, 0.5);
  EXPECT_EQ(hybrid.ceiling_policy, CeilingPolicy::MaxCeiling);
  EXPECT_EQ(hybrid.buhlmann_conservatism_multiplier, 1.0);
  EXPECT_EQ(hybrid.thalmann_conservatism_multiplier, 1.0);
  EXPECT_FALSE(hybrid.frontier_config.has_value());
  EXPECT_TRUE(hybrid.expose_model_disagreement);

  const FrontierConfig frontier;
  EXPECT_EQ(frontier.dwell_step_s, 30u);
  EXPECT_EQ(frontier.max_dwell_per_stop_s, 3600u);
  EXPECT_EQ(frontier.max_labels_per_depth, 150u);
  EXPECT_EQ(frontier.dominance_epsilon, 0.0001);
  EXPECT_EQ(frontier.max_runtime_ms, 3000u);
  // Spelled out rather than taken from kDefaultLambdaValues, so that a change to that constant
  // fails here.
  EXPECT_EQ(frontier.lambda_values, (std::vector<double>{0.0, 0.3, 1.0, 2.5, 6.0, 15.0, 40.0}));
  EXPECT_EQ(frontier.buhlmann_weight, 0.5);
  EXPECT_EQ(frontier.thalmann_weight, 0.5);
}

}  // namespace
}  // namespace benthorix::engine::input

namespace benthorix::engine::input {
namespace {

using nlohmann::json;

TEST(HybridPlanConfig, ReaderFillsDefaultsAndReadsEachMember) {
  HybridPlanConfig weight_only;
  weight_only.buhlmann_weight = 0.7;
  HybridPlanConfig weighted;
  weighted.ceiling_policy = CeilingPolicy::WeightedRisk;
  HybridPlanConfig with_frontier;
  // Edge values that must pass through unchanged: zeros, the largest 32-bit and 64-bit unsigned
  // numbers, a negative epsilon, an empty list and a weight above 1. The reader applies no range
  // check to them.
  with_frontier.frontier_config = FrontierConfig{0, 4294967295u, 18446744073709551615ull, -1.0, 0, {}, 2.0, 0.0};
  HybridPlanConfig empty_frontier;
  empty_frontier.frontier_config = FrontierConfig{};

  struct Case {
    const char* text;
    std::optional<HybridPlanConfig> expected;
  };
  // Object and array forms must agree: "[0.7]" fills only the first member, just as the
  // buhlmannWeight key does. An empty frontierConfig object gives a present default config,
  // whereas null leaves it absent.
  const Case cases[] = {
      {"null", std::nullopt},
      {"{}", HybridPlanConfig{}},
      {"[]", HybridPlanConfig{}},
      {"[0.7]", weight_only},
      {R"({"buhlmannWeight": 0.7, "frontierConfig": null})", weight_only},
      {R"({"ceilingPolicy": "WeightedRisk"})", weighted},
      {R"({"ceilingPolicy": {"WeightedRisk": null}})", weighted},
      {R"({"frontierConfig": {}})", empty_frontier},
      {R"({"frontierConfig": {"dwellStepS": 0, "maxDwellPerStopS": 4294967295,
           "maxLabelsPerDepth": 18446744073709551615, "dominanceEpsilon": -1, "maxRuntimeMs": 0,
           "lambdaValues": [], "buhlmannWeight": 2, "thalmannWeight": 0}})",
       with_frontier},
      {R"({"frontierConfig": [0, 4294967295, 18446744073709551615, -1, 0, [], 2, 0]})", with_frontier},
  };
  for (const Case& c : cases) {
    const auto read = deserialize_hybrid_config(json::parse(c.text));
    // Stops the test before *read is dereferenced on a failed result; the error is streamed only
    // on failure.
    ASSERT_TRUE(read.has_value()) << c.text << ": " << read.error().message;
    EXPECT_EQ(*read, c.expected) << c.text;
  }
  EXPECT_EQ(deserialize_lambda_values(json::parse("[3, 1, 1, 0.5]")).value(), (std::vector<double>{3, 1, 1, 0.5}));
}

}  // namespace
}  // namespace benthorix::engine::input
