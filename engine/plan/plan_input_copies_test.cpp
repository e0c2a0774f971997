/*
 * Builds one plan input with nested lists and optionals filled, and checks that copies of it equal
 * the source and share nothing with it. The builders return the same value on each call, so a
 * fresh rich_input() or rich_config() is the reference that shows whether the source was touched.
 * Of the two preceding dives the first has no configuration and the second has its own, which
 * covers both branches of copy_preceding_dives_with_config.
 */
#include "engine/plan/plan_input_copies.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace benthorix::engine::plan {
namespace {

using input::PlanConfig;
using input::PlanInput;

// The input records are built member by member: their optionals carry no default initialisers.
input::DescentSegment segment(std::optional<double> to_depth_m, double rate_m_per_min) {
  input::DescentSegment leg;
  leg.to_depth_m = to_depth_m;
  leg.rate_m_per_min = rate_m_per_min;
  return leg;
}

input::DiveLevel level(double depth_m, double bottom_time_min) {
  input::DiveLevel out;
  out.depth_m = depth_m;
  out.bottom_time_min = bottom_time_min;
  return out;
}

input::PlannedGas gas(std::string id, double o2_percent, double he_percent, input::GasUseType use) {
  input::PlannedGas out;
  out.id = std::move(id);
  out.o2_percent = o2_percent;
  out.he_percent = he_percent;
  out.use_type = use;
  return out;
}

PlanConfig rich_config() {
  PlanConfig config;
  config.algorithm = input::DecoAlgorithm::HybridFrontier;
  config.gf_low = 0.3;
  config.gf_high = 0.8;
  config.ccr_mode = true;
  config.ccr_setpoints = {{0.7, input::SetpointSwitch::at_depth(0.0)}, {1.3, input::SetpointSwitch::at_time(5.0)}};
  // One leg has a target depth and one has none, so the copy meets both states of the optional.
  config.descent_segments = {segment(10.0, 10.0), segment(std::nullopt, 18.0)};
  input::AirBreakConfig breaks;
  breaks.enabled = true;
  breaks.deco_interval_min = 20.0;
  breaks.break_duration_min = 5.0;
  breaks.break_gas_index = 1;
  config.air_breaks = breaks;
  input::OverrunConfig overrun;
  overrun.enabled = true;
  overrun.rows = {{5.0, 0.0}, {0.0, 3.0}};
  config.overrun_config = overrun;
  input::HybridPlanConfig hybrid;
  hybrid.buhlmann_weight = 0.7;
  hybrid.frontier_config = input::FrontierConfig{};
  config.hybrid_config = hybrid;
  return config;
}

PlanInput rich_input() {
  PlanInput plan;
  plan.levels = {level(45.0, 25.0)};
  plan.gases = {gas("bottom", 21.0, 35.0, input::GasUseType::BottomGas),
                gas("deco", 50.0, 0.0, input::GasUseType::DecoGas)};
  // Set before the preceding dives are built, because the first dive takes a copy of this gas
  // together with its limits.
  plan.gases[0].limits_oc = input::GasCircuitLimits{};
  plan.config = rich_config();
  input::PrecedingDive first;
  first.levels = {level(30.0, 20.0)};
  first.gases = {plan.gases[0]};
  input::PrecedingDive second;
  second.start_offset_min = 120.0;
  second.levels = {level(20.0, 30.0)};
  second.config = rich_config();
  // Differs from the plan's 0.8, so that a dive given the plan's configuration in place of its own
  // would show up.
  second.config->gf_high = 0.7;
  plan.preceding_dives = {first, second};
  plan.start_offset_min = 300.0;
  plan.surface_interval_override_min = 90.0;
  return plan;
}

TEST(PlanInputCopies, CopiesEqualTheirSourceAndStayIndependent) {
  const PlanInput source = rich_input();
  PlanInput copy = clone_plan_input(source);
  // Must hold before the edits; otherwise the inequality at the end would say nothing about them.
  ASSERT_EQ(copy, source);

  // The changes go through different kinds of nesting: a list element, a list's length, an
  // optional, a list inside an optional, and an optional inside another. Storage shared at one of
  // these places would let the change show in the source.
  copy.config.descent_segments[0].rate_m_per_min = 99.0;
  copy.config.ccr_setpoints.push_back({});
  copy.config.air_breaks->break_gas_index = 0;
  copy.config.overrun_config->rows[1].extra_depth_m = 9.0;
  copy.config.hybrid_config->frontier_config->lambda_values.clear();
  copy.gases[0].id = "changed";
  copy.preceding_dives[1].config->gf_high = 0.5;
  copy.preceding_dives[0].levels[0].depth_m = 1.0;
  EXPECT_EQ(source, rich_input());
  EXPECT_NE(copy, source);

  PlanConfig config = clone_plan_config(source.config);
  EXPECT_EQ(config, source.config);
  config.ccr_setpoints[0].ppo2_bar = 1.6;
  EXPECT_EQ(source.config, rich_config());

  auto gases = clone_planned_gases(source.gases);
  EXPECT_EQ(gases, source.gases);
  auto dives = clone_preceding_dives(source.preceding_dives);
  EXPECT_EQ(dives, source.preceding_dives);
  // The plain clone leaves the gap open; filling it is left to copy_preceding_dives_with_config.
  EXPECT_FALSE(dives[0].config.has_value());
}

TEST(PlanInputCopies, PrecedingDivesGetTheirOwnConfiguration) {
  const PlanInput source = rich_input();
  auto dives = copy_preceding_dives_with_config(source);
  ASSERT_EQ(dives.size(), 2u);
  ASSERT_TRUE(dives[0].config.has_value());
  EXPECT_EQ(*dives[0].config, source.config);
  ASSERT_TRUE(dives[1].config.has_value());
  EXPECT_EQ(*dives[1].config, *source.preceding_dives[1].config);
  EXPECT_EQ(dives[1].config->gf_high, 0.7);
  EXPECT_EQ(dives[0].levels, source.preceding_dives[0].levels);
  EXPECT_EQ(dives[0].gases, source.preceding_dives[0].gases);
  EXPECT_EQ(dives[1].start_offset_min, 120.0);

  // The plan's configuration changed afterwards does not reach the copies.
  PlanInput changed = source;
  dives = copy_preceding_dives_with_config(changed);
  changed.config.gf_high = 0.95;
  EXPECT_EQ(dives[0].config->gf_high, 0.8);
  // Filling the copies must not write back into the source's dive.
  EXPECT_FALSE(source.preceding_dives[0].config.has_value());
}

}  // namespace
}  // namespace benthorix::engine::plan
