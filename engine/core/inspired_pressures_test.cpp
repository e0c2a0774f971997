/*
 * Checks the inspired-pressure functions from the single formulas up to the breathing-mode
 * selection. Most tests run a table of cases, with expected values written out as arithmetic on
 * 0.0627 bar of water vapour rather than taken from the code's own constant. The last test
 * compares inspired_inert_pressures with direct calls to the functions it should select, so it
 * relies on the earlier tests for the numbers themselves. Edge cases cover NaN, negative and zero
 * inputs, pure oxygen and exact thresholds.
 */
#include "engine/core/inspired_pressures.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

namespace benthorix::engine::core {
namespace {

CcrSetpointBar setpoint(double bar) { return CcrSetpointBar::make(bar).value(); }

TEST(InspiredPressures, OpenCircuitReducesOnlyTheInertGasesByWaterVapour) {
  struct Case {
    double fo2, fhe, ambient;
    double pp_n2, pp_he, pp_o2;
  };
  const Case cases[] = {
      {0.21, 0.0, 4.0, 0.79 * 3.9373, 0.0, 0.84},
      {0.18, 0.45, 7.0, 0.37 * 6.9373, 0.45 * 6.9373, 1.26},
      {0.21, 0.0, 0.05, 0.0, 0.0, 0.0105},  // below the vapour pressure no inert gas is inspired
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ambient);
    const InspiredPressures p = alveolar_partial_pressures(c.fo2, c.fhe, c.ambient);
    EXPECT_NEAR(p.pp_n2.value(), c.pp_n2, 1e-12);
    EXPECT_NEAR(p.pp_he.value(), c.pp_he, 1e-12);
    EXPECT_NEAR(p.pp_o2.value(), c.pp_o2, 1e-12);
  }
  // A plain decimal guards against the table and the code sharing a wrong formula. 0.79 × 3.9373 =
  // 3.110467, and the tolerance is half a unit in the fourth decimal.
  EXPECT_NEAR(alveolar_partial_pressures(0.21, 0.0, 4.0).pp_n2.value(), 3.1105, 5e-5);
}

TEST(InspiredPressures, SetpointLoop) {
  struct Case {
    const char* name;
    double ambient, sp, fo2, fhe;
    double pp_n2, pp_he, pp_o2;
  };
  // Used by the rich-diluent row: the setpoint 0.7 is subtracted, not the 1.26 bar the diluent
  // gives, because the inert part follows the setpoint.
  const double inert = 6.0 - 0.0627 - 0.7;
  // The first row has no inert gas because the setpoint takes all the ambient pressure. The pure
  // oxygen row ends at 3.0 bar, above its 1.3 setpoint, since the diluent alone supplies that
  // much.
  const Case cases[] = {
      {"setpoint above ambient at the surface", 1.0, 1.3, 0.21, 0.0, 0.0, 0.0, 1.0},
      {"diluent richer than the setpoint", 6.0, 0.7, 0.21, 0.35, inert * 44.0 / 79.0, inert * 35.0 / 79.0, 1.26},
      {"pure oxygen diluent", 3.0, 1.3, 1.0, 0.0, 0.0, 0.0, 3.0},
      {"ordinary trimix diluent", 5.0, 1.3, 0.10, 0.70, (5.0 - 0.0627 - 1.3) * 0.2 / 0.9,
       (5.0 - 0.0627 - 1.3) * 0.7 / 0.9, 1.3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const InspiredPressures p = loop_partial_pressures(c.ambient, setpoint(c.sp), c.fo2, c.fhe);
    EXPECT_NEAR(p.pp_n2.value(), c.pp_n2, 1e-12);
    EXPECT_NEAR(p.pp_he.value(), c.pp_he, 1e-12);
    EXPECT_NEAR(p.pp_o2.value(), c.pp_o2, 1e-12);
  }
}

// Exact comparison is right here: fmin hands back the setpoint unchanged, and the NaN ambient
// becomes an alveolar pressure of 0, which leaves no inert part after the floor.
TEST(InspiredPressures, LoopInertPressuresKeepTheSetpointWhenAmbientIsNan) {
  const InspiredPressures p = loop_inert_pressures(std::nan(""), setpoint(1.2), 0.5, 0.5);
  EXPECT_EQ(p.pp_o2.value(), 1.2);
  EXPECT_EQ(p.pp_n2.value(), 0.0);
  EXPECT_EQ(p.pp_he.value(), 0.0);
}

TEST(InspiredPressures, SemiClosedMaintainFloorAndFixedInterval) {
  EXPECT_DOUBLE_EQ(scr_maintain_floor_ppo2(1.2, 0.4, 4.0), 1.2);
  EXPECT_DOUBLE_EQ(scr_maintain_floor_ppo2(1.2, 0.4, 2.0), 0.8);  // never more than the supply gas gives
  // 0.4 × NaN is NaN, and fmin then returns the floor.
  EXPECT_DOUBLE_EQ(scr_maintain_floor_ppo2(1.2, 0.4, std::nan("")), 1.2);
  // drop = 0.6 × 1.5 × 2 / 6 = 0.3 bar, subtracted unscaled
  EXPECT_NEAR(scr_fixed_interval_ppo2(2.0, 1.5, 6.0, 0.4, 3.0), 1.2 - 0.3, 1e-12);
  EXPECT_DOUBLE_EQ(scr_fixed_interval_ppo2(2.0, 1.5, 0.0, 0.4, 3.0), 1.2);  // no loop volume, no drop
  // The drop is 0.6 × 1.5 × 60 / 6 = 9 bar against a supply of 0.4, so the floor at 0 decides the
  // result.
  EXPECT_EQ(scr_fixed_interval_ppo2(60.0, 1.5, 6.0, 0.4, 1.0), 0.0);
}

TEST(InspiredPressures, SemiClosedConstantFlow) {
  // (0.4 × 10 − 1) / (10 − 1) = 1/3 oxygen in the loop, times 3 bar.
  const auto steady = scr_constant_flow_ppo2(10.0, 1.0, 0.4, 3.0);
  ASSERT_TRUE(steady.has_value());
  EXPECT_NEAR(*steady, 1.0, 1e-12);

  struct Failure {
    double flow, metabolic, fo2;
    const char* text;
  };
  // The rows cover flow equal to consumption, flow below it, a loop fraction of exactly 0 (0.5 × 2
  // − 1) and a negative one (0.42 − 1). In the second row 0.75 prints as 0.8 and 1.25 as 1.2,
  // because both are exact ties in binary and round to the even digit.
  const Failure failures[] = {
      {1.0, 1.0, 0.4,
       "A 1.0 L/min flow does not exceed the diver's own 1.0 L/min oxygen consumption - the loop has no steady "
       "state"},
      {0.75, 1.25, 0.4,
       "A 0.8 L/min flow does not exceed the diver's own 1.2 L/min oxygen consumption - the loop has no steady "
       "state"},
      {2.0, 1.0, 0.5, "A 2.0 L/min flow off this diluent leaves no oxygen in the loop"},
      {2.0, 1.0, 0.21, "A 2.0 L/min flow off this diluent leaves no oxygen in the loop"},
  };
  for (const Failure& f : failures) {
    const auto p = scr_constant_flow_ppo2(f.flow, f.metabolic, f.fo2, 3.0);
    // ASSERT stops the test here, since reading error() from a result that holds a value is
    // undefined behaviour.
    ASSERT_FALSE(p.has_value()) << f.text;
    EXPECT_EQ(p.error(), f.text);
  }
}

TEST(InspiredPressures, ManualAndSemiClosedSplit) {
  struct Case {
    const char* name;
    double ambient, target, fo2, fhe;
    std::optional<input::InertSplit> fallback;
    double pp_n2, pp_he, pp_o2;
  };
  // Alveolar pressures at 2, 4 and 7 bar, named after the ambient pressure.
  const double a2 = 2.0 - 0.0627;
  const double a4 = 4.0 - 0.0627;
  const double a7 = 7.0 - 0.0627;
  // Two rules compete for the inert part. In the held-target row the gas could give 1.47, so 1.2
  // stands and 6.9373 − 1.2 = 5.7373 beats the gas's own 5.4805. In the first row the cap gives
  // 0.42, and the gas's own 1.9373 × 0.79 = 1.5305 beats 1.9373 − 0.42 = 1.5173. The negative
  // target leaves the full alveolar pressure to nitrogen.
  const Case cases[] = {
      {"target above what air gives at 2 bar", 2.0, 1.3, 0.21, 0.0, std::nullopt, a2 * 0.79, 0.0, 0.42},
      {"target held on a trimix diluent", 7.0, 1.2, 0.21, 0.35, std::nullopt, (a7 - 1.2) * 44 / 79,
       (a7 - 1.2) * 35 / 79, 1.2},
      {"capped by the gas: inert is the gas's own share", 4.0, 1.2, 0.21, 0.35, std::nullopt, a4 * 0.79 * 44 / 79,
       a4 * 0.79 * 35 / 79, 0.84},
      {"pure oxygen with an even fallback", 4.0, 1.3, 1.0, 0.0, input::InertSplit{50, 50}, (a4 - 1.3) / 2,
       (a4 - 1.3) / 2, 1.3},
      {"pure oxygen, negative share counts as 0", 4.0, 1.3, 1.0, 0.0, input::InertSplit{-10, 30}, 0.0, a4 - 1.3,
       1.3},
      {"pure oxygen without a fallback", 4.0, 1.3, 1.0, 0.0, std::nullopt, 0.0, 0.0, 1.3},
      {"negative target is raised to 0", 4.0, -1.0, 0.21, 0.0, std::nullopt, a4, 0.0, 0.0},
      {"NaN target takes the gas's own ppO2", 4.0, std::nan(""), 0.21, 0.0, std::nullopt, a4 * 0.79, 0.0, 0.84},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const InspiredPressures p = split_inert_pressures(c.ambient, c.target, c.fo2, c.fhe, c.fallback);
    EXPECT_NEAR(p.pp_n2.value(), c.pp_n2, 1e-12);
    EXPECT_NEAR(p.pp_he.value(), c.pp_he, 1e-12);
    EXPECT_NEAR(p.pp_o2.value(), c.pp_o2, 1e-12);
  }
}

// Inputs repeat those of the direct tests, so a mismatch here points to the dispatch or to swapped
// arguments.
TEST(InspiredPressures, ScrModelsDispatchToTheirKernels) {
  using input::ScrModel;
  EXPECT_DOUBLE_EQ(scr_loop_ppo2(ScrModel{ScrModel::MaintainFloor{1.2, 1.5, 6.0}}, 0.4, 4.0).value(), 1.2);
  EXPECT_NEAR(scr_loop_ppo2(ScrModel{ScrModel::FixedInterval{2.0, 1.5, 6.0}}, 0.4, 3.0).value(), 0.9, 1e-12);
  EXPECT_DOUBLE_EQ(scr_loop_ppo2(ScrModel{ScrModel::FixedInterval{2.0, 1.5, 0.0}}, 0.4, 3.0).value(), 1.2);
  EXPECT_NEAR(scr_loop_ppo2(ScrModel{ScrModel::ConstantFlow{10.0, 1.0}}, 0.4, 3.0).value(), 1.0, 1e-12);
  // The failure text must pass through the visitor unchanged.
  EXPECT_EQ(scr_loop_ppo2(ScrModel{ScrModel::ConstantFlow{1.0, 1.0}}, 0.4, 3.0).error(),
            "A 1.0 L/min flow does not exceed the diver's own 1.0 L/min oxygen consumption - the loop has no "
            "steady state");
}

input::CcrSetpoint at_depth(double ppo2, double depth_m) {
  return {ppo2, input::SetpointSwitch::at_depth(depth_m)};
}
input::CcrSetpoint at_time(double ppo2, double time_min) {
  return {ppo2, input::SetpointSwitch::at_time(time_min)};
}

TEST(InspiredPressures, ActiveSetpoint) {
  struct Case {
    const char* name;
    std::vector<input::CcrSetpoint> schedule;
    std::optional<double> deco_setpoint;
    double runtime_min, depth_m;
    bool is_deco;
    double expected;
  };
  // Mixes depth and time switches. At 50 min and 30 m all three are reached, at 30 min only the
  // depth entries, and at 15 m and 10 min only the first.
  const std::vector<input::CcrSetpoint> three{at_depth(0.7, 0), at_depth(1.3, 20), at_time(1.0, 40)};
  // In the row with the deco flag but no override, 6 m and 30 min reach only the first entry, so
  // the schedule gives 0.7. The two override rows at 50 min differ only in is_deco, which shows
  // that the configured value alone changes nothing.
  const Case cases[] = {
      {"last reached entry wins", three, std::nullopt, 50, 30, false, 1.0},
      {"time switch not yet reached", three, std::nullopt, 30, 30, false, 1.3},
      {"only the first reached", three, std::nullopt, 10, 15, false, 0.7},
      {"list order, not value order", {at_depth(1.3, 20), at_depth(0.7, 0)}, std::nullopt, 0, 30, false, 0.7},
      {"empty schedule", {}, std::nullopt, 0, 30, false, 1.0},
      {"clamped down", {at_depth(2.0, 0)}, std::nullopt, 0, 30, false, 1.6},
      {"clamped up", {at_depth(0.2, 0)}, std::nullopt, 0, 30, false, 0.4},
      {"non-finite", {at_depth(std::nan(""), 0)}, std::nullopt, 0, 30, false, 1.0},
      {"deco override", three, 1.5, 50, 6, true, 1.5},
      {"override ignored outside deco", three, 1.5, 50, 6, false, 1.0},
      {"deco flag without override", three, std::nullopt, 30, 6, true, 0.7},
      {"override clamped", {}, 1.9, 0, 6, true, 1.6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new config per row keeps one case's schedule or override from leaking into the next.
    input::PlanConfig config;
    config.ccr_setpoints = c.schedule;
    config.ccr_deco_setpoint_bar = c.deco_setpoint;
    // Exact equality holds because an in-range value passes through the clamp unchanged and the
    // others land on a limit or the default.
    EXPECT_EQ(active_setpoint(config, c.runtime_min, c.depth_m, c.is_deco).value(), c.expected);
  }
}

// Sets just the two fractions, which are the only gas fields the functions under test read.
gas::ResolvedGas mix(double fo2, double fhe) {
  gas::ResolvedGas g;
  g.fo2 = fo2;
  g.fhe = fhe;
  return g;
}

TEST(InspiredPressures, BreathingModeSelectsTheModel) {
  const gas::ResolvedGas air = mix(0.21, 0.0);
  const gas::ResolvedGas trimix = mix(0.21, 0.35);
  const gas::ResolvedGas oxygen_rich = mix(0.4, 0.0);

  input::PlanConfig oc;
  // The trimix is passed as loop gas to show that open circuit ignores it.
  EXPECT_EQ(inspired_inert_pressures(oc, air, 4.0, 0, &trimix, 30, false), alveolar_partial_pressures(0.21, 0, 4.0));

  // loop_mode is left untouched, so these checks also depend on the default mode being the
  // setpoint loop.
  input::PlanConfig ccr;
  ccr.ccr_mode = true;
  ccr.ccr_setpoints = {at_depth(0.7, 0), at_depth(1.3, 20)};
  ccr.ccr_deco_setpoint_bar = 1.5;
  // The loop gas, not the breathing-source record, drives the loop.
  EXPECT_EQ(inspired_inert_pressures(ccr, air, 4.0, 0, &trimix, 30, false),
            loop_partial_pressures(4.0, setpoint(1.3), 0.21, 0.35));
  // A null loop gas falls back to the breathing gas, so the result must match the previous check.
  EXPECT_EQ(inspired_inert_pressures(ccr, trimix, 4.0, 0, nullptr, 30, false),
            loop_partial_pressures(4.0, setpoint(1.3), 0.21, 0.35));
  // At 6 m the schedule would give 0.7, so matching a setpoint of 1.5 proves that is_deco reaches
  // active_setpoint.
  EXPECT_EQ(inspired_inert_pressures(ccr, trimix, 1.6, 0, nullptr, 6, true),
            loop_partial_pressures(1.6, setpoint(1.5), 0.21, 0.35));

  // The copy keeps the schedule and the deco setpoint, which manual mode must ignore.
  input::PlanConfig manual = ccr;
  manual.loop_mode.value = input::LoopMode::Manual{.target_ppo2_bar = 1.3, .inert_fallback = std::nullopt};
  const InspiredPressures m = inspired_inert_pressures(manual, air, 2.0, 0, nullptr, 10, false);
  // Air at 2 bar gives 0.21 × 2 = 0.42, which caps the 1.3 target.
  EXPECT_NEAR(m.pp_o2.value(), 0.42, 1e-12);

  input::PlanConfig scr = ccr;
  scr.loop_mode.value =
      input::LoopMode::SemiClosed{.model = {input::ScrModel::ConstantFlow{10.0, 1.0}}, .inert_fallback = std::nullopt};
  const InspiredPressures steady = inspired_inert_pressures(scr, oxygen_rich, 3.0, 0, nullptr, 20, false);
  EXPECT_NEAR(steady.pp_o2.value(), 1.0, 1e-12);
  // No steady state: loop ppO2 0, and still at least the supply gas's own inert share.
  scr.loop_mode.value =
      input::LoopMode::SemiClosed{.model = {input::ScrModel::ConstantFlow{1.0, 1.0}}, .inert_fallback = std::nullopt};
  const InspiredPressures failed = inspired_inert_pressures(scr, oxygen_rich, 3.0, 0, nullptr, 20, false);
  EXPECT_EQ(failed.pp_o2.value(), 0.0);
  // With no oxygen counted, the whole alveolar pressure goes to nitrogen, more than the mix's own
  // 60 % share.
  EXPECT_NEAR(failed.pp_n2.value(), 3.0 - 0.0627, 1e-12);
}

}  // namespace
}  // namespace benthorix::engine::core
