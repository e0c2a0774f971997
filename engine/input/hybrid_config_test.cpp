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
  EXPECT_EQ(frontier.lambda_values, (std::vector<double>{0.0, 0.3, 1.0, 2.5, 6.0, 15.0, 40.0}));
  EXPECT_EQ(frontier.buhlmann_weight, 0.5);
  EXPECT_EQ(frontier.thalmann_weight, 0.5);
}

}  // namespace
}  // namespace benthorix::engine::input
