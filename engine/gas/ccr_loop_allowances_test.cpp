/*
 * Checks how plan settings resolve to loop allowances: absent ones, ones at the edge of their
 * range, and NaN or infinite ones. The expected values are compared exactly, because a setting or
 * default is copied through without arithmetic. Each test builds its own config, so their order
 * does not matter.
 */
#include "engine/gas/ccr_loop_allowances.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace benthorix::engine::gas {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(CcrLoopAllowances, DefaultsOfAnEmptyConfiguration) {
  const input::PlanConfig config;
  const core::CcrRequirementInput input =
      ccr_loop_allowances(40.0, 20.0, {core::DiluentGasRow{.gas_name = "air"}}, config, 1.01325,
                          core::OxygenCylinder{3.0, 200.0});
  // The whole struct is compared at once, so a changed default in any listed field fails here. The
  // outer parentheses keep the macro from splitting the initializer at its commas.
  EXPECT_EQ(input.loop, (plan::LoopVolumes{.loop_volume_l = 5.0,
                                           .mask_clear_count = 2,
                                           .mask_clear_volume_l = 1.0,
                                           .diluent_flush_count = 1,
                                           .flush_loop_volumes = 2.0,
                                           .wing_lift_l = 4.0,
                                           .wing_from_diluent = true,
                                           .suit_lift_l = 3.0,
                                           .suit_from_diluent = false,
                                           .diluent_buffer_l = 0.0}));
  // No default rate is made up: the field stays empty for an unset setting.
  EXPECT_FALSE(input.metabolic_o2_l_per_min);
  EXPECT_EQ(input.working_workload, input::Workload::Effort);
  EXPECT_EQ(input.deco_workload, input::Workload::Rest);
  EXPECT_EQ(input.highest_setpoint_bar, 0.7);
  EXPECT_EQ(input.reserve_multiple, 2.0);
  EXPECT_EQ(input.loop_kind, input::CcrLoopKind::Closed);
  EXPECT_EQ(input.working_min, 40.0);
  EXPECT_EQ(input.deco_min, 20.0);
  EXPECT_EQ(input.surface_bar, 1.01325);
  EXPECT_EQ(input.oxygen_cylinder, (core::OxygenCylinder{3.0, 200.0}));
  ASSERT_EQ(input.diluents.size(), 1u);
}

TEST(CcrLoopAllowances, LoopVolumeTakesItsDefaultForNoVolume) {
  struct Case {
    std::optional<double> setting;
    double loop_volume_l;
  };
  // Absent, zero, negative, NaN and infinite volumes fall to 5.0; 7.5 is finite and above 0, so it
  // passes.
  const Case cases[] = {{std::nullopt, 5.0}, {0.0, 5.0}, {-2.0, 5.0}, {kNaN, 5.0}, {kInf, 5.0}, {7.5, 7.5}};
  for (const Case& c : cases) {
    input::PlanConfig config;
    config.ccr_loop_volume_l = c.setting;
    EXPECT_EQ(loop_volumes(config).loop_volume_l, c.loop_volume_l);
  }
}

// Zero is a valid amount here, unlike for the loop volume, so mask clear and suit stay at 0 while
// -1.0 becomes 2.0 and NaN becomes 4.0.
TEST(CcrLoopAllowances, OtherVolumesKeepZeroButNotNonsense) {
  input::PlanConfig config;
  config.ccr_mask_clear_volume_l = 0.0;
  config.ccr_flush_loop_volumes = -1.0;
  config.ccr_wing_lift_l = kNaN;
  config.ccr_suit_lift_l = 0.0;
  config.ccr_diluent_buffer_l = 12.0;
  config.ccr_mask_clear_count = 0;
  config.ccr_wing_from_diluent = false;
  const plan::LoopVolumes loop = loop_volumes(config);
  EXPECT_EQ(loop.mask_clear_volume_l, 0.0);
  EXPECT_EQ(loop.flush_loop_volumes, 2.0);
  EXPECT_EQ(loop.wing_lift_l, 4.0);
  EXPECT_EQ(loop.suit_lift_l, 0.0);
  EXPECT_EQ(loop.diluent_buffer_l, 12.0);
  EXPECT_EQ(loop.mask_clear_count, 0u);
  EXPECT_FALSE(loop.wing_from_diluent);
}

TEST(CcrLoopAllowances, HighestSetpointAndOtherSettings) {
  input::PlanConfig config;
  // The NaN in the middle must be skipped without ending the search: 0.7, then 1.2, then the deco
  // setpoint's 1.3 wins.
  config.ccr_setpoints = {{0.7, input::SetpointSwitch::at_depth(0.0)},
                          {kNaN, input::SetpointSwitch::at_depth(10.0)},
                          {1.2, input::SetpointSwitch::at_depth(20.0)}};
  config.ccr_deco_setpoint_bar = 1.3;
  config.ccr_metabolic_o2_l_per_min = 1.2;
  // 1.0 is the lowest multiple that is kept.
  config.ccr_gas_reserve_multiple = 1.0;
  config.ccr_loop_mode = input::CcrLoopKind::SemiClosed;
  config.water_type = core::WaterType::Fresh;
  const core::CcrRequirementInput input = ccr_loop_allowances(0.0, 0.0, {}, config, 0.9, std::nullopt);
  EXPECT_EQ(input.highest_setpoint_bar, 1.3);
  EXPECT_EQ(input.metabolic_o2_l_per_min, 1.2);
  EXPECT_EQ(input.reserve_multiple, 1.0);
  EXPECT_EQ(input.loop_kind, input::CcrLoopKind::SemiClosed);
  EXPECT_EQ(input.water_type, core::WaterType::Fresh);

  config.ccr_deco_setpoint_bar = kInf;  // not finite: ignored
  // Below 1, so the default 2.0 comes back, not 1.0.
  config.ccr_gas_reserve_multiple = 0.8;
  // A rate of 0 counts as none given.
  config.ccr_metabolic_o2_l_per_min = 0.0;
  const core::CcrRequirementInput other = ccr_loop_allowances(0.0, 0.0, {}, config, 0.9, std::nullopt);
  // With the deco setpoint out, the schedule's 1.2 is the largest left.
  EXPECT_EQ(other.highest_setpoint_bar, 1.2);
  EXPECT_EQ(other.reserve_multiple, 2.0);
  EXPECT_FALSE(other.metabolic_o2_l_per_min);
}

}  // namespace
}  // namespace benthorix::engine::gas
