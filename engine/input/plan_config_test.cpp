#include "engine/input/plan_config.hpp"

#include <gtest/gtest.h>

#include "engine/input/plan_input.hpp"

namespace benthorix::engine::input {
namespace {

TEST(PlanConfig, DefaultsOfOmittedMembers) {
  const PlanConfig config;
  ASSERT_EQ(config.descent_segments.size(), 1u);
  EXPECT_FALSE(config.descent_segments[0].to_depth_m.has_value());
  EXPECT_EQ(config.descent_segments[0].rate_m_per_min, 20.0);
  EXPECT_EQ(config.ascent_rates, (AscentRates{9.0, 3.0, 1.0}));
  EXPECT_EQ(config.max_ppo2_bottom, 1.4);
  EXPECT_EQ(config.max_ppo2_deco, 1.6);
  EXPECT_EQ(config.stop_increment_m, 3.0);
  EXPECT_EQ(config.last_stop_depth_m, 3.0);
  EXPECT_EQ(config.min_stop_time_min, 1.0);
  EXPECT_EQ(config.working_sac_l_per_min, 20.0);
  EXPECT_EQ(config.deco_sac_l_per_min, 15.0);
  EXPECT_EQ(config.thalmann_variant, ThalmannVariant::VVal79);
  EXPECT_EQ(config.first_stop_policy, FirstStopPolicy::Committed);
  EXPECT_TRUE(std::holds_alternative<LoopMode::Setpoint>(config.loop_mode.value));
  EXPECT_FALSE(config.gf_solver_manual);
  EXPECT_FALSE(config.include_tissues);
  EXPECT_FALSE(config.icd_config || config.ccr_deco_setpoint_bar || config.ccr_loop_volume_l ||
               config.ccr_mask_clear_count || config.ccr_wing_from_diluent || config.ccr_o2_working_workload ||
               config.ccr_loop_mode || config.hybrid_config || config.air_breaks || config.gas_reserve ||
               config.overrun_config || config.contingency_config || config.safety_stop ||
               config.water_temperature_c);
}

TEST(PlanConfig, CopyIsDeep) {
  PlanConfig source;
  source.ccr_setpoints.push_back({1.3, SetpointSwitch::at_depth(6.0)});
  source.overrun_config = OverrunConfig{true, {{5.0, 3.0}}};
  source.hybrid_config = HybridPlanConfig{};
  source.hybrid_config->frontier_config = FrontierConfig{};

  PlanConfig copy = source;
  ASSERT_EQ(copy, source);
  copy.ccr_setpoints[0].ppo2_bar = 1.0;
  copy.descent_segments[0].rate_m_per_min = 10.0;
  copy.overrun_config->rows.push_back({1.0, 1.0});
  copy.hybrid_config->frontier_config->lambda_values.clear();

  EXPECT_EQ(source.ccr_setpoints[0].ppo2_bar, 1.3);
  EXPECT_EQ(source.descent_segments[0].rate_m_per_min, 20.0);
  EXPECT_EQ(source.overrun_config->rows.size(), 1u);
  EXPECT_EQ(source.hybrid_config->frontier_config->lambda_values.size(), 7u);
}

TEST(PlanInput, DefaultsOfOmittedMembers) {
  const DiveLevel level;
  EXPECT_EQ(level.time_mode, LevelTimeMode::Minutes);
  EXPECT_EQ(level.ndl_margin_min, 3.0);
  const PlanInput input;
  EXPECT_TRUE(input.preceding_dives.empty());
  EXPECT_FALSE(input.start_offset_min || input.surface_interval_override_min);
  EXPECT_FALSE(PrecedingDive{}.config.has_value());
}

}  // namespace
}  // namespace benthorix::engine::input
