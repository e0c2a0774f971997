/*
 * Checks the gas figures of a degraded loop: rounding and clamping, the verdict against the
 * cylinder, the three ways the plug gas is costed, the failed oxygen cylinder and the upper bound.
 * The plan from cylinder_plan and the dive from loop_rows are shared by most tests. Expected
 * numbers rest on them and on the DegradedLoop defaults of a 6 L loop and 1 L/min of oxygen, so a
 * change to any of these moves the expectations too.
 */
#include "engine/gas/contingency_gas_figures.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/gas/scenario_test_support.hpp"

namespace benthorix::engine::gas {
namespace {

using input::GasUseType;
using plan::GasVerdict;
using testing::planned_gas;

constexpr double kInf = std::numeric_limits<double>::infinity();

// A plan whose gas 0 is an 11 L cylinder at 200 bar (2200 L carried) and gas 1 has no size.
input::PlanInput cylinder_plan() {
  input::PlanInput input;
  input.gases = {planned_gas(21, 0, GasUseType::CcrDiluent, 11.0, 200.0), planned_gas(100, 0, GasUseType::CcrOxygen)};
  // With this reserve 1100 of the 2200 L are usable, which is the edge the verdict cases are built
  // around.
  input.config.ccr_gas_reserve_multiple = 2.0;
  return input;
}

// Rows of a degraded loop: from the surface down to `depth_m`, `minutes` there, then up to 3 m
// for a stop; every row but the first is breathed on the loop.
std::vector<core::RuntimeRow> loop_rows(double depth_m, double minutes) {
  // The first row keeps its default values and the tests rely on it being time 0 at the surface.
  std::vector<core::RuntimeRow> rows(4);
  rows[1] = {.time_min = 2.0, .depth_m = depth_m, .step_type = core::StepType::Descent};
  rows[2] = {.time_min = 2.0 + minutes, .depth_m = depth_m, .step_type = core::StepType::Level};
  // Ascent and stop form one 5 minute segment, so the loop is breathed for 2 + 20 + 5 = 27 minutes
  // when the level lasts 20.
  rows[3] = {.time_min = 2.0 + minutes + 5.0, .depth_m = 3.0, .step_type = core::StepType::Stop};
  // A row's mode describes the stretch that ends at it, so the first row needs none.
  for (std::size_t i = 1; i < rows.size(); ++i) rows[i].loop_mode = core::LoopModeKind::Manual;
  return rows;
}

TEST(MakeGasFigure, BoundsAreRoundedOutwardAndTheNominalKeptWithin) {
  struct Case {
    double nominal, low, high;
    double expect_nominal, expect_low, expect_high;
  };
  // In order: equal bounds share the upward rounding, bounds round outward, a nominal above and
  // one below the range are pulled in, swapped bounds are sorted, and negative volumes count as 0.
  const Case cases[] = {{100.2, 100.2, 100.2, 101, 101, 101}, {100.0, 80.6, 120.2, 100, 80, 121},
                        {200.0, 80.6, 120.2, 121, 80, 121},   {10.0, 80.6, 120.2, 80, 80, 121},
                        {50.0, 120.2, 80.6, 80, 80, 121},     {-5.0, -3.0, 40.0, 0, 0, 40}};
  for (const Case& c : cases) {
    // Gas 1 has no cylinder size, so these cases are about volumes and no verdict interferes.
    const GasFigure figure =
        make_gas_figure(cylinder_plan(), 1, 1.0, 0.0, c.nominal, c.low, c.high, GasFigureConfidence::Estimated, "x");
    // Exact comparison is sound here because the results come out of ceil and floor as whole
    // numbers.
    EXPECT_EQ(figure.volume_liters, c.expect_nominal) << c.nominal << " " << c.low << " " << c.high;
    EXPECT_EQ(figure.volume_low_l, c.expect_low);
    EXPECT_EQ(figure.volume_high_l, c.expect_high);
    EXPECT_EQ(figure.gas, "100%");
    EXPECT_EQ(figure.gas_index, std::optional<std::size_t>(1));
  }
}

TEST(MakeGasFigure, VerdictAgainstTheCarriedGasAtTheReserve) {
  struct Case {
    std::size_t gas;
    double low, high;
    GasVerdict verdict;
    std::string caption;
  };
  // The 1100 and 2200 L rows sit exactly on the usable and the carried volume and must get the
  // milder verdict. The last row uses an index past the end of the gas list.
  const Case cases[] = {
      {0, 900, 1000, GasVerdict::Ok, "c"},
      {0, 1100, 1100, GasVerdict::Ok, "c"},
      {0, 1200, 1300, GasVerdict::IntoReserve, "c"},
      {0, 2200, 2200, GasVerdict::IntoReserve, "c"},
      {0, 2500, 2500, GasVerdict::Short, "c"},
      {0, 1000, 1200, GasVerdict::Unknown,
       "between 1000 and 1200 L needed against 2200 L carried at a 2.0x reserve - too close to call. c"},
      {0, 900, kInf, GasVerdict::Unknown, "c"},  // a need that cannot be computed is never Ok
      {0, NAN, 900, GasVerdict::Unknown, "c"},
      {1, 10, 20, GasVerdict::Unknown, "c"},  // no size or pressure: nothing to judge by
      {7, 10, 20, GasVerdict::Unknown, "c"},
  };
  for (const Case& c : cases) {
    // The low volume doubles as the nominal, so the NaN row has two inputs that cannot be
    // computed.
    const GasFigure figure =
        make_gas_figure(cylinder_plan(), c.gas, 0.21, 0.0, c.low, c.low, c.high, GasFigureConfidence::Derived, "c");
    EXPECT_EQ(figure.verdict, c.verdict) << c.low << "-" << c.high;
    EXPECT_EQ(figure.caption, c.caption) << c.low << "-" << c.high;
  }
  const GasFigure infinite = make_gas_figure(cylinder_plan(), 0, 0.21, 0.0, kInf, 900, kInf,
                                             GasFigureConfidence::Estimated, "c");
  // The volumes count the infinite inputs as 0; only the verdict tells them apart.
  EXPECT_EQ(infinite.volume_high_l, 900.0);
  // The infinite high volume became 0 and the two bounds were then sorted, which leaves 0 as the
  // low one and 900 as the high one.
  EXPECT_EQ(infinite.volume_low_l, 0.0);
  EXPECT_EQ(infinite.volume_liters, 0.0);
  EXPECT_EQ(infinite.verdict, GasVerdict::Unknown);

  input::PlanInput doubled = cylinder_plan();
  // Two cylinders carry 4400 L, of which 2200 L are usable, so 2000 L is Ok. With one cylinder it
  // would be IntoReserve, which shows that the multiplier is counted.
  doubled.gases[0].volume_multiplier = 2.0;
  doubled.config.ccr_gas_reserve_multiple = NAN;  // counts as 2
  EXPECT_EQ(make_gas_figure(doubled, 0, 0.21, 0.0, 2000, 2000, 2000, GasFigureConfidence::Derived, "c").verdict,
            GasVerdict::Ok);
}

TEST(PlugGasFigure, ManualLoopIsBoundedWhereTheMixCannotHoldTheTarget) {
  const DegradedLoop loop{.kind = ContingencyKind::ManualLoop, .target_ppo2_bar = 0.7};
  // Air cannot hold 0.7 bar at the 3 m stop: that stretch is open circuit.
  const GasFigure air = plug_gas_figure(cylinder_plan(), loop_rows(30.0, 20.0), 0, 0.21, 0.0, loop);
  // At 3 m the ambient pressure is 1.31 bar, so 0.7 bar would need 53% oxygen against the 21% of
  // air; one such segment is enough to make the whole figure Bounded.
  EXPECT_EQ(air.confidence, GasFigureConfidence::Bounded);
  EXPECT_TRUE(air.caption.starts_with("an upper bound: over part of this ascent the loop cannot hold 0.70 bar on this "
                                      "mix"))
      << air.caption;
  EXPECT_TRUE(air.caption.ends_with("Assumes a 1.0-1.5x manual-add waste factor elsewhere.")) << air.caption;

  // Oxygen holds the target everywhere by small additions.
  const GasFigure oxygen = plug_gas_figure(cylinder_plan(), loop_rows(30.0, 20.0), 1, 1.0, 0.0, loop);
  // The tightest segment is the descent, which is costed at the surface: 0.7 / 1.013 = 0.69 leaves
  // 0.31 spare, about 4 L/min at the 1.25 factor.
  EXPECT_EQ(oxygen.confidence, GasFigureConfidence::Estimated);
  EXPECT_EQ(oxygen.caption, "assumes a 1.0-1.5x manual-add waste factor; every other term is metabolic or geometric.");
  EXPECT_LE(oxygen.volume_low_l, oxygen.volume_liters);
  EXPECT_LT(oxygen.volume_liters, oxygen.volume_high_l);
  // The fill of the loop on the way down is the floor of every figure: 6 L × the pressure gained.
  EXPECT_GE(oxygen.volume_low_l, std::floor(6.0 * 30.0 * 0.1005181625));
}

TEST(PlugGasFigure, ConstantFlowIsItsOwnDefinition) {
  const DegradedLoop loop{.kind = ContingencyKind::SemiClosed,
                          .semi_closed = input::ScrConfig{.model = {input::ScrModelConfig::ConstantFlow{
                                                              .flow_l_per_min = 8.0}}}};
  const auto rows = loop_rows(30.0, 20.0);
  // The oxygen share goes into the gas label but not into the volume of a metered flow.
  const GasFigure figure = plug_gas_figure(cylinder_plan(), rows, 0, 0.32, 0.0, loop);
  EXPECT_EQ(figure.confidence, GasFigureConfidence::Derived);
  EXPECT_EQ(figure.volume_low_l, figure.volume_high_l);
  EXPECT_EQ(figure.volume_liters, figure.volume_high_l);
  const double fill_l = 6.0 * 30.0 * 0.1005181625;
  // 18.09 L of fill plus 27 min at 8 L/min is 234.09 L, rounded up to 235.
  EXPECT_EQ(figure.volume_high_l, std::ceil(fill_l + 27.0 * 8.0));
  EXPECT_EQ(figure.caption, "8.0 L/min for 27 min - a metered flow is its own definition, so this figure has no spread.");
}

TEST(PlugGasFigure, FlushedLoopSpreadsOverTheFlushVolumes) {
  const DegradedLoop loop{.kind = ContingencyKind::SemiClosed, .semi_closed = input::ScrConfig{}};
  const GasFigure figure = plug_gas_figure(cylinder_plan(), loop_rows(30.0, 20.0), 0, 0.21, 0.0, loop);
  EXPECT_EQ(figure.confidence, GasFigureConfidence::Estimated);
  // The strict inequalities show that at least one flush was charged: with none, the three volumes
  // would be equal.
  EXPECT_LT(figure.volume_low_l, figure.volume_liters);
  EXPECT_LT(figure.volume_liters, figure.volume_high_l);
  // The 27 L are the 27 minutes on the loop at the default 1 L/min.
  EXPECT_EQ(figure.caption,
            "assumes 2-3 loop volumes per flush and a 5-7 L loop; 27 L of that is the oxygen the diver metabolises, "
            "which now comes out of the diluent.");

  // A flush interval too small to count gives an infinite need: no verdict, never "Ok".
  const DegradedLoop tiny{.kind = ContingencyKind::SemiClosed,
                          .semi_closed = input::ScrConfig{.model = {input::ScrModelConfig::FixedInterval{
                                                              .interval_min = 1e-308}}}};
  // The 22 minutes at 30 m divided by 1e-308 exceed the largest double, so the flush count is
  // infinite.
  EXPECT_EQ(plug_gas_figure(cylinder_plan(), loop_rows(30.0, 20.0), 0, 0.21, 0.0, tiny).verdict, GasVerdict::Unknown);
}

TEST(PlugGasFigure, AHugeSacOnAManualLoopIsNoVerdict) {
  input::PlanInput input = cylinder_plan();
  // Both rates are set because the descent uses the working one and the stop the deco one. Air
  // cannot hold the target on either, so both are costed as open circuit, and 1.01e308 L/min over
  // the 2 minute descent already overflows.
  input.config.ccr_bailout_deco_sac_l_per_min = 1e308;
  input.config.ccr_bailout_working_sac_l_per_min = 1e308;
  const DegradedLoop loop{.kind = ContingencyKind::ManualLoop, .target_ppo2_bar = 0.7};
  EXPECT_EQ(plug_gas_figure(input, loop_rows(30.0, 20.0), 0, 0.21, 0.0, loop).verdict, GasVerdict::Unknown);
}

TEST(OxygenCylinderFigure, WhatTheCylinderGaveUntilItFailed) {
  const GasFigure figure = oxygen_cylinder_figure(1, 1.0, 0.0, 40.0, 1.0);
  EXPECT_EQ(figure.volume_liters, 40.0);
  EXPECT_EQ(figure.volume_low_l, 40.0);
  EXPECT_EQ(figure.volume_high_l, 40.0);
  EXPECT_EQ(figure.verdict, GasVerdict::Unknown);
  EXPECT_EQ(figure.confidence, GasFigureConfidence::Derived);
  EXPECT_EQ(figure.gas, "100%");
  EXPECT_EQ(figure.caption,
            "40 L to 40 min, when the supply failed. This scenario draws nothing from the oxygen cylinder after that "
            "point, and no verdict is reported for a cylinder that has failed.");
  // A failure time before the start is clamped to 0 rather than giving a negative volume.
  EXPECT_EQ(oxygen_cylinder_figure(1, 1.0, 0.0, -3.0, 1.0).volume_high_l, 0.0);
}

TEST(GasFigureUpperBound, LargestHighBound) {
  const auto figure = [](double high, GasFigureConfidence confidence) {
    return GasFigure{.volume_high_l = high, .confidence = confidence};
  };
  EXPECT_EQ(gas_figure_upper_bound({}), 0.0);
  EXPECT_EQ(gas_figure_upper_bound(std::vector{figure(0.0, GasFigureConfidence::Derived),
                                               figure(0.0, GasFigureConfidence::Derived)}),
            0.0);
  // The NaN stands after the largest value, so a comparison that let it through would lose the
  // 300.
  EXPECT_EQ(gas_figure_upper_bound(std::vector{figure(300.0, GasFigureConfidence::Bounded),
                                               figure(NAN, GasFigureConfidence::Estimated),
                                               figure(120.0, GasFigureConfidence::Derived)}),
            300.0);
}

}  // namespace
}  // namespace benthorix::engine::gas
