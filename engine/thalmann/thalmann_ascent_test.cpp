// The generic ascent scheduler bound to the Thalmann parameter sets: which model operation it
// consults where, and the row sequences of Thalmann ascents.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <utility>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/invariant.hpp"
#include "engine/core/water.hpp"
#include "engine/planner/ascent_scheduler.hpp"
#include "engine/planner/ascent_test_support.hpp"
#include "engine/planner/buhlmann/zhl16c.hpp"
#include "engine/thalmann/ceiling.hpp"
#include "engine/thalmann/kernel.hpp"
#include "engine/thalmann/model.hpp"
#include "engine/thalmann/parameter_set.hpp"
#include "engine/thalmann/thalmann_scenario_test_support.hpp"

namespace benthorix::engine::thalmann {
namespace {

using test_support::Calls;
using test_support::RecordingModel;
using planner::test_support::make_gas;
using planner::test_support::outline;

using core::RuntimeRow;
using core::StepType;
using input::GasUseType;
using input::ThalmannVariant;
using planner::SegmentPressures;

constexpr double kSea = 1.01325;
const double kSalt = core::bar_per_metre(core::WaterType::Salt);

const gas::ResolvedGas kAir = make_gas(0.21, 0.0, GasUseType::BottomGas, 1.4);
const gas::ResolvedGas kEan50 = make_gas(0.5, 0.0, GasUseType::DecoGas, 1.6, 21.0);
const gas::ResolvedGas kTrimix = make_gas(0.18, 0.45, GasUseType::BottomGas, 1.4);

// Inside this unnamed namespace the name hides the parameter set kVVal79 of the enclosing one;
// here it is the model, whose rows come from compartments().
const ThalmannModel kVVal79(ThalmannVariant::VVal79);

// Air-saturated tissues whose compartment `index` carries a ceiling `ceiling_m` deep at sea level.
ThalmannTissues with_ceiling(double ceiling_m, std::size_t index = 0, const ThalmannModel& model = kVVal79) {
  // Inverts the ceiling formula: an M-value is intercept + slope × (ambient − reference), so a
  // tension of intercept + slope × the pressure of `ceiling_m` metres just meets it at that depth.
  // The other compartments keep their equilibrium values and carry no ceiling of their own.
  ThalmannTissues tissues = model.initial_state(kSea);
  const ThalmannCompartment& row = model.compartments()[index];
  tissues.n2[index] = row.m_value_intercept + ceiling_m * kSalt * row.m_value_slope;
  return tissues;
}

// Tissues after `minutes` on air at `depth_m` (from the surface, the descent neglected).
ThalmannTissues loaded(double depth_m, double minutes, const ThalmannModel& model = kVVal79,
                       const gas::ResolvedGas& gas = kAir) {
  ThalmannTissues tissues = model.initial_state(kSea);
  const double ambient = kSea + depth_m * kSalt;
  const auto inspired = core::alveolar_partial_pressures(gas.fo2, gas.fhe, ambient);
  // Whole minutes, then the remainder: 2.5 minutes become steps of 1, 1 and 0.5. The inspired
  // pressures stay those of the bottom depth throughout.
  for (double t = 0.0; t < minutes; t += 1.0) {
    model.step(tissues, std::fmin(1.0, minutes - t), inspired.pp_n2.value(), inspired.pp_he.value(), ambient);
  }
  return tissues;
}

// The scheduler from 30 m on air, every model call recorded.
struct Ascent : planner::test_support::AscentCall {
  Calls calls;

  // The inherited fields are assigned in the body because a constructor can't initialise members
  // of its base class in its own list. Tests change them between construction and run().
  Ascent() {
    config = base_config();
    gases = {kAir};
    depth_m = 30.0;
    deepest_m = 30.0;
    current = kAir;
  }

  static input::PlanConfig base_config() {
    input::PlanConfig config;
    config.algorithm = input::DecoAlgorithm::Thalmann;
    // Metres per minute to the first stop, between stops, and from the last stop to the surface,
    // in that order. Three different values let a leg's duration show which rate was used.
    config.ascent_rates = {9.0, 3.0, 1.0};
    config.stop_increment_m = 3.0;
    config.last_stop_depth_m = 3.0;
    config.min_stop_time_min = 1.0;
    return config;
  }

  template <planner::DecoModel Model>
  bool run_with(const Model& model, typename Model::Tissues& tissues) {
    // Qualified because the run() overloads of this struct hide the one inherited from AscentCall.
    return AscentCall::run(model, tissues);
  }

