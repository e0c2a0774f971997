#include "engine/input/contingency_config.hpp"

#include <gtest/gtest.h>

namespace benthorix::engine::input {
namespace {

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
