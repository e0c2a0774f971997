/*
 * Exercises the ascent scheduler by running it from a set depth and checking the rows it writes,
 * mainly as a compact text outline of legs, stops and switches. Two decompression models drive it.
 * A toy model, whose tissue is a single ceiling depth, lets the expected schedule be worked out by
 * hand, while ZHL-16C is used for unobstructed ascents, row figures and one realistic dive. A
 * fixture holds the scheduler's inputs and also receives its outputs: depth, runtime, rows,
 * warnings and current gas change during a run. A case therefore starts from a fresh fixture, sets
 * what differs, runs once and then reads the results.
 */
#include "engine/planner/ascent_scheduler.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/water.hpp"
#include "engine/planner/buhlmann/zhl16c.hpp"
#include "engine/planner/ascent_test_support.hpp"
#include "engine/planner/leading_compartments.hpp"

namespace benthorix::engine::planner {
namespace {

using core::RuntimeRow;
using core::StepType;
using input::GasUseType;
using test_support::make_gas;
using test_support::outline;

constexpr double kSea = 1.01325;
const double kSalt = core::bar_per_metre(core::WaterType::Salt);

// A second model for the scheduler: its one tissue is a ceiling depth (m) that clears at a fixed
// rate whatever is breathed, and it ignores gradient factors. Its tissues cannot be copied, so
// that the scheduler compiling against it shows that it works on them in place.
struct DebtTissues {
  std::vector<double> debt_m;  // a list, standing for a state of variable length

  explicit DebtTissues(double debt) : debt_m{debt} {}
  DebtTissues(DebtTissues&&) = default;
  DebtTissues& operator=(DebtTissues&&) = default;
  DebtTissues(const DebtTissues&) = delete;
  DebtTissues& operator=(const DebtTissues&) = delete;
};

// Clearing is linear in time, so a schedule can be checked on paper: a debt of 20 m at 1 m/min
// reaches 12 m after eight minutes. The debt may run below zero, and the ceiling methods treat
// that as no ceiling.
struct DebtModel {
  using Tissues = DebtTissues;

  double bar_per_metre = kSalt;
  double clear_m_per_min = 1.0;
  // When false, travel leaves the debt unchanged and stop time alone clears it, which keeps
  // hand-worked stop lengths whole numbers.
  bool clears_while_moving = true;
  // Borrowed pointer to a vector owned by the test, which must outlive the run. It lets const
  // methods record calls, and copies of the model share the same log.
  std::vector<double>* gf_seen = nullptr;  // every gradient factor a ceiling was asked at

  DebtTissues initial_state(double) const { return DebtTissues(0.0); }
  void surface_interval(DebtTissues& t, double minutes, double) const { t.debt_m[0] -= clear_m_per_min * minutes; }
  void step(DebtTissues& t, double minutes, double, double, double) const {
    t.debt_m[0] -= clear_m_per_min * minutes;
  }
  void integrate_segment(DebtTissues& t, double minutes, const SegmentPressures&, const SegmentPressures&) const {
    if (clears_while_moving) t.debt_m[0] -= clear_m_per_min * minutes;
  }
  // Turns the debt into ambient pressure with the salt-water gradient. Clamping at zero means that
  // a cleared tissue gives exactly the surface pressure. This is the one method that logs gradient
  // factors, so the order of entries in gf_seen is the order of calls made here.
  double ceiling_pressure(const DebtTissues& t, double gf, double surface_bar) const {
    if (gf_seen) gf_seen->push_back(gf);
    return surface_bar + std::fmax(t.debt_m[0], 0.0) * bar_per_metre;
  }
  // An empty result means that there is no ceiling. Calls here leave no trace in gf_seen, which
  // matters to the test that indexes into that log.
  std::optional<double> ceiling_depth(const DebtTissues& t, double, double, double) const {
    if (t.debt_m[0] > 0.0) return t.debt_m[0];
    return std::nullopt;
  }
  std::vector<CompartmentReport> tissue_report(const DebtTissues& t, double, double) const {
    std::vector<CompartmentReport> report(1);
    report[0].n2_loading = t.debt_m[0];
    mark_leading_and_controlling(report);
    return report;
  }
};
// Fails the build here, rather than deep inside the scheduler's templates, if the toy model stops
// meeting the concept.
static_assert(DecoModel<DebtModel>);


// The trigger runtime of 0 makes breaks eligible from the start of the ascent, so the tests need
// not simulate a long dive first. A break gas index refers to the position in the fixture's gases;
// nullopt names no gas, which the tests accept on the loop but not on open circuit.
input::AirBreakConfig air_breaks(double deco_interval_min, double break_duration_min,
                                 std::optional<std::size_t> break_gas_index) {
  input::AirBreakConfig breaks;
  breaks.enabled = true;
  breaks.runtime_trigger_min = 0.0;
  breaks.deco_interval_min = deco_interval_min;
  breaks.break_duration_min = break_duration_min;
  breaks.break_gas_index = break_gas_index;
  return breaks;
}

const gas::ResolvedGas kAir = make_gas(0.21, 0.0, GasUseType::BottomGas, 1.4);
// 1.6 bar at 50 % oxygen is an ambient pressure of 3.2 bar, found a little under 22 m in salt
// water, so 21 m is the deepest 3 m grid stop that allows it.
const gas::ResolvedGas kEan50 = make_gas(0.5, 0.0, GasUseType::DecoGas, 1.6);  // 21 m
const gas::ResolvedGas kOxygen = make_gas(1.0, 0.0, GasUseType::DecoGas, 1.6, 6.0);

// The scheduler from 18 m after a dive to 40 m, on air.
struct Ascent : test_support::AscentCall {
  Ascent() {
    config = base_config();
    gases = {kAir};
    depth_m = 18.0;
    deepest_m = 40.0;
    current = kAir;
  }