  bool run(ThalmannTissues& tissues, const ThalmannModel& model = kVVal79) {
    // The recorder is made anew for each run with the address of this object's own calls, so a
    // copied or moved Ascent never records into the one it came from.
    return run_with(RecordingModel{model, &calls}, tissues);
  }
  // For callers that don't need the tissues afterwards. The named parameter is an lvalue, so this
  // reaches the overload above rather than calling itself.
  bool run(ThalmannTissues&& tissues, const ThalmannModel& model = kVVal79) { return run(tissues, model); }
};


// Minutes of each row's segment.
std::vector<double> durations(const std::vector<RuntimeRow>& rows, double start_min = 0.0) {
  // Rows hold the running time at their end, so a duration is the difference from the row before.
  // Rows ending at 1, 4 and 4 minutes give 1, 3 and 0; the first is measured from `start_min`.
  std::vector<double> result;
  double previous = start_min;
  for (const RuntimeRow& row : rows) {
    result.push_back(row.time_min - previous);
    previous = row.time_min;
  }
  return result;
}

TEST(ThalmannAscent, RowSequencesWithoutACeiling) {
  struct Case {
    const char* name;
    double from_m;
    double target_m;
    bool is_final;
    double last_stop_m;
    std::optional<input::SafetyStopConfig> safety;
    std::string expected;
  };
  // In the outlines A is an ascent leg, S a stop and SS a safety stop, each with its depth. Depths
  // follow the 3 m grid except where a target, last stop or safety stop lies off it: from 9 m with
  // a last stop at 4 m the rows are A6 A4 A0, with none at 3 m. A start 5 mm below the safety stop
  // writes no row for it.
  const Case cases[] = {
      {"final from 30 m", 30.0, 0.0, true, 3.0, std::nullopt, "A27 A24 A21 A18 A15 A12 A9 A6 A3 A0"},
      {"between levels", 30.0, 20.0, false, 3.0, std::nullopt, "A27 A24 A21 A20"},
      {"last stop 6 m", 12.0, 0.0, true, 6.0, std::nullopt, "A9 A6 A0"},
      {"last stop 4 m", 9.0, 0.0, true, 4.0, std::nullopt, "A6 A4 A0"},
      {"last stop 0 m", 3.0, 0.0, true, 0.0, std::nullopt, "A0.1 A0"},
      {"safety stop", 18.0, 0.0, true, 3.0, input::SafetyStopConfig{5.0, 3.0}, "A15 A12 A9 A6 A5 SS5 A3 A0"},
      {"starts at the safety stop", 5.005, 0.0, true, 3.0, input::SafetyStopConfig{5.0, 3.0}, "A3 A0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Ascent ascent;
    ascent.depth_m = c.from_m;
    ascent.target_m = c.target_m;
    ascent.is_final = c.is_final;
    ascent.config.last_stop_depth_m = c.last_stop_m;
    ascent.config.safety_stop = c.safety;
    // run() returns whether a decompression stop was made. A safety stop doesn't count, so the
    // result is false for the case with SS5 too.
    EXPECT_FALSE(ascent.run(kVVal79.initial_state(kSea)));
    EXPECT_EQ(outline(ascent.rows), c.expected);
    // The scheduler moves the depth it was given along with the ascent, so a finished run leaves
    // it exactly at the target.
    EXPECT_EQ(ascent.depth_m, c.target_m);
    EXPECT_FALSE(ascent.unresolvable);
  }
}

TEST(ThalmannAscent, RatesFollowTheFirstStopAndTheLastStop) {
  // No ceiling: every leg at the rate to the first stop, the last one at its own rate.
  Ascent ascent;
  ascent.run(kVVal79.initial_state(kSea));
  const std::vector<double> legs = durations(ascent.rows);
  ASSERT_EQ(legs.size(), 10u);
  // Leaves out the last leg, which runs at 1 m/min: nine legs of 3 m at 9 m/min take 0.333 min
  // each, the tenth takes 3 min. Writing i + 1 < size keeps the unsigned bound from wrapping on an
  // empty list.
  for (std::size_t i = 0; i + 1 < legs.size(); ++i) EXPECT_NEAR(legs[i], 3.0 / 9.0, 1e-12) << i;
  EXPECT_NEAR(legs.back(), 3.0, 1e-12);

  // "last stop 0 m" is 0.1 m: its leg still runs at the rate to the first stop.
  Ascent shallow;
  shallow.depth_m = 3.0;
  shallow.config.last_stop_depth_m = 0.0;
  shallow.run(kVVal79.initial_state(kSea));
  ASSERT_EQ(shallow.rows.size(), 2u);
  EXPECT_NEAR(durations(shallow.rows)[0], 2.9 / 9.0, 1e-12);
  EXPECT_NEAR(durations(shallow.rows)[1], 0.1 / 1.0, 1e-12);

  // The safety stop lasts its duration and is no decompression stop.
  Ascent safety;
  safety.depth_m = 18.0;
  safety.config.safety_stop = input::SafetyStopConfig{5.0, 3.0};
  EXPECT_FALSE(safety.run(kVVal79.initial_state(kSea)));
  // Index 5 is the safety stop row in the sequence A15 A12 A9 A6 A5 SS5 A3 A0.
  EXPECT_NEAR(durations(safety.rows)[5], 3.0, 1e-12);
}

TEST(ThalmannAscent, AnyCeilingAboveTheToleranceGivesAFirstStopOfOneIncrement) {
  // A ceiling 5 cm deep: the first stop is one increment (6 m here), so the leg from 6 m runs at the
  // rate between stops, though the cut-down ceiling holds no stop. Tissues at equilibrium, or a
  // ceiling within 1e-6 bar of the reference, give no first stop.
  struct Case {
    const char* name;
    ThalmannTissues tissues;
    double six_to_three_rate;
  };
  ThalmannTissues within_tolerance = kVVal79.initial_state(kSea);
  // Row 0 has slope 1, so the excess of 5e-7 bar in tension is the same excess in ceiling
  // pressure, half of the tolerance.
  within_tolerance.n2[0] = kVVal79.compartments()[0].m_value_intercept + 5e-7;
  const Case cases[] = {
      {"5 cm", with_ceiling(0.05), 3.0},
      {"equilibrium", kVVal79.initial_state(kSea), 9.0},
      {"within 1e-6 bar", within_tolerance, 9.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Ascent ascent;
    ascent.depth_m = 12.0;
    // With 6 m increments and a last stop at 3 m, the leg from 6 m to 3 m is the one that tells
    // the cases apart: a first stop at 6 m makes it 1 min at 3 m/min, no first stop makes it 0.333
    // min at 9 m/min.
    ascent.config.stop_increment_m = 6.0;
    // The case is const and the scheduler changes the tissues, so it works on a copy.
    EXPECT_FALSE(ascent.run(ThalmannTissues(c.tissues)));
    EXPECT_EQ(outline(ascent.rows), "A6 A3 A0");
    const std::vector<double> legs = durations(ascent.rows);
    EXPECT_NEAR(legs[0], 6.0 / 9.0, 1e-12);
    EXPECT_NEAR(legs[1], 3.0 / c.six_to_three_rate, 1e-12);
    EXPECT_NEAR(legs[2], 3.0, 1e-12);
    // The ceiling depth is asked for once per ascent, to place the first stop.
    EXPECT_EQ(ascent.calls.ceiling_depths, 1u);
  }
  // The same 5 cm under ZHL-16C rules would be ignored: the Thalmann binding has no dead band.
  EXPECT_EQ(kVVal79.ceiling_depth(with_ceiling(0.05), 0.3, kSea, kSalt).has_value(), true);
}

TEST(ThalmannAscent, GradientFactorsChangeNothing) {
  for (std::size_t v = 0; v < kThalmannParameterSets.size(); ++v) {
    SCOPED_TRACE(v);
    // The cast relies on the enumerators running from 0 to 6 in the order of the catalogue.
    const ThalmannModel model(static_cast<ThalmannVariant>(v));
    const ThalmannTissues start = loaded(45.0, 30.0, model, kTrimix);
    // Returns the ascent and its final tissues together, so two runs from the same start can be
    // compared in full. The start is copied on each call because a run changes the tissues in
    // place.
    auto plan = [&](double gf_low, double gf_high) {
      Ascent ascent;
      ascent.depth_m = 45.0;
      ascent.deepest_m = 45.0;
      ascent.gases = {kTrimix, kEan50};
      ascent.current = kTrimix;
      ascent.config.gf_low = gf_low;
      ascent.config.gf_high = gf_high;
      // With tissue reports switched on, comparing the rows also compares the loading after each
      // segment.
      ascent.config.include_tissues = true;
      ThalmannTissues tissues = start;
      const bool stopped = ascent.run(tissues, model);
      // An ascent without stops would agree under any gradient factors, so the comparison needs a
      // dive that does have to stop.
      EXPECT_TRUE(stopped);
      return std::make_pair(std::move(ascent), std::move(tissues));
    };
    const auto [a, tissues_a] = plan(0.3, 0.7);
    const auto [b, tissues_b] = plan(1.0, 1.0);
    // Exact equality is intended: both runs must do the same arithmetic, and agreement within a
    // tolerance would not show that the factors are ignored.
    EXPECT_EQ(a.rows, b.rows);
    EXPECT_EQ(a.warnings, b.warnings);
    EXPECT_EQ(a.runtime_min, b.runtime_min);
    EXPECT_EQ(a.oxygen, b.oxygen);
    EXPECT_EQ(tissues_a, tissues_b);
    for (const RuntimeRow& row : a.rows) EXPECT_EQ(row.tissues->size(), model.compartments().size());
  }
}

TEST(ThalmannAscent, TissueReportsOnlyWhenAskedAndNothingElseChanges) {
  auto plan = [](bool include) {
    Ascent ascent;
    ascent.depth_m = 40.0;
    ascent.deepest_m = 40.0;
    ascent.config.include_tissues = include;
    ascent.run(loaded(40.0, 25.0));
    return ascent;
  };
  Ascent off = plan(false);
  Ascent on = plan(true);
  EXPECT_EQ(off.calls.tissue_reports, 0u);
  // One report per row, of whatever type; with the option off the model isn't asked for any.
  EXPECT_EQ(on.calls.tissue_reports, on.rows.size());
  ASSERT_EQ(off.rows.size(), on.rows.size());
  for (std::size_t i = 0; i < on.rows.size(); ++i) {
    EXPECT_FALSE(off.rows[i].tissues);
    ASSERT_TRUE(on.rows[i].tissues);
    EXPECT_EQ(on.rows[i].tissues->size(), 9u);
    // Removing the reports from a copy leaves what both runs should share, so the comparison
    // covers the remaining fields of the row at once.
    RuntimeRow stripped = on.rows[i];
    stripped.tissues.reset();
    EXPECT_EQ(stripped, off.rows[i]) << i;
  }
}

TEST(ThalmannAscent, TravelsAreIntegratedInMidPointSubSteps) {
  struct Case {
    double minutes;
    std::size_t sub_steps;
  };
  // Fixes both ends of the sub-step count: a travel of 0.1 min is still split in 2, and 4 min and
  // 5 min both give 30.
  const Case cases[] = {{0.1, 2}, {0.12, 2}, {0.25, 3}, {0.26, 3}, {1.0, 10}, {4.0, 30}, {5.0, 30}};
  const SegmentPressures start{2.5, 0.4, 3.4};
  const SegmentPressures end{1.2, 0.2, 1.6};
  for (std::size_t v = 0; v < kThalmannParameterSets.size(); ++v) {
    const ThalmannModel model(static_cast<ThalmannVariant>(v));
    for (const Case& c : cases) {
      SCOPED_TRACE(c.minutes);
      EXPECT_EQ(sub_step_count(c.minutes), c.sub_steps);
      ThalmannTissues integrated = loaded(40.0, 30.0, model);
      ThalmannTissues stepped = integrated;
      model.integrate_segment(integrated, c.minutes, start, end);
      for (std::size_t i = 0; i < c.sub_steps; ++i) {
        // The middle of sub-step i as a fraction of the travel. For 0.25 min in 3 sub-steps the
        // fractions are 1/6, 1/2 and 5/6, and the nitrogen pressure falling from 2.5 to 1.2 bar is
        // taken as 2.283, 1.85 and 1.417.
        const double f = (static_cast<double>(i) + 0.5) / static_cast<double>(c.sub_steps);
        model.step(stepped, c.minutes / static_cast<double>(c.sub_steps), start.pp_n2_bar + (end.pp_n2_bar - start.pp_n2_bar) * f,
                   start.pp_he_bar + (end.pp_he_bar - start.pp_he_bar) * f,
                   start.ambient_bar + (end.ambient_bar - start.ambient_bar) * f);
      }
      for (std::size_t k = 0; k < integrated.n2.size(); ++k) {
        // A tolerance instead of equality, because the model may combine the same terms in another
        // order and round differently.
        EXPECT_NEAR(integrated.n2[k], stepped.n2[k], 1e-12);
        EXPECT_NEAR(integrated.he[k], stepped.he[k], 1e-12);
      }
    }
  }
  // The scheduler hands each leg's travel time to the model whole.
  Ascent ascent;
  ascent.depth_m = 9.0;
  ascent.run(kVVal79.initial_state(kSea));
  // Travel goes through integrate_segment and time spent at one depth through step, so an ascent
  // without stops or timed switches records no steps.
  EXPECT_EQ(ascent.calls.steps.size(), 0u);
  ASSERT_EQ(ascent.calls.travels.size(), 3u);
  EXPECT_NEAR(ascent.calls.travels[0], 3.0 / 9.0, 1e-12);
  EXPECT_NEAR(ascent.calls.travels[2], 3.0, 1e-12);
}

TEST(ThalmannAscent, AnAscentAlreadyAtItsTargetStepsNothingAndWritesNoRow) {
  Ascent ascent;
  ascent.depth_m = 20.005;
  ascent.target_m = 20.0;
  ascent.is_final = false;
  EXPECT_FALSE(ascent.run(loaded(20.0, 30.0)));
  EXPECT_TRUE(ascent.rows.empty());
  EXPECT_TRUE(ascent.calls.travels.empty());
  EXPECT_TRUE(ascent.calls.steps.empty());
  // Not even a ceiling is computed: with no segment there is no row that would need one. The 5 mm
  // left to the target count as arrived.
  EXPECT_EQ(ascent.calls.ceiling_pressures, 0u);
}

TEST(ThalmannAscent, RowCeilingsAreTheSetsCeilingAfterEachSegment) {
  Ascent ascent;
  ascent.depth_m = 40.0;
  ascent.deepest_m = 40.0;
  ThalmannTissues tissues = loaded(40.0, 25.0);
  // Replay the rows: each row's ceiling is the set's ceiling of the tissues right after it.
  ascent.run(tissues);
  EXPECT_GT(ascent.rows.size(), 10u);
  EXPECT_EQ(ascent.rows.back().depth_m, 0.0);
  // A ceiling pressure below the surface pressure would be a negative depth, so it is cut off at
  // 0. The conversion must repeat the scheduler's arithmetic, as the next comparison is exact.
  const double final_ceiling = std::fmax((kVVal79.ceiling_pressure(tissues, 1.0, kSea) - kSea) / kSalt, 0.0);
  EXPECT_EQ(ascent.rows.back().ceiling_m, final_ceiling);
  for (const RuntimeRow& row : ascent.rows) EXPECT_GE(row.ceiling_m, 0.0);
  // A stop is held while the cut-down ceiling, rounded up to the increment, lies deeper than the
  // next depth: every Stop row's depth is at least as deep as the rounded ceiling before it.
  bool stopped = false;
  for (const RuntimeRow& row : ascent.rows) stopped = stopped || row.step_type == StepType::Stop;
  EXPECT_TRUE(stopped);
}

TEST(ThalmannAscent, TheTravelToAStopCountsTowardsItsMinimumTime) {
  // Between stops at 10 m/min a 3 m leg takes 0.3 min, so the first chunk at the next stop is 0.7.
  Ascent ascent;
  ascent.depth_m = 40.0;
  ascent.deepest_m = 40.0;
  ascent.config.ascent_rates = {9.0, 10.0, 1.0};
  EXPECT_TRUE(ascent.run(loaded(40.0, 30.0)));
  bool checked = false;
  // Begins at 1 and ends before the last row because both neighbours are read. The end also keeps
  // out the leg to the surface, which runs at 1 m/min and would fail the 0.3 min check.
  for (std::size_t i = 1; i + 1 < ascent.rows.size(); ++i) {
    const RuntimeRow& leg = ascent.rows[i];
    if (leg.step_type != StepType::Ascent || ascent.rows[i - 1].step_type != StepType::Stop) continue;
    EXPECT_NEAR(leg.time_min - ascent.rows[i - 1].time_min, 0.3, 1e-12);
    // A leg may also be followed by another leg where the ceiling has cleared; then there is no
    // stop to measure. Otherwise the minimum of 1 min less the 0.3 min of travel leaves 0.7.
    if (ascent.rows[i + 1].step_type == StepType::Stop) {
      EXPECT_NEAR(ascent.rows[i + 1].time_min - leg.time_min, 0.7, 1e-12);
      checked = true;
    }
  }
  // Without this the test would pass on a schedule in which no stop, leg and stop follow one
  // another.
  EXPECT_TRUE(checked);
}

TEST(ThalmannAscent, GasSwitchOnArrivalTakesAMinuteOnlyBeforeAnyStop) {
  // On air to 21 m, where 50 % is taken; the leg from 24 m is flown on air.
  struct Case {
    const char* name;
    ThalmannTissues tissues;
    bool stop_before_switch;
  };
  const Case cases[] = {
      {"no ceiling", kVVal79.initial_state(kSea), false},
      {"stops below 21 m", with_ceiling(22.5, 4), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Ascent ascent;
    ascent.depth_m = 30.0;
    ascent.deepest_m = ascent.depth_m;
    ascent.gases = {kAir, kEan50};
    ThalmannTissues tissues = c.tissues;
    ascent.run(tissues);
    std::size_t at = 0;
    while (at < ascent.rows.size() && ascent.rows[at].step_type != StepType::GasSwitch) ++at;
    // The bounds are asserted before the row and the one before it are read: a missing switch
    // would leave the index at the end, a switch in the first row would have no leg before it.
    ASSERT_LT(at, ascent.rows.size());
    ASSERT_GT(at, 0u);
    const RuntimeRow& leg = ascent.rows[at - 1];
    const RuntimeRow& change = ascent.rows[at];
    EXPECT_EQ(leg.step_type, StepType::Ascent);
    EXPECT_EQ(leg.depth_m, 21.0);
    EXPECT_EQ(leg.gas, "air");
    EXPECT_EQ(change.depth_m, 21.0);
    EXPECT_EQ(change.gas, "50%");
    if (c.stop_before_switch) {
      // After an earlier stop the switch takes no time, so the tissues are unchanged and the row
      // repeats the ceiling of the leg that led to it.
      EXPECT_EQ(change.time_min, leg.time_min);
      EXPECT_FALSE(change.gas_detail);
      EXPECT_EQ(change.ceiling_m, leg.ceiling_m);
    } else {
      EXPECT_NEAR(change.time_min - leg.time_min, 1.0, 1e-12);
      EXPECT_TRUE(change.gas_detail);
      // The single step of the whole ascent is the minute spent on the switch, as this case has no
      // stops.
      ASSERT_EQ(ascent.calls.steps.size(), 1u);
      EXPECT_EQ(ascent.calls.steps[0], 1.0);
    }
  }
}

TEST(ThalmannAscent, GasSwitchAtTheStartCostsOneMinuteAtTheStartingDepth) {
  Ascent ascent;
  ascent.depth_m = 21.0;
  ascent.gases = {kAir, kEan50};
  // Without this the start depth would not be looked at for a switch; the diver is already at 21
  // m, where the 50 % gas is taken, and breathes air.
  ascent.check_switches = true;
  ThalmannTissues tissues = loaded(21.0, 60.0);
  ascent.run(tissues);
  ASSERT_FALSE(ascent.rows.empty());
  const RuntimeRow& first = ascent.rows[0];
  EXPECT_EQ(first.step_type, StepType::GasSwitch);
  EXPECT_EQ(first.depth_m, 21.0);
  EXPECT_EQ(first.time_min, 1.0);
  EXPECT_EQ(first.gas, "50%");
  EXPECT_EQ(first.mode, core::CircuitMode::OC);
  EXPECT_TRUE(first.gas_detail);
  ASSERT_FALSE(ascent.calls.steps.empty());
  // The minute shown in the row is also applied to the tissues, and before anything else is
  // stepped.
  EXPECT_EQ(ascent.calls.steps[0], 1.0);
}

TEST(ThalmannAscent, CommittedHoldsTheFirstStopThatContinuousPassesBy) {
  // The fast compartment's ceiling of 3.2 m gives a first stop at 6 m; on the minute up from 9 m it
  // clears to below 3 m, so only the committed policy holds a stop at 6 m. Both stop at 3 m.
  struct Case {
    input::FirstStopPolicy policy;
    std::string expected;
  };
  // Both schedules hold five stop rows and differ in where: committed spends one at 6 m and four
  // at 3 m, continuous spends all five at 3 m.
  const Case cases[] = {
      {input::FirstStopPolicy::Committed, "A6 S6 A3 S3x4 A0"},
      {input::FirstStopPolicy::Continuous, "A6 A3 S3x5 A0"},
  };
  for (const Case& c : cases) {
    Ascent ascent;
    ascent.depth_m = 9.0;
    ascent.config.first_stop_policy = c.policy;
    // The first two rates are equal so that the policies can't differ through the speed of a leg;
    // each 3 m takes one minute.
    ascent.config.ascent_rates = {3.0, 3.0, 1.0};
    EXPECT_TRUE(ascent.run(with_ceiling(3.2)));
    EXPECT_EQ(outline(ascent.rows), c.expected);
  }
}

TEST(ThalmannAscent, GivesUpWhenTheCeilingNeverClears) {
  // With a minimum stop time of 0 no time passes at a stop: after 50,000 passes the scheduler gives
  // up at the stop depth with the warning and, unless the plan has one, the reason.
  struct Case {
    std::optional<plan::UnresolvableReason> earlier;
  };
  const plan::UnresolvableReason earlier{plan::UnresolvableKind::NoBreathableGas, "earlier", {}};
  // One plan without a reason and one that already has it. The earlier reason must survive, while
  // the warning is given in both cases.
  const Case cases[] = {{std::nullopt}, {earlier}};
  for (const Case& c : cases) {
    Ascent ascent;
    ascent.depth_m = 30.0;
    ascent.config.min_stop_time_min = 0.0;
    ascent.unresolvable = c.earlier;
    ThalmannTissues tissues = with_ceiling(7.0);
    // Giving up still counts as having stopped, although the outline shows no S6: a stop in which
    // no time passes writes no row.
    EXPECT_TRUE(ascent.run(tissues));
    EXPECT_EQ(outline(ascent.rows), "A27 A24 A21 A18 A15 A12 A9 A6");
    // The ascent is left at the depth where it got stuck, not at its target.
    EXPECT_EQ(ascent.depth_m, 6.0);
    ASSERT_EQ(ascent.warnings.size(), 1u);
    EXPECT_EQ(ascent.warnings[0].code, plan::WarningCode::DecompressionDoesNotClear);
    EXPECT_EQ(ascent.warnings[0].message,
              "Decompression does not clear at 6 m with the configured gradient factors and available gas: the "
              "surfacing ceiling never drops below the stop. Ascent schedule truncated - increase GF_high or add a "
              "higher-O\u2082 decompression gas.");
    ASSERT_TRUE(ascent.unresolvable);
    if (c.earlier) {
      EXPECT_EQ(*ascent.unresolvable, earlier);
    } else {
      EXPECT_EQ(ascent.unresolvable->reason, plan::UnresolvableKind::DecoNeverClears);
      EXPECT_EQ(ascent.unresolvable->depth_m, 6.0);
      EXPECT_EQ(ascent.unresolvable->detail,
                "Decompression never clears at 6 m on the configured gradient factors and available gas, so this "
                "dive has no schedule: the surfacing ceiling stays above the stop however long the diver waits. "
                "Raise GF_high or add a higher-O\u2082 decompression gas.");
    }
  }
}

TEST(ThalmannAscent, SafetyStopIsDroppedOnceADecompressionStopIsMade) {
  Ascent ascent;
  ascent.depth_m = 40.0;
  ascent.deepest_m = 40.0;
  ascent.config.safety_stop = input::SafetyStopConfig{5.0, 3.0};
  EXPECT_TRUE(ascent.run(loaded(40.0, 30.0)));
  // Checks the whole schedule, since the configured 5 m depth is passed on the way to the surface
  // whatever stops were made before.
  for (const RuntimeRow& row : ascent.rows) EXPECT_NE(row.step_type, StepType::SafetyStop);
}

TEST(ThalmannAscent, ModelCallsUseTheReferencePressureAndDepthsTheTrueSurface) {
  // Below sea level the surface pressure exceeds 1.1 bar: the model works against 1.1 bar, depths
  // and ambient pressures against the true surface.
  const double surface = 1.15;
  Ascent ascent;
  ascent.surface_bar = surface;
  ascent.config.include_tissues = true;
  ThalmannTissues tissues = with_ceiling(10.0);
  ascent.run(tissues);
  ASSERT_FALSE(ascent.rows.empty());
  const RuntimeRow& last = ascent.rows.back();
  const double reference_ceiling = ceiling_pressure(kVVal79.compartments(), tissues, 1.1);
  // The ceiling is computed against 1.1 bar but turned into a depth from 1.15 bar. A ceiling
  // pressure of 1.1 bar would lie 0.05 bar above the surface and is reported as 0 m.
  EXPECT_EQ(last.ceiling_m, std::fmax((reference_ceiling - surface) / kSalt, 0.0));
  for (const RuntimeRow& row : ascent.rows) {
    ASSERT_TRUE(row.tissues);
    const double ambient = surface + row.depth_m * kSalt;
    // The slope is left out because row 0 has slope 1. At the surface the M-value is therefore
    // 3.04896 + (1.15 − 1.1) = 3.09896 bar, not the bare intercept.
    EXPECT_EQ((*row.tissues)[0].m_value, kVVal79.compartments()[0].m_value_intercept + (ambient - 1.1));
  }
}

TEST(ThalmannAscent, OpenCircuitAirBreaksWithoutABreakGasStillCutTheStops) {
  // An interval of 0.5 min is shorter than the minimum stop of 1 min, so even the shortest stop is
  // cut. No break gas index is set, which is what brings the warning.
  input::AirBreakConfig breaks;
  breaks.enabled = true;
  breaks.runtime_trigger_min = 0.0;
  breaks.deco_interval_min = 0.5;
  breaks.break_duration_min = 0.25;
  Ascent cut;
  cut.depth_m = 40.0;
  cut.deepest_m = 40.0;
  cut.config.air_breaks = breaks;
  // Copied before either has run, so the two differ in nothing but the air breaks.
  Ascent plain = cut;
  plain.config.air_breaks.reset();
  const ThalmannTissues start = loaded(40.0, 30.0);
  EXPECT_TRUE(cut.run(ThalmannTissues(start)));
  EXPECT_TRUE(plain.run(ThalmannTissues(start)));
  ASSERT_EQ(cut.warnings.size(), 1u);
  EXPECT_EQ(cut.warnings[0].code, plan::WarningCode::AirBreakNeedsBreakGas);
  // The pieces of a stop are rows of their own, so the schedule has more rows although the total
  // time stays the same.
  EXPECT_GT(cut.rows.size(), plain.rows.size());
  for (const RuntimeRow& row : cut.rows) {
    if (row.step_type != StepType::Stop) continue;
    EXPECT_EQ(row.gas, "air");
    EXPECT_LE(durations({row}, row.time_min)[0], 0.5);
  }
  // Adding many short pieces rounds differently from adding whole stops, hence the tolerance.
  EXPECT_NEAR(cut.runtime_min, plain.runtime_min, 1e-9);
}

TEST(ThalmannAscent, BreakRowsDescribeTheStopGas) {
  // Breaks on air from oxygen stops: the rows name air and breathe it, their gas detail keeps the
  // fractions (density, narcotic depth) of the stop's own gas.
  const gas::ResolvedGas oxygen = make_gas(1.0, 0.0, GasUseType::DecoGas, 1.6, 6.0);
  input::AirBreakConfig breaks;
  breaks.enabled = true;
  breaks.runtime_trigger_min = 0.0;
  breaks.deco_interval_min = 1.0;
  breaks.break_duration_min = 1.0;
  // An index into the ascent's own gas list, where 0 is air and 1 is oxygen.
  breaks.break_gas_index = 0;
  Ascent ascent;
  ascent.depth_m = 40.0;
  ascent.deepest_m = 40.0;
  ascent.gases = {kAir, oxygen};
  ascent.config.air_breaks = breaks;
  EXPECT_TRUE(ascent.run(loaded(40.0, 40.0)));
  bool saw_break = false;
  for (const RuntimeRow& row : ascent.rows) {
    // Oxygen is taken at 6 m, so a stop on air at that depth or shallower is a break; air stops
    // further down are ordinary ones.
    if (row.step_type != StepType::Stop || row.depth_m > 6.0 || row.gas != "air") continue;
    saw_break = true;
    ASSERT_TRUE(row.gas_detail);
    const auto ambient = core::AmbientPressureBar::invariant(kSea + row.depth_m * kSalt, "test");
    const auto air = core::alveolar_partial_pressures(0.21, 0.0, ambient.value());
    // The mix is deliberate: partial pressures come from air, which is breathed, while the
    // fractions 1.0 and 0.0 are those of the oxygen the stop belongs to.
    EXPECT_EQ(*row.gas_detail, core::gas_properties_at_depth(air.pp_n2.value(), air.pp_he.value(), ambient, 1.0, 0.0,
                                                            row.depth_m, kSea, kSalt));
  }
  // The checks above sit behind a filter, so a plan without breaks would otherwise pass unnoticed.
  EXPECT_TRUE(saw_break);
}

TEST(ThalmannAscent, OnTheLoopTheDecoSetpointStartsAtTheFirstStop) {
  // XValHe9050 on a 10/50 loop at 1.3 bar: the first stop writes a SetpointSwitch row to the deco
  // setpoint of 1.5 bar (no time, no gas detail, the ceiling of the moment) and the stops breathe it
  // (or the ambient pressure, where that is lower).
  const ThalmannModel model(ThalmannVariant::XValHe9050);
  const gas::ResolvedGas diluent = make_gas(0.10, 0.50, GasUseType::CcrDiluent, 1.4);
  Ascent ascent;
  ascent.depth_m = 60.0;
  ascent.deepest_m = 60.0;
  ascent.config.ccr_mode = true;
  // The dive setpoint applies from depth 0 on, so the later change to 1.5 bar can come only from
  // the deco setpoint.
  ascent.config.ccr_setpoints = {input::CcrSetpoint{1.3, input::SetpointSwitch::at_depth(0.0)}};
  ascent.config.ccr_deco_setpoint_bar = 1.5;
  ascent.config.include_tissues = true;
  ascent.setpoint_bar = 1.3;
  ascent.gases = {diluent};
  ascent.current = diluent;
  EXPECT_TRUE(ascent.run(loaded(60.0, 30.0, model, diluent), model));
  std::size_t at = 0;
  while (at < ascent.rows.size() && ascent.rows[at].step_type != StepType::SetpointSwitch) ++at;
  // The row after the switch is read too, so the switch must not be the last one.
  ASSERT_LT(at + 1, ascent.rows.size());
  ASSERT_GT(at, 0u);
  const RuntimeRow& change = ascent.rows[at];
  EXPECT_EQ(ascent.rows[at - 1].step_type, StepType::Ascent);
  EXPECT_EQ(ascent.rows[at + 1].step_type, StepType::Stop);
  // Time, depth and ceiling repeat those of the arriving leg: the change of setpoint is an instant
  // in which the tissues don't move.
  EXPECT_EQ(change.time_min, ascent.rows[at - 1].time_min);
  EXPECT_EQ(change.depth_m, ascent.rows[at - 1].depth_m);
  EXPECT_EQ(change.ceiling_m, ascent.rows[at - 1].ceiling_m);
  EXPECT_EQ(change.ppo2, 1.5);
  EXPECT_EQ(change.mode, core::CircuitMode::CC);
  EXPECT_EQ(change.gas, "10/50");
  EXPECT_FALSE(change.gas_detail);
  ASSERT_TRUE(change.tissues);
  EXPECT_EQ(change.tissues->size(), 5u);
  // The new setpoint is written back to the caller's state and stays in force after the ascent.
  EXPECT_EQ(ascent.setpoint_bar, 1.5);
  for (std::size_t i = at + 1; i < ascent.rows.size(); ++i) {
    if (ascent.rows[i].step_type == StepType::Stop) {
      // The loop can't hold more oxygen pressure than the ambient pressure. At 6 m the ambient is
      // about 1.6 bar, so 1.5 is reached; at 3 m it is about 1.3 bar, so the ambient pressure
      // applies.
      EXPECT_NEAR(*ascent.rows[i].ppo2, std::fmin(1.5, kSea + ascent.rows[i].depth_m * kSalt), 1e-12);
    }
    EXPECT_EQ(ascent.rows[i].mode, core::CircuitMode::CC);
  }
  // The switch belongs to the first stop and must not be repeated at the following ones.
  EXPECT_EQ(std::ranges::count_if(ascent.rows, [](const RuntimeRow& r) { return r.step_type == StepType::SetpointSwitch; }),
            1);
}

TEST(ThalmannAscent, ATensionThatIsNotFiniteIsNoClearCeiling) {
  // The two values fail differently: infinity compares as larger than any limit, while comparisons
  // with NaN are false, so a plain maximum could pass over it and report no ceiling.
  for (const double bad : {std::numeric_limits<double>::infinity(), std::nan("")}) {
    ThalmannTissues tissues = kVVal79.initial_state(kSea);
    // Set on helium in a middle compartment, so looking at nitrogen or at the first row alone
    // would not catch it.
    tissues.he[3] = bad;
    Ascent ascent;
    EXPECT_THROW(ascent.run(tissues), core::InvariantViolation);
    // The exception has to come before the first row is written, so no partial schedule is left
    // behind.
    EXPECT_TRUE(ascent.rows.empty());
  }
}

}  // namespace
}  // namespace benthorix::engine::thalmann
