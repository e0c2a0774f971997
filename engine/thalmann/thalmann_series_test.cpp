/*
 * Checks how a dive series turns into the start state of the planned dive, and when a planned dive
 * gets its safety stop, for the Thalmann sets. The helpers build a small air dive and its
 * preceding dives, and each test changes only the fields it is about. Expected tissues come from a
 * closed formula at saturation, or from applying the model's own surface interval to the state at
 * surfacing. Scenario runs are compared with direct calls of the generic planner. Warnings are
 * compared as ordered lists, so an extra or misplaced one fails too.
 */
#include "engine/thalmann/thalmann_series.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/runtime_row.hpp"
#include "engine/planner/scenario_planner.hpp"
#include "engine/planner/series_replay.hpp"
#include "engine/thalmann/model.hpp"
#include "engine/thalmann/thalmann_sets_test_support.hpp"

namespace benthorix::engine::thalmann {
namespace {

using input::GasUseType;
using input::ThalmannVariant;
using plan::WarningCode;

// Surface pressure in bar. It lies inside the clamp range of 0.3 to 1.1, so the replay uses it
// unchanged.
constexpr double kSea = 1.01325;

using test_support::kSets;
using test_support::SetCase;

// The oxygen limit of 1.6 bar is loose enough for the dives here: 21 % oxygen reaches it at about
// 7.6 bar ambient and 32 % at 5 bar, deeper than either gas is taken.
input::PlannedGas bottom_gas(double o2_percent) {
  input::PlannedGas gas;
  gas.o2_percent = o2_percent;
  gas.use_type = GasUseType::BottomGas;
  gas.max_ppo2 = 1.6;
  return gas;
}

// The variant is stored in the config, but replay_series and run_scenario take it as a separate
// argument. A test therefore has to pass the same one twice; replay_right_after reads it back from
// here.
input::PlanInput series_input(ThalmannVariant variant = ThalmannVariant::VVal79) {
  input::PlanInput input;
  input.config.algorithm = input::DecoAlgorithm::Thalmann;
  input.config.thalmann_variant = variant;
  input.gases = {bottom_gas(21.0)};
  input.levels = {{.depth_m = 18.0, .bottom_time_min = 20}};
  return input;
}

// start_min is on the same clock as the planned dive's start_offset_min and may be negative, which
// places a dive before the clock's zero.
input::PrecedingDive preceding(double start_min, double depth_m = 18.0, double minutes = 20.0,
                               double o2_percent = 21.0) {
  input::PrecedingDive dive;
  dive.start_offset_min = start_min;
  dive.levels = {{.depth_m = depth_m, .bottom_time_min = minutes}};
  dive.gases = {bottom_gas(o2_percent)};
  return dive;
}

// Keeps order and duplicates, so comparing the result checks the sequence and the number of
// warnings as well as their kinds.
std::vector<WarningCode> codes(const std::vector<plan::PlanWarning>& warnings) {
  std::vector<WarningCode> result;
  for (const auto& w : warnings) result.push_back(w.code);
  return result;
}

// Nitrogen pressure expected in a compartment saturated on air. At 1.01325 bar it is (1.01325 -
// 0.0627) * 0.7902, about 0.751 bar; at 1.1 bar about 0.820. Callers pass the pressure after
// clamping, because nothing is clamped to the model's range here.
double equilibrium_n2(double reference_bar) { return std::fmax(reference_bar - 0.0627, 0.0) * 0.7902; }

bool has_step(const plan::PlanOutcome& outcome, core::StepType type) {
  for (const auto& row : outcome.steps)
    if (row.step_type == type) return true;
  return false;
}

// The end of the only preceding dive of `input` when it starts at 0 and nothing follows it.
ThalmannSeriesReplay replay_right_after(input::PlanInput input) {
  // The override of 0 is needed once the clock is gone: with neither, the preceding dives would
  // not be replayed at all. The input is taken by value, so the caller's clock survives for its
  // next replay.
  input.start_offset_min.reset();
  input.surface_interval_override_min = 0.0;
  return replay_series(input.config.thalmann_variant, input, kSea);
}

TEST(ThalmannSeriesReplay, WithoutPrecedingDivesEverySetStartsAirSaturatedAtTheClampedPressure) {
  struct PressureCase {
    double surface_bar;
    double reference_bar;
  };
  // Finite pressures outside the range go to the nearer limit, so 1.2 becomes 1.1 and 0.2 becomes
  // 0.3. NaN and infinity have no usable nearest value and fall back to sea level; infinity does
  // not become 1.1.
  const PressureCase pressures[] = {{kSea, kSea},
                                    {1.2, 1.1},
                                    {0.2, 0.3},
                                    {std::numeric_limits<double>::quiet_NaN(), kSea},
                                    {std::numeric_limits<double>::infinity(), kSea}};
  for (const SetCase& set : kSets) {
    for (const PressureCase& p : pressures) {
      SCOPED_TRACE(::testing::Message() << input::to_string(set.variant) << " at " << p.surface_bar);
      input::PlanInput input = series_input(set.variant);
      // Without preceding dives a clock or an override is not a series and raises nothing.
      input.start_offset_min = 400.0;
      input.surface_interval_override_min = -5.0;
      const ThalmannSeriesReplay r = replay_series(set.variant, input, p.surface_bar);
      EXPECT_TRUE(r.dives.empty());
      EXPECT_TRUE(r.warnings.empty());
      EXPECT_FALSE(r.in_series);
      EXPECT_EQ(r.start_state.oxygen, core::OxygenLoad{});
      // The sizes must match before the loop below indexes both vectors, hence the assertions that
      // end the test on failure.
      ASSERT_EQ(r.start_state.tissues.n2.size(), set.compartments);
      ASSERT_EQ(r.start_state.tissues.he.size(), set.compartments);
      for (std::size_t i = 0; i < set.compartments; ++i) {
        EXPECT_DOUBLE_EQ(r.start_state.tissues.n2[i], equilibrium_n2(p.reference_bar));
        EXPECT_EQ(r.start_state.tissues.he[i], 0.0);
      }
      // With no helium and the same nitrogen pressure in every compartment, the largest inert load
      // is simply that nitrogen pressure.
      EXPECT_DOUBLE_EQ(r.entry_max_inert_bar, equilibrium_n2(p.reference_bar));
      EXPECT_EQ(r.entry_cns_percent, 0.0);
      EXPECT_EQ(r.entry_otu, 0.0);
    }
  }
}

TEST(ThalmannSeriesReplay, PrecedingDivesWithoutAClockAreNotReplayed) {
  input::PlanInput input = series_input(ThalmannVariant::XValHe9040);
  // A dive to 40 m for 30 minutes would load the tissues clearly, so a start state equal to the
  // untouched initial one shows that it was left out entirely.
  input.preceding_dives = {preceding(0.0, 40.0, 30.0)};
  const ThalmannSeriesReplay r = replay_series(ThalmannVariant::XValHe9040, input, kSea);
  ASSERT_EQ(codes(r.warnings), std::vector<WarningCode>{WarningCode::SeriesStartTimeMissing});
  EXPECT_EQ(r.warnings[0].message,
            "Repetitive dives were supplied without a start time for this dive, so the surface interval is unknown. "
            "Planned from full desaturation - the real obligation will be longer.");
  EXPECT_TRUE(r.dives.empty());
  EXPECT_FALSE(r.in_series);
  EXPECT_EQ(r.start_state, planner::initial_model_state(ThalmannModel(ThalmannVariant::XValHe9040), kSea));
}

TEST(ThalmannSeriesReplay, KeepsTheThirtyTwoMostRecentDives) {
  input::PlanInput input = series_input(ThalmannVariant::XValHe8040);
  // The dives start at 0, 300 and so on up to 9300 minutes, and the planned dive at 9900. The gaps
  // are wide enough that no overlap warning can mix with the truncation warning.
  for (int k = 0; k < 32; ++k) input.preceding_dives.push_back(preceding(k * 300.0, 10.0, 5.0));
  input.start_offset_min = 33 * 300.0;
  const ThalmannSeriesReplay all = replay_series(ThalmannVariant::XValHe8040, input, kSea);
  EXPECT_TRUE(all.warnings.empty());
  EXPECT_EQ(all.dives.size(), 32u);

  // One older, deeper dive in front: it is the one left out.
  input.preceding_dives.insert(input.preceding_dives.begin(), preceding(-300.0, 40.0, 20.0));
  const ThalmannSeriesReplay r = replay_series(ThalmannVariant::XValHe8040, input, kSea);
  ASSERT_EQ(codes(r.warnings), std::vector<WarningCode>{WarningCode::SeriesTruncated});
  EXPECT_EQ(r.warnings[0].message,
            "Series truncated to the 32 most recent preceding dives (33 were supplied); earlier dives contribute "
            "negligible residual loading.");
  ASSERT_EQ(r.dives.size(), 32u);
  // Indices are given after truncation: the first dive kept is 0, although it was second in the
  // input.
  for (std::size_t k = 0; k < 32; ++k) EXPECT_EQ(r.dives[k].index, k);
  EXPECT_EQ(r.dives[0].start_offset_min, 0.0);
  EXPECT_EQ(r.dives[0].max_depth_m, 10.0);
  // The first row kept has no surface interval, even though a dropped dive came before it.
  EXPECT_FALSE(r.dives[0].surface_interval_min);
  EXPECT_FALSE(r.dives[0].clock_surface_interval_min);
  // Identical rows and start state show that the dropped dive leaves no trace, neither in the
  // tissues nor in the oxygen figures.
  EXPECT_EQ(r.dives, all.dives);
  EXPECT_EQ(r.start_state, all.start_state);
}

TEST(ThalmannSeriesReplay, RowsCarryTheSetsFiguresAndTheIntervalsBetweenDives) {
  input::PlanInput input = series_input(ThalmannVariant::XValHe9023);
  input.preceding_dives = {preceding(0.0, 30.0, 20.0, 32.0), preceding(200.0, 24.0, 25.0, 32.0)};
  input.start_offset_min = 500.0;
  // The surface pressure of 1.2 bar is clamped, so the inert pressures expected below are those
  // for 1.1 bar.
  const ThalmannSeriesReplay r = replay_series(ThalmannVariant::XValHe9023, input, 1.2);
  EXPECT_TRUE(r.warnings.empty());
  EXPECT_TRUE(r.in_series);
  ASSERT_EQ(r.dives.size(), 2u);
  const plan::SeriesDiveRow& first = r.dives[0];
  const plan::SeriesDiveRow& second = r.dives[1];
  EXPECT_EQ(first.index, 0u);
  EXPECT_FALSE(first.is_planned_dive);
  EXPECT_EQ(first.max_depth_m, 30.0);
  // The runtime covers more than the 20 minutes of bottom time, so intervals have to be measured
  // from its end.
  EXPECT_GT(first.runtime_min, 20.0);
  EXPECT_EQ(first.entry_cns_percent, 0.0);
  EXPECT_GT(first.exit_cns_percent, 0.0);
  EXPECT_GT(first.exit_otu, 0.0);
  EXPECT_DOUBLE_EQ(first.entry_max_inert_bar, equilibrium_n2(1.1));
  for (const auto& row : r.dives) EXPECT_DOUBLE_EQ(row.surface_equilibrium_inert_bar, equilibrium_n2(1.1));
  // The interval runs from surfacing to the next start, not from start to start. The first dive
  // starts at 0, so its runtime is also its surfacing time on the clock.
  const double gap = 200.0 - first.runtime_min;
  EXPECT_EQ(second.surface_interval_min, gap);
  EXPECT_EQ(second.clock_surface_interval_min, gap);
  // The CNS load halves every 90 minutes at the surface, while the OTU total is carried over
  // undiminished, as the next check shows.
  EXPECT_DOUBLE_EQ(second.entry_cns_percent, first.exit_cns_percent * std::exp2(-gap / 90.0));
  EXPECT_EQ(second.entry_otu, first.exit_otu);
  // The second dive begins above surface saturation because nitrogen from the first is still left
  // in the tissues.
  EXPECT_GT(second.entry_max_inert_bar, equilibrium_n2(1.1));
  EXPECT_EQ(r.entry_otu, second.exit_otu);
}

TEST(ThalmannSeriesReplay, SurfaceIntervalsRunThroughTheSetsKernel) {
  const ThalmannModel model(ThalmannVariant::VVal79);
  input::PlanInput input = series_input();
  input.preceding_dives = {preceding(0.0, 30.0, 25.0, 32.0)};
  const ThalmannSeriesReplay after = replay_right_after(input);
  ASSERT_EQ(after.dives.size(), 1u);

  // Starting 90 minutes after surfacing gives exactly one CNS half-time, so the expected load
  // below is half of the load at surfacing.
  input.start_offset_min = after.dives[0].runtime_min + 90.0;
  const ThalmannSeriesReplay r = replay_series(ThalmannVariant::VVal79, input, kSea);
  EXPECT_TRUE(r.warnings.empty());
  ThalmannModelState expected = after.start_state;
  // Applies the interval directly through the model. The replay must arrive at the same tissues,
  // which rules out a separate surface formula in the series code.
  model.surface_interval(expected.tissues, 90.0, kSea);
  EXPECT_EQ(r.start_state.tissues, expected.tissues);
  EXPECT_DOUBLE_EQ(r.entry_cns_percent, after.entry_cns_percent / 2.0);
  EXPECT_EQ(r.entry_otu, after.entry_otu);
  EXPECT_LT(r.entry_max_inert_bar, after.entry_max_inert_bar);

  // Two half-times, 180 minutes, leave a quarter of the CNS load.
  input.start_offset_min = after.dives[0].runtime_min + 180.0;
  EXPECT_DOUBLE_EQ(replay_series(ThalmannVariant::VVal79, input, kSea).entry_cns_percent,
                   after.entry_cns_percent / 4.0);
}

TEST(ThalmannSeriesReplay, OverlappingDivesAreImmediateReEntries) {
  input::PlanInput input = series_input(ThalmannVariant::XValHe8050);
  input.preceding_dives = {preceding(0.0, 30.0, 20.0)};
  const ThalmannSeriesReplay single = replay_right_after(input);
  const double first_end = single.dives[0].runtime_min;

  // Starts 10 minutes before the first dive surfaces, which is the figure the message quotes.
  // Messages count dives from 1 while rows count from 0, so "Dive 2" is r.dives[1].
  input.preceding_dives.push_back(preceding(first_end - 10.0, 15.0, 10.0));
  input.start_offset_min = 1000.0;
  const ThalmannSeriesReplay r = replay_series(ThalmannVariant::XValHe8050, input, kSea);
  ASSERT_EQ(codes(r.warnings), std::vector<WarningCode>{WarningCode::SeriesNegativeSurfaceInterval});
  EXPECT_EQ(r.warnings[0].message,
            "Dive 2 starts 10 min before the previous dive surfaces; treated as an immediate re-entry with no surface "
            "interval.");
  ASSERT_EQ(r.dives.size(), 2u);
  // An overlap is stored as 0 in both interval fields; the raw value of -10 appears only in the
  // warning.
  EXPECT_EQ(r.dives[1].surface_interval_min, 0.0);
  EXPECT_EQ(r.dives[1].clock_surface_interval_min, 0.0);
  // No off-gassing between the dives: the second starts where the first ended.
  EXPECT_EQ(r.dives[1].entry_max_inert_bar, single.entry_max_inert_bar);
  EXPECT_EQ(r.dives[1].entry_cns_percent, single.entry_cns_percent);

  // A third dive overlapping the second: one warning per dive.
  input.preceding_dives.push_back(preceding(first_end - 5.0, 10.0, 5.0));
  const ThalmannSeriesReplay twice = replay_series(ThalmannVariant::XValHe8050, input, kSea);
  EXPECT_EQ(codes(twice.warnings), (std::vector<WarningCode>{WarningCode::SeriesNegativeSurfaceInterval,
                                                             WarningCode::SeriesNegativeSurfaceInterval}));
  // Only the start of the text is compared, because the overlap in minutes depends on the runtime
  // of the second dive.
  EXPECT_EQ(twice.warnings[1].message.substr(0, 8), "Dive 3 s");
}

TEST(ThalmannSeriesReplay, IntervalBeforeThePlannedDive) {
  input::PlanInput base = series_input(ThalmannVariant::XValHe8023);
  base.preceding_dives = {preceding(0.0, 21.0, 20.0)};
  const ThalmannSeriesReplay after = replay_right_after(base);
  const double end = after.dives[0].runtime_min;
  const ThalmannModel model(ThalmannVariant::XValHe8023);
  // Gives the tissues expected after an interval, working on a copy of the state at surfacing so
  // that one case does not build on another.
  const auto state_after = [&](double interval_min) {
    ThalmannModelState state = after.start_state;
    model.surface_interval(state.tissues, interval_min, kSea);
    return state.tissues;
  };

  // interval_min is the interval the replay is expected to apply, after the override and the clock
  // have been weighed against each other.
  struct Case {
    const char* name;
    std::optional<double> start_offset_min;
    std::optional<double> override_min;
    double interval_min;
    std::vector<std::string> messages;
  };
  // A manual override wins over the clock, and a negative one counts as 0. It raises a warning
  // when it is negative or longer than the clock interval, since a longer interval shortens the
  // schedule; a shorter one passes silently. Without a clock the implied interval counts as 0, so
  // 45 minutes is reported as longer.
  const Case cases[] = {
      {"override shorter than the clock", end + 30.0, 0.0, 0.0, {}},
      {"override longer than the clock", end + 30.0, 120.0, 120.0,
       {"Surface interval set by hand to 120 min; the dive times entered imply only 30 min. This schedule assumes "
        "the longer interval, so it is shorter than those times alone would give."}},
      {"negative override", end + 30.0, -5.0, 0.0,
       {"A surface interval of -5 min was set by hand; a negative interval is not a time on the surface, so it was "
        "treated as an immediate re-entry."}},
      {"override without a clock", std::nullopt, 45.0, 45.0,
       {"Surface interval set by hand to 45 min; the dive times entered imply only 0 min. This schedule assumes the "
        "longer interval, so it is shorter than those times alone would give."}},
      {"clock alone", end + 30.0, std::nullopt, 30.0, {}},
      {"planned dive starts before the last one ends", end - 5.0, std::nullopt, 0.0,
       {"This dive starts 5 min before the previous dive surfaces; treated as an immediate re-entry with no surface "
        "interval."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    input::PlanInput input = base;
    input.start_offset_min = c.start_offset_min;
    input.surface_interval_override_min = c.override_min;
    const ThalmannSeriesReplay r = replay_series(ThalmannVariant::XValHe8023, input, kSea);
    std::vector<std::string> messages;
    for (const auto& w : r.warnings) messages.push_back(w.message);
    EXPECT_EQ(messages, c.messages);
    EXPECT_TRUE(r.in_series);
    EXPECT_EQ(r.start_state.tissues, state_after(c.interval_min));
    // The CNS load follows the interval actually applied, not the clock. In the case of 120
    // minutes against 30, the factor is 2^(-120/90), about 0.40, instead of about 0.79.
    EXPECT_DOUBLE_EQ(r.entry_cns_percent, after.entry_cns_percent * std::exp2(-c.interval_min / 90.0));
  }
}

TEST(ThalmannSeriesReplay, OrderOfTheWarnings) {
  // No start time is set for the planned dive. The override alone, even a negative one, keeps this
  // a series, so no warning about a missing start time is expected.
  input::PlanInput input = series_input(ThalmannVariant::XValHe9050);
  input.preceding_dives.push_back(preceding(-100000.0, 10.0, 5.0));  // left out
  for (int k = 0; k < 31; ++k) input.preceding_dives.push_back(preceding(k * 300.0, 10.0, 5.0));
  // It starts at 9001, one minute after the dive at 9000, which has a bottom time of 5 minutes.
  // With the oldest of the 33 dives dropped it is number 32, which shows that messages number the
  // dives kept.
  input.preceding_dives.push_back(preceding(30 * 300.0 + 1.0, 10.0, 5.0));  // overlaps dive 31
  input.surface_interval_override_min = -1.0;
  const ThalmannSeriesReplay r = replay_series(ThalmannVariant::XValHe9050, input, kSea);
  // Warnings come in the order the series is worked through: truncation first, then the preceding
  // dives, then the interval before the planned dive.
  EXPECT_EQ(codes(r.warnings),
            (std::vector<WarningCode>{WarningCode::SeriesTruncated, WarningCode::SeriesNegativeSurfaceInterval,
                                      WarningCode::SurfaceIntervalManualNegative}));
  EXPECT_EQ(r.warnings[1].message.substr(0, 8), "Dive 32 ");
}

TEST(ThalmannSeriesReplay, APrecedingDiveWithoutAScheduleStillGivesItsRow) {
  input::PlanInput input = series_input(ThalmannVariant::XValHe9040);
  input::PrecedingDive unplannable = preceding(0.0, 30.0, 20.0);
  // Without a gas the dive cannot be scheduled. Its row must remain all the same, because the next
  // dive's interval is computed from its runtime.
  unplannable.gases.clear();
  input.preceding_dives = {unplannable, preceding(100.0, 18.0, 20.0)};
  input.start_offset_min = 400.0;
  const ThalmannSeriesReplay r = replay_series(ThalmannVariant::XValHe9040, input, kSea);
  EXPECT_TRUE(r.warnings.empty());
  ASSERT_EQ(r.dives.size(), 2u);
  EXPECT_EQ(r.dives[1].surface_interval_min, 100.0 - r.dives[0].runtime_min);
  EXPECT_EQ(r.dives[1].max_depth_m, 18.0);
  EXPECT_TRUE(r.in_series);
}

TEST(ThalmannRunScenario, SafetyStopRule) {
  input::SafetyStopConfig safety{.depth_m = 5.0, .duration_min = 3.0};
  const ThalmannModel model(ThalmannVariant::VVal79);
  const ThalmannModelState start = planner::initial_model_state(model, kSea);

  // A short shallow dive needs no stop: it gets its safety stop.
  input::PlanInput shallow = series_input();
  shallow.levels = {{.depth_m = 12.0, .bottom_time_min = 10}};
  const ThalmannScenarioRun plain = run_scenario(ThalmannVariant::VVal79, shallow, std::nullopt, start);
  // With no safety stop configured, the result equals a single direct plan.
  EXPECT_EQ(plain.outcome, planner::plan_scenario(model, shallow, std::nullopt, start).outcome);
  EXPECT_FALSE(has_step(plain.outcome, core::StepType::SafetyStop));
  shallow.config.safety_stop = safety;
  const ThalmannScenarioRun with_stop = run_scenario(ThalmannVariant::VVal79, shallow, std::nullopt, start);
  EXPECT_TRUE(has_step(with_stop.outcome, core::StepType::SafetyStop));
  EXPECT_FALSE(has_step(with_stop.outcome, core::StepType::Stop));
  // For a dive without decompression stops, the result equals planning directly with the safety
  // stop configured.
  EXPECT_EQ(with_stop.outcome, planner::plan_scenario(model, shallow, std::nullopt, start).outcome);

  // A decompression dive keeps the plan without the safety stop.
  input::PlanInput deep = series_input();
  deep.levels = {{.depth_m = 40.0, .bottom_time_min = 30}};
  const ThalmannScenarioRun deco = run_scenario(ThalmannVariant::VVal79, deep, std::nullopt, start);
  ASSERT_TRUE(has_step(deco.outcome, core::StepType::Stop));
  deep.config.safety_stop = safety;
  const ThalmannScenarioRun deco_with = run_scenario(ThalmannVariant::VVal79, deep, std::nullopt, start);
  // Outcome and final state must both match the run without a safety stop, so the setting does not
  // change the tissues a later dive would start from.
  EXPECT_EQ(deco_with.outcome, deco.outcome);
  EXPECT_EQ(deco_with.final_state, deco.final_state);
  EXPECT_FALSE(has_step(deco_with.outcome, core::StepType::SafetyStop));

  // A first trial without a schedule is returned as it is.
  input::PlanInput no_gas = shallow;
  no_gas.gases.clear();
  const ThalmannScenarioRun refused = run_scenario(ThalmannVariant::VVal79, no_gas, std::nullopt, start);
  ASSERT_TRUE(refused.outcome.summary.unresolvable.has_value());
  // The refusal must equal that of a plan without the safety stop, which shows that the trial
  // without the stop is the one returned.
  input::PlanInput no_gas_plain = no_gas;
  no_gas_plain.config.safety_stop.reset();
  EXPECT_EQ(refused.outcome, planner::plan_scenario(model, no_gas_plain, std::nullopt, start).outcome);
}

TEST(ThalmannRunScenario, EverySetKeepsItsCompartmentCountThroughTheDive) {
  for (const SetCase& set : kSets) {
    SCOPED_TRACE(input::to_string(set.variant));
    input::PlanInput input = series_input(set.variant);
    input.levels = {{.depth_m = 30.0, .bottom_time_min = 20}};
    // Asks for tissue values in the step rows, which the loop below requires in every row.
    input.config.include_tissues = true;
    // The start state is built with the same set as the run, so its compartment count fits the
    // model that plans the dive.
    const ThalmannScenarioRun run = run_scenario(
        set.variant, input, std::nullopt, planner::initial_model_state(ThalmannModel(set.variant), kSea));
    EXPECT_FALSE(run.outcome.summary.unresolvable.has_value());
    EXPECT_EQ(run.final_state.tissues.n2.size(), set.compartments);
    EXPECT_EQ(run.final_state.tissues.he.size(), set.compartments);
    ASSERT_FALSE(run.outcome.steps.empty());
    for (const auto& row : run.outcome.steps) {
      // Ends the test before the next line dereferences an empty optional.
      ASSERT_TRUE(row.tissues.has_value());
      EXPECT_EQ(row.tissues->size(), set.compartments);
    }
  }
}

}  // namespace
}  // namespace benthorix::engine::thalmann