  static input::PlanConfig base_config() {
    input::PlanConfig config;
    config.gf_low = 0.3;
    config.gf_high = 0.85;
    // In order: the rate up to the first stop, the rate between stops, and the rate from the last
    // stop to the surface. With no stop required, the first rate applies down to the last stop
    // depth.
    config.ascent_rates = {9.0, 3.0, 1.0};
    config.stop_increment_m = 3.0;
    config.last_stop_depth_m = 3.0;
    config.min_stop_time_min = 1.0;
    return config;
  }

  // The result tells whether a decompression stop was made. The tissues are local to the call and
  // end with it, so a test that needs the final tissue state must call run itself.
  bool run_debt(double debt_m, DebtModel model = {}) {
    DebtTissues tissues(debt_m);
    return run(model, tissues);
  }

  // Takes the tissues by value because the scheduler works on them in place; the caller's own
  // state stays as it was.
  bool run_zhl(buhlmann::BuhlmannTissues tissues) { return run(buhlmann::Zhl16c{}, tissues); }
};


// Tissues in equilibrium at the surface impose no ceiling, so the rows show the bare grid. The
// last stop depth replaces whatever grid depth lies above it: with 4 m the diver goes from 6 m to
// 4 m and not to 3 m, and with 6 m straight from 6 m to the surface.
TEST(AscentScheduler, WalksTheStopGridWhenNothingHoldsTheDiver) {
  struct Case {
    double from_m;
    double last_m;
    std::string expected;
  };
  // In the outline, A is a leg named by the depth it arrives at. Later tests add S for a stop, SS
  // for a safety stop, G for a gas switch and SP for a setpoint switch, with xN for N like rows in
  // succession.
  const Case cases[] = {
      {18.0, 3.0, "A15 A12 A9 A6 A3 A0"},
      {18.0, 6.0, "A15 A12 A9 A6 A0"},
      {18.0, 4.0, "A15 A12 A9 A6 A4 A0"},
  };
  for (const auto& c : cases) {
    Ascent ascent;
    ascent.depth_m = c.from_m;
    ascent.config.last_stop_depth_m = c.last_m;
    EXPECT_FALSE(ascent.run_zhl(buhlmann::Zhl16c{}.initial_state(kSea)));
    EXPECT_EQ(outline(ascent.rows), c.expected) << c.last_m;
    EXPECT_EQ(ascent.depth_m, 0.0);
  }
  // Rates: 3 m legs at 9 m/min to the last stop, the last leg at 1 m/min.
  Ascent ascent;
  ascent.run_zhl(buhlmann::Zhl16c{}.initial_state(kSea));
  ASSERT_EQ(ascent.rows.size(), 6u);
  // Row times are cumulative runtimes, not durations: the first leg ends at 0.33 min, the fifth at
  // 1.67 min and the surface is reached at 4.67 min.
  for (std::size_t i = 0; i < 5; ++i) EXPECT_NEAR(ascent.rows[i].time_min, (i + 1) * 3.0 / 9.0, 1e-12);
  EXPECT_NEAR(ascent.rows[5].time_min, 5 * 3.0 / 9.0 + 3.0, 1e-12);
  EXPECT_NEAR(ascent.runtime_min, ascent.rows[5].time_min, 0.0);
}

TEST(AscentScheduler, WritesTheRowFiguresOfAnAscentLeg) {
  Ascent ascent;
  ascent.depth_m = 6.0;
  ascent.config.include_tissues = true;
  ascent.run_zhl(buhlmann::Zhl16c{}.initial_state(kSea));
  ASSERT_EQ(ascent.rows.size(), 2u);
  const RuntimeRow& leg = ascent.rows[0];
  EXPECT_EQ(leg.step_type, StepType::Ascent);
  EXPECT_EQ(leg.depth_m, 3.0);
  EXPECT_EQ(leg.gas, "air");
  EXPECT_EQ(leg.mode, core::CircuitMode::OC);
  EXPECT_EQ(leg.ceiling_m, 0.0);
  const double start_ppo2 = 0.21 * (kSea + 6.0 * kSalt);
  const double end_ppo2 = 0.21 * (kSea + 3.0 * kSalt);
  ASSERT_TRUE(leg.ppo2.has_value());
  // The row's ppO2 is the mean over the leg, unlike the nitrogen pressure checked below, which is
  // taken at the arrival depth of 3 m.
  EXPECT_NEAR(*leg.ppo2, (start_ppo2 + end_ppo2) / 2.0, 1e-12);
  ASSERT_TRUE(leg.gas_detail.has_value());
  EXPECT_NEAR(leg.gas_detail->pp_n2_bar, 0.79 * (kSea + 3.0 * kSalt - 0.0627), 1e-12);
  ASSERT_TRUE(leg.tissues.has_value());
  EXPECT_EQ(leg.tissues->size(), 16u);
  EXPECT_FALSE(leg.loop_mode.has_value());
  EXPECT_FALSE(leg.limit_used_percent.has_value());
}

// 9.05 m is cut to 9.0 m, which is on the grid; rounding it up directly would give 12 m and hold
// the diver there. The 0.05 m is carried along: three minutes at 9 m leave 6.05 m, which again
// counts as 6 m, and so on to the surface.
TEST(AscentScheduler, CutsTheCeilingToDecimetresBeforeRoundingItUp) {
  // A ceiling of 9.05 m permits 9 m; it clears 1 m per stop minute, not while moving.
  Ascent ascent;
  ascent.depth_m = 12.0;
  ascent.config.first_stop_policy = input::FirstStopPolicy::Continuous;
  EXPECT_TRUE(ascent.run_debt(9.05, DebtModel{.clears_while_moving = false}));
  EXPECT_EQ(outline(ascent.rows), "A9 S9x3 A6 S6x3 A3 S3x3 A0");
}

// The 18 m to the first stop take 1.8 min at 10 m/min and clear 3.6 m, which is how 9.5 m becomes
// 5.9 m. The ceiling no longer requires a stop at 12 m, so whether one is held there rests on the
// policy alone.
TEST(AscentScheduler, CommittedHoldsTheFirstStopThatContinuousPassesBy) {
  struct Case {
    input::FirstStopPolicy policy;
    std::string expected;
  };
  // First stop 12 m from a ceiling of 9.5 m that clears 2 m/min: 5.9 m on arrival at 12 m.
  const Case cases[] = {
      {input::FirstStopPolicy::Committed, "A27 A24 A21 A18 A15 A12 S12 A9 A6 A3 A0"},
      {input::FirstStopPolicy::Continuous, "A27 A24 A21 A18 A15 A12 A9 A6 A3 A0"},
  };
  for (const auto& c : cases) {
    Ascent ascent;
    ascent.depth_m = 30.0;
    ascent.config.first_stop_policy = c.policy;
    ascent.config.ascent_rates = {10.0, 3.0, 3.0};
    EXPECT_EQ(ascent.run_debt(9.5, DebtModel{.clear_m_per_min = 2.0}),
              c.policy == input::FirstStopPolicy::Committed);
    EXPECT_EQ(outline(ascent.rows), c.expected);
  }
}

// The ceiling is 3.3 m on reaching 6 m, and one minute there clears it entirely. Any stop at 3 m
// is thus held purely to fill the one-minute minimum: a 0.33 min leg leaves 0.67 min to hold,
// while a leg of a full minute leaves nothing, so the 3 m stop disappears and the last stop is the
// full minute at 6 m.
TEST(AscentScheduler, CountsTheLegAfterAStopTowardsTheMinimumStopTime) {
  struct Case {
    double between_stops;
    std::string expected;
    double last_stop_time_min;  // of the last Stop row
  };
  // 9 m with a 4.5 m ceiling clearing 4 m/min: a stop at 6 m, then a leg of 3 m to 3 m.
  const Case cases[] = {
      {3.0 / 0.33, "A6 S6 A3 S3 A0", 0.67},
      {3.0, "A6 S6 A3 A0", 1.0},
  };
  for (const auto& c : cases) {
    Ascent ascent;
    ascent.depth_m = 9.0;
    ascent.config.ascent_rates = {10.0, c.between_stops, 1.0};
    EXPECT_TRUE(ascent.run_debt(4.5, DebtModel{.clear_m_per_min = 4.0}));
    EXPECT_EQ(outline(ascent.rows), c.expected);
    double last_stop = 0.0;
    // Row times are cumulative, so a stop's length is the difference from the row before it.
    // Starting at 1 keeps that row in range.
    for (std::size_t i = 1; i < ascent.rows.size(); ++i) {
      if (ascent.rows[i].step_type == StepType::Stop) last_stop = ascent.rows[i].time_min - ascent.rows[i - 1].time_min;
    }
    EXPECT_NEAR(last_stop, c.last_stop_time_min, 1e-9);
  }
}

// The 20 m ceiling is below the diver at 15 m. The schedule must wait in place rather than go down
// to it, and the wait ends when the ceiling falls from 20 m to 12 m, the next grid depth.
TEST(AscentScheduler, NeverDescendsToACeilingDeeperThanTheDiver) {
  Ascent ascent;
  ascent.depth_m = 15.0;
  EXPECT_TRUE(ascent.run_debt(20.0));
  // Held at 15 m until the ceiling has cleared to 12 m: eight one-minute slices.
  EXPECT_EQ(outline(ascent.rows).substr(0, 10), "S15x8 A12 ");
  for (const auto& row : ascent.rows) EXPECT_LE(row.depth_m, 15.0);
}

// The gradient factor runs from gf low at the first stop to gf high at the surface. With the first
// stop at 3 m there is no grid depth between the two, so the log shows a single change from 0.2 to
// 0.9.
TEST(AscentScheduler, UsesTheGradientFactorOfTheCurrentDepthAndGfHighToSurface) {
  std::vector<double> gf_seen;
  Ascent ascent;
  ascent.depth_m = 6.0;
  ascent.config.gf_low = 0.2;
  ascent.config.gf_high = 0.9;
  DebtModel model{.clear_m_per_min = 10.0, .gf_seen = &gf_seen};
  // Half a metre rounds up to the 3 m stop, which fixes the depth where the gradient line begins.
  // The debt clears on the first leg, so no stop time adds ceiling queries between the logged
  // ones.
  DebtTissues tissues(0.5);  // first stop 3 m
  ascent.run(model, tissues);
  // Decision at 6 m (deeper than the first stop: gf low), then the leg's row at 3 m, then the
  // decision at 3 m for the surface (gf high), then the leg's row at 0 m.
  ASSERT_GE(gf_seen.size(), 4u);
  EXPECT_DOUBLE_EQ(gf_seen[0], 0.2);
  EXPECT_DOUBLE_EQ(gf_seen[1], 0.2);  // GF(3 m) at the first stop
  EXPECT_DOUBLE_EQ(gf_seen[2], 0.9);
  EXPECT_DOUBLE_EQ(gf_seen[3], 0.9);  // GF(0 m)
}

// Runs the same ascent under two very different gradient factor pairs. Exact equality of rows and
// runtime shows that the scheduler itself adds no dependence on them; they reach the schedule
// through the model's answers.
TEST(AscentScheduler, AModelWithoutGradientFactorsIgnoresThem) {
  Ascent low;
  low.depth_m = 30.0;
  low.config.gf_low = 0.1;
  low.config.gf_high = 0.5;
  Ascent high = low;
  high.config.gf_low = 0.9;
  high.config.gf_high = 1.2;
  low.run_debt(11.0);
  high.run_debt(11.0);
  EXPECT_EQ(low.rows, high.rows);
  EXPECT_EQ(low.runtime_min, high.runtime_min);
}

// Two ascents tell the cases apart. Without a ceiling, the switch at 21 m takes one minute. With a
// stop already made at 24 m, the switch takes no time, because the stop that follows at 21 m is
// breathed on the new gas anyway.
TEST(AscentScheduler, SwitchesGasOnArrivalWithAMinuteOnlyBeforeTheFirstStop) {
  {
    Ascent ascent;
    ascent.depth_m = 27.0;
    ascent.gases = {kAir, kEan50};
    ascent.run_debt(0.0);
    EXPECT_EQ(outline(ascent.rows), "A24 A21 G21 A18 A15 A12 A9 A6 A3 A0");
    const RuntimeRow& leg = ascent.rows[1];
    const RuntimeRow& change = ascent.rows[2];
    // The leg that arrives at the switch depth is still on the old gas; the change applies from
    // the switch row onwards.
    EXPECT_EQ(leg.gas, "air");
    EXPECT_EQ(change.gas, "50%");
    EXPECT_NEAR(change.time_min - leg.time_min, 1.0, 1e-12);
    EXPECT_TRUE(change.gas_detail.has_value());
    EXPECT_EQ(ascent.rows[3].gas, "50%");
    EXPECT_EQ(ascent.current->fo2, 0.5);
  }
  {
    Ascent ascent;
    ascent.depth_m = 27.0;
    ascent.gases = {kAir, kEan50};
    // The 23 m ceiling rounds up to a first stop at 24 m. One minute there leaves 20 m, which
    // permits 21 m but not 18 m, so a stop follows the switch.
    ascent.run_debt(23.0, DebtModel{.clear_m_per_min = 3.0, .clears_while_moving = false});
    // First stop 24 m on air; the switch at 21 m takes no time and the stops there are on 50 %.
    const std::string text = outline(ascent.rows);
    EXPECT_EQ(text.substr(0, 20), "A24 S24 A21 G21 S21 ") << text;
    std::size_t change = 0;
    while (ascent.rows[change].step_type != StepType::GasSwitch) ++change;
    // Exact equality holds because a switch after the first stop adds nothing to the runtime. With
    // no time spent, the row also has no gas detail.
    EXPECT_EQ(ascent.rows[change].time_min, ascent.rows[change - 1].time_min);
    EXPECT_FALSE(ascent.rows[change].gas_detail.has_value());
    EXPECT_EQ(ascent.rows[change + 1].gas, "50%");
  }
}

// The explicit switch depth of 9 m puts pure oxygen at about 1.9 bar. The scheduler still makes
// the switch and reports it once, so a warning does not alter the schedule.
TEST(AscentScheduler, WarnsOfASwitchToAGasAbove1Point6Bar) {
  Ascent ascent;
  ascent.depth_m = 12.0;
  ascent.gases = {kAir, make_gas(1.0, 0.0, GasUseType::DecoGas, 1.6, 9.0)};
  ascent.run_debt(0.0);
  ASSERT_EQ(ascent.warnings.size(), 1u);
  EXPECT_EQ(ascent.warnings[0].code, plan::WarningCode::GasSwitchPpo2Exceeded);
  EXPECT_EQ(outline(ascent.rows), "A9 G9 A6 A3 A0");
}

// A gas usable at the starting depth is taken before the first leg, and the minute for the switch
// is the first entry in the runtime.
TEST(AscentScheduler, SwitchesAtTheStartingDepthBeforeTheAscent) {
  Ascent ascent;
  ascent.depth_m = 21.0;
  ascent.gases = {kAir, kEan50};
  ascent.run_debt(0.0);
  EXPECT_EQ(outline(ascent.rows), "G21 A18 A15 A12 A9 A6 A3 A0");
  EXPECT_NEAR(ascent.rows[0].time_min, 1.0, 0.0);
}

// In the third case a 4 m ceiling sets a first stop at 6 m; the stop is held although the leg
// there has already cleared the ceiling to 2.67 m, and having made it drops the safety stop. The
// safety stop at 5 m is inserted between grid depths, and it splits the final ascent when the last
// stop is at 6 m.
TEST(AscentScheduler, HoldsTheSafetyStopOnlyWithoutADecompressionStop) {
  struct Case {
    double depth_m;
    double last_m;
    double debt_m;
    std::string expected;
    bool stop_made;
  };
  const Case cases[] = {
      {18.0, 3.0, 0.0, "A15 A12 A9 A6 A5 SS5 A3 A0", false},
      {18.0, 6.0, 0.0, "A15 A12 A9 A6 A5 SS5 A0", false},
      {9.0, 3.0, 4.0, "A6 S6 A3 A0", true},
      {5.0, 3.0, 0.0, "A3 A0", false},  // starts at the safety-stop depth
  };
  for (const auto& c : cases) {
    Ascent ascent;
    ascent.depth_m = c.depth_m;
    ascent.config.last_stop_depth_m = c.last_m;
    ascent.config.safety_stop = input::SafetyStopConfig{5.0, 3.0};
    EXPECT_EQ(ascent.run_debt(c.debt_m, DebtModel{.clear_m_per_min = 4.0}), c.stop_made);
    EXPECT_EQ(outline(ascent.rows), c.expected);
  }
  Ascent ascent;
  ascent.config.safety_stop = input::SafetyStopConfig{5.0, 3.0};
  ascent.run_debt(0.0);
  // Row 4 is the leg arriving at 5 m and row 5 the safety stop, so their difference is the stop's
  // own three minutes.
  const RuntimeRow& stop = ascent.rows[5];
  EXPECT_NEAR(stop.time_min - ascent.rows[4].time_min, 3.0, 1e-12);
  EXPECT_TRUE(stop.gas_detail.has_value());
}

// Here the safety stop is shallower than the last decompression stop depth. The leg from 6 m to 3
// m already uses the final 1 m/min rate, because that rate applies from the last stop depth
// upwards and not just to the leg that surfaces.
TEST(AscentScheduler, SafetyStopAtThreeMetresWithTheLastStopAtSix) {
  Ascent ascent;
  ascent.depth_m = 9.0;
  ascent.config.last_stop_depth_m = 6.0;
  ascent.config.safety_stop = input::SafetyStopConfig{3.0, 3.0};
  ascent.run_debt(0.0);
  ASSERT_EQ(outline(ascent.rows), "A6 A3 SS3 A0");
  EXPECT_NEAR(ascent.rows[1].time_min - ascent.rows[0].time_min, 3.0, 1e-12);  // at 1 m/min
  EXPECT_NEAR(ascent.rows[3].time_min - ascent.rows[2].time_min, 3.0, 1e-12);
}

// Clearing 24 m to 3 m at 0.5 m/min takes 42 minutes, split into 20 on oxygen, 5 on air and 17 on
// oxygen. The oxygen phase then needs three more minutes, which are spent at 3 m before the next
// break. The leg between the stops does not count towards the 20.
TEST(AscentScheduler, AlternatesAirBreaksWithOxygenAcrossStops) {
  Ascent ascent;
  ascent.depth_m = 6.0;
  ascent.gases = {kAir, kOxygen};
  ascent.current = kOxygen;
  ascent.config.air_breaks = air_breaks(20.0, 5.0, 0);
  EXPECT_TRUE(ascent.run_debt(24.0, DebtModel{.clear_m_per_min = 0.5, .clears_while_moving = false}));
  // 6 m holds 42 minutes (until the ceiling is 3 m), 3 m six more; the phases run on across the stops.
  EXPECT_EQ(outline(ascent.rows), "S6x20 S6x5 S6x17 A3 S3x3 S3x3 A0");
  // Rows 0 to 41 are the minutes at 6 m, row 42 is the leg, and rows 43 to 45 finish the oxygen
  // phase, so the change to air falls between rows 45 and 46.
  EXPECT_EQ(ascent.rows[45].gas, "100%");
  EXPECT_EQ(ascent.rows[46].gas, "air");
  EXPECT_EQ(ascent.rows[0].gas, "100%");
  EXPECT_EQ(ascent.rows[20].gas, "air");
  EXPECT_EQ(ascent.rows[20].mode, core::CircuitMode::OC);
  ASSERT_TRUE(ascent.rows[20].ppo2.has_value());
  EXPECT_NEAR(*ascent.rows[20].ppo2, 0.21 * (kSea + 6.0 * kSalt), 1e-12);
}

// Covers an index beyond the two gases, a zero interval, a NaN duration and a missing break gas on
// open circuit. The plan goes on without breaks after a single warning. The NaN case matters
// because comparisons with NaN are false, so a plain test for values at or below zero would let it
// through.
TEST(AscentScheduler, RefusesAirBreakSettingsThatCannotWork) {
  struct Case {
    input::AirBreakConfig breaks;
    plan::WarningCode code;
  };
  const Case cases[] = {
      {air_breaks(20.0, 5.0, 7), plan::WarningCode::AirBreakGasIndexOutOfRange},
      {air_breaks(0.0, 5.0, 0), plan::WarningCode::AirBreakDurationsNotPositive},
      {air_breaks(20.0, std::nan(""), 0), plan::WarningCode::AirBreakDurationsNotPositive},
      {air_breaks(20.0, 5.0, std::nullopt), plan::WarningCode::AirBreakNeedsBreakGas},
  };
  for (const auto& c : cases) {
    Ascent ascent;
    ascent.depth_m = 6.0;
    ascent.gases = {kAir, kOxygen};
    ascent.current = kOxygen;
    ascent.config.air_breaks = c.breaks;
    // The 26 m debt holds the diver at 6 m for 46 minutes, well past the 20-minute interval, so a
    // break that was wrongly allowed would show up in the rows.
    ascent.run_debt(26.0, DebtModel{.clear_m_per_min = 0.5, .clears_while_moving = false});
    ASSERT_EQ(ascent.warnings.size(), 1u);
    EXPECT_EQ(ascent.warnings[0].code, c.code);
    for (const auto& row : ascent.rows) EXPECT_EQ(row.gas, "100%");  // no breaks
  }
}

// In the second case the ceiling falls from 21 m to 18 m during the stop at 21 m. A ceiling of 20
// m does not release the diver even though the target is 20 m, because it rounds up to 21 m on the
// stop grid; the hold lasts until 18 m is permitted. The target itself need not lie on the grid.
TEST(AscentScheduler, AnIntermediateAscentEndsAtItsTarget) {
  struct Case {
    double debt_m;
    std::string expected;
    bool stop_made;
  };
  const Case cases[] = {
      {0.0, "A27 A24 A21 A20", false},
      {26.0, "A27 S27x2 A24 S24x3 A21 S21x3 A20", true},
  };
  for (const auto& c : cases) {
    Ascent ascent;
    ascent.depth_m = 30.0;
    ascent.target_m = 20.0;
    ascent.is_final = false;
    // Set on purpose: an ascent that is not final must ignore the safety stop.
    ascent.config.safety_stop = input::SafetyStopConfig{5.0, 3.0};
    EXPECT_EQ(ascent.run_debt(c.debt_m, DebtModel{.clear_m_per_min = 1.0, .clears_while_moving = false}), c.stop_made);
    EXPECT_EQ(outline(ascent.rows), c.expected);
    EXPECT_EQ(ascent.depth_m, 20.0);
  }
}

// The scheduler bounds its passes so that a ceiling that never clears cannot loop forever. On
// reaching the limit it leaves the diver at the current depth, keeps the rows written so far, adds
// a warning and records why there is no schedule.
TEST(AscentScheduler, GivesUpWhenDecompressionNeverClears) {
  Ascent ascent;
  ascent.depth_m = 21.0;
  ascent.config.min_stop_time_min = 0.5;
  EXPECT_TRUE(ascent.run_debt(20.0, DebtModel{.clear_m_per_min = 0.0}));
  ASSERT_EQ(ascent.warnings.size(), 1u);
  EXPECT_EQ(ascent.warnings[0].code, plan::WarningCode::DecompressionDoesNotClear);
  ASSERT_TRUE(ascent.unresolvable.has_value());
  EXPECT_EQ(ascent.unresolvable->reason, plan::UnresolvableKind::DecoNeverClears);
  EXPECT_EQ(ascent.unresolvable->depth_m, 21.0);
  EXPECT_EQ(ascent.unresolvable->detail,
            "Decompression never clears at 21 m on the configured gradient factors and available gas, so this "
            "dive has no schedule: the surfacing ceiling stays above the stop however long the diver waits. "
            "Raise GF_high or add a higher-O\u2082 decompression gas.");
  EXPECT_EQ(ascent.rows.size(), kAscentPassLimit);
  EXPECT_EQ(ascent.depth_m, 21.0);
  // Half-minute slices are summed over the whole pass limit, so the tolerance allows for
  // accumulated rounding.
  EXPECT_NEAR(ascent.runtime_min, kAscentPassLimit * 0.5, 1e-6);

  // Passes spent on tiny stop slices say so, rather than blaming the gradient factors.
  Ascent tiny;
  tiny.depth_m = 21.0;
  tiny.config.min_stop_time_min = 0.001;
  // Each slice clears 0.00001 m, so 50000 of them clear 0.5 m. The ceiling ends at 19.5 m, still
  // above the 18 m needed to leave 21 m, although it is falling; that is why the reason text
  // differs from the first case.
  EXPECT_TRUE(tiny.run_debt(20.0, DebtModel{.clear_m_per_min = 0.01}));
  ASSERT_TRUE(tiny.unresolvable.has_value());
  EXPECT_EQ(tiny.unresolvable->reason, plan::UnresolvableKind::DecoNeverClears);
  EXPECT_EQ(tiny.unresolvable->depth_m, 21.0);
  EXPECT_EQ(tiny.unresolvable->detail,
            "The ascent stopped at 21 m after 50000 steps, so this dive has no schedule: with a minimum stop time of "
            "0.001 min and a stop spacing of 3.0 m each step is too small to reach the surface. Raise the minimum "
            "stop time or the stop spacing and plan again.");
  EXPECT_NEAR(tiny.runtime_min, kAscentPassLimit * 0.001, 1e-6);

  // An earlier reason stays; the warning is added all the same.
  Ascent again;
  again.depth_m = 21.0;
  // With no time to hold, the passes write no rows, yet they still count towards the limit, so the
  // run ends.
  again.config.min_stop_time_min = 0.0;  // stop passes hold no time
  again.unresolvable = plan::UnresolvableReason{plan::UnresolvableKind::NoBreathableGas, "earlier", std::nullopt};
  EXPECT_TRUE(again.run_debt(20.0, DebtModel{.clear_m_per_min = 0.0}));
  EXPECT_EQ(again.unresolvable->detail, "earlier");
  EXPECT_EQ(again.warnings.size(), 1u);
  EXPECT_TRUE(again.rows.empty());
}

// Checks properties of a realistic schedule rather than exact rows: depth never increases, stops
// lie on the 3 m grid, and stops after the switch are on the richer gas.
TEST(AscentScheduler, PlansADecompressionAscentWithZhl16c) {
  const buhlmann::Zhl16c model;
  buhlmann::BuhlmannTissues tissues = model.initial_state(kSea);
  const double amb = kSea + 40.0 * kSalt;
  // Loads the tissues with 30 minutes at 40 m on air. The inspired nitrogen is 0.79 of ambient
  // less 0.0627 bar, the same form as the row's nitrogen figure, and helium is zero.
  model.step(tissues, 30.0, 0.79 * (amb - 0.0627), 0.0, amb);
  Ascent ascent;
  ascent.depth_m = 40.0;
  ascent.gases = {kAir, kEan50};
  ascent.config.include_tissues = true;
  EXPECT_TRUE(ascent.run(model, tissues));
  EXPECT_EQ(ascent.depth_m, 0.0);
  EXPECT_TRUE(ascent.warnings.empty());
  double depth = 40.0;
  bool on_ean50 = false;
  for (const auto& row : ascent.rows) {
    // Equal depths are allowed, since stops and switches repeat the depth of the leg before them.
    EXPECT_LE(row.depth_m, depth);
    depth = row.depth_m;
    if (row.step_type == StepType::Stop) {
      EXPECT_EQ(std::fmod(row.depth_m, 3.0), 0.0);
      EXPECT_LE(row.depth_m, 21.0 + 18.0);
    }
    if (row.step_type == StepType::GasSwitch) {
      EXPECT_EQ(row.depth_m, 21.0);
      on_ean50 = true;
    }
    if (on_ean50 && row.step_type == StepType::Stop) {
      EXPECT_EQ(row.gas, "50%");
    }
    ASSERT_TRUE(row.tissues.has_value());
  }
  EXPECT_TRUE(on_ean50);
  // The diver surfaces within gf high.
  EXPECT_LE(model.ceiling_pressure(tissues, 0.85, kSea), kSea + 1e-9);
  EXPECT_GT(ascent.oxygen.cns_percent, 0.0);
}


// The 7.5 m ceiling sets the first stop at 9 m, and the setpoint change is written there before
// the stop row so that the whole stop uses the new value. The change takes no time and has no gas
// detail.
TEST(AscentScheduler, SwitchesToTheDecoSetpointAtTheFirstStopOnTheLoop) {
  Ascent ascent;
  ascent.depth_m = 12.0;
  ascent.config.ccr_mode = true;
  ascent.config.ccr_deco_setpoint_bar = 1.3;
  const gas::ResolvedGas diluent = make_gas(0.21, 0.0, GasUseType::CcrDiluent, 1.4);
  ascent.gases = {diluent, kEan50};
  // The current gas is deliberately not the diluent: on the loop, the rows must still name the
  // diluent.
  ascent.current = kEan50;
  EXPECT_TRUE(ascent.run_debt(7.5, DebtModel{.clear_m_per_min = 2.0}));
  ASSERT_GE(ascent.rows.size(), 2u);
  EXPECT_EQ(outline(ascent.rows).substr(0, 12), "A9 SP9 S9 A6") << outline(ascent.rows);
  const RuntimeRow& change = ascent.rows[1];
  EXPECT_EQ(change.step_type, StepType::SetpointSwitch);
  EXPECT_EQ(change.ppo2, 1.3);
  EXPECT_EQ(change.mode, core::CircuitMode::CC);
  EXPECT_EQ(change.gas, "air");
  EXPECT_EQ(change.time_min, ascent.rows[0].time_min);
  EXPECT_FALSE(change.gas_detail.has_value());
  EXPECT_EQ(ascent.setpoint_bar, 1.3);
  for (const auto& row : ascent.rows) {
    EXPECT_EQ(row.mode, core::CircuitMode::CC);
    EXPECT_EQ(row.gas, "air");  // the loop's diluent names every row
  }
  // The stops are breathed at the deco setpoint.
  EXPECT_NEAR(*ascent.rows[2].ppo2, 1.3, 1e-12);
  EXPECT_TRUE(ascent.warnings.empty());
}

// At 30 m air gives about 0.85 bar of oxygen, and it stays above the 0.7 bar setpoint at 27 m and
// 24 m. The condition therefore holds over several rows, yet it must be reported once.
TEST(AscentScheduler, WarnsOnceWhenTheDiluentAloneExceedsTheSetpoint) {
  Ascent ascent;
  ascent.depth_m = 30.0;
  ascent.config.ccr_mode = true;
  ascent.config.ccr_setpoints = {input::CcrSetpoint{0.7, input::SetpointSwitch::at_depth(0.0)}};
  ascent.setpoint_bar = 0.7;
  ascent.gases = {make_gas(0.21, 0.0, GasUseType::CcrDiluent, 1.4)};
  ascent.current = ascent.gases[0];
  EXPECT_TRUE(ascent.run_debt(28.0));
  ASSERT_EQ(ascent.warnings.size(), 1u);
  EXPECT_EQ(ascent.warnings[0].code, plan::WarningCode::DiluentPpo2AboveSetpoint);
}

// On the loop a diluent change follows the same timing as an open-circuit switch: it is made on
// arrival at its 30 m switch depth, takes one minute before the first stop, and leaves the
// arriving leg on the old diluent.
TEST(AscentScheduler, ChangesTheDiluentWhereABetterOneBecomesUsable) {
  Ascent ascent;
  ascent.depth_m = 36.0;
  ascent.config.ccr_mode = true;
  const gas::ResolvedGas deep = make_gas(0.10, 0.50, GasUseType::CcrDiluent, 1.4);
  const gas::ResolvedGas shallow = make_gas(0.21, 0.35, GasUseType::CcrDiluent, 1.4, 30.0);
  ascent.gases = {deep, shallow};
  ascent.current = deep;
  ascent.run_debt(0.0);
  const std::string text = outline(ascent.rows);
  EXPECT_EQ(text.substr(0, 15), "A33 A30 G30 A27") << text;
  const RuntimeRow& change = ascent.rows[2];
  EXPECT_EQ(change.gas, "21/35");
  EXPECT_EQ(change.mode, core::CircuitMode::CC);
  EXPECT_NEAR(change.time_min - ascent.rows[1].time_min, 1.0, 1e-12);
  EXPECT_TRUE(change.gas_detail.has_value());
  EXPECT_EQ(ascent.rows[1].gas, "10/50");
  EXPECT_EQ(ascent.rows[3].gas, "21/35");
}

// On the loop a break lowers the setpoint instead of changing gas, so a missing break gas index is
// accepted without a warning. Two minutes at 1.3 bar are followed by one at 0.7 bar. By then the
// ceiling has gone from 4.5 m to 3 m, so row 3 is the leg to 3 m, back at 1.3 bar.
TEST(AscentScheduler, BreaksOnTheLoopAtTheBreakSetpoint) {
  Ascent ascent;
  ascent.depth_m = 6.0;
  ascent.config.ccr_mode = true;
  ascent.config.ccr_deco_setpoint_bar = 1.3;
  // Starting at the deco setpoint means that no setpoint switch row is written, which would shift
  // the row indices below.
  ascent.setpoint_bar = 1.3;
  auto breaks = air_breaks(2.0, 1.0, std::nullopt);
  breaks.break_setpoint_bar = 0.7;
  ascent.config.air_breaks = breaks;
  ascent.gases = {make_gas(0.21, 0.0, GasUseType::CcrDiluent, 1.4)};
  ascent.current = ascent.gases[0];
  ascent.run_debt(4.5, DebtModel{.clear_m_per_min = 0.5, .clears_while_moving = false});
  EXPECT_TRUE(ascent.warnings.empty());
  ASSERT_GE(ascent.rows.size(), 4u);
  EXPECT_NEAR(*ascent.rows[0].ppo2, 1.3, 1e-12);
  EXPECT_NEAR(*ascent.rows[1].ppo2, 1.3, 1e-12);
  EXPECT_NEAR(*ascent.rows[2].ppo2, 0.7, 1e-12);
  EXPECT_EQ(ascent.rows[2].mode, core::CircuitMode::CC);
  EXPECT_NEAR(*ascent.rows[3].ppo2, 1.3, 1e-12);
}


// The switch at 21 m takes helium from 45 % to none, far beyond the limit of 10. The rules are
// configured in both passes, so the difference in warnings comes from check_switches alone.
TEST(AscentScheduler, ChecksGasSwitchesForCounterDiffusionWhenAsked) {
  for (const bool check : {false, true}) {
    Ascent ascent;
    ascent.depth_m = 27.0;
    const gas::ResolvedGas trimix = make_gas(0.18, 0.45, GasUseType::BottomGas, 1.4);
    ascent.gases = {trimix, kEan50};
    ascent.current = trimix;
    ascent.check_switches = check;
    input::IcdCheckConfig rules;
    rules.check_he_fraction_decrease = true;
    rules.max_he_fraction_decrease = 10.0;
    rules.min_depth_m = 0.0;
    ascent.config.icd_config = rules;
    ascent.run_debt(0.0);
    std::size_t found = 0;
    for (const auto& warning : ascent.warnings) found += warning.code == plan::WarningCode::IsobaricCounterDiffusion;
    EXPECT_EQ(found, check ? 1u : 0u) << check;
  }
}

}  // namespace
}  // namespace benthorix::engine::planner
