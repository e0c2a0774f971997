/*
 * Checks the main Thalmann plan end to end: the tests build an input with thalmann_input, alter
 * the part under test, plan it and compare outcomes, schedules or single fields. Some also go
 * through run_plan, which adds the algorithm switch and input validation. Many expected values
 * come from a second plan, such as the same input under another variant or setpoint, so a change
 * in the decompression figures moves both sides together. The tests share no mutable state, and
 * the loops over kSets repeat a check for each parameter set.
 */
#include "engine/thalmann/thalmann_plan.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <latch>
#include <limits>
#include <optional>
#include <thread>
#include <vector>

#include "engine/plan/ndl_levels.hpp"
#include "engine/plan/plan_dive.hpp"
#include "engine/plan/run_plan.hpp"
#include "engine/planner/plan_with_model.hpp"
#include "engine/thalmann/model.hpp"
#include "engine/thalmann/thalmann_scenario.hpp"
#include "engine/thalmann/thalmann_sets_test_support.hpp"

namespace benthorix::engine::thalmann {
namespace {

using input::DecoAlgorithm;
using input::GasUseType;
using input::ThalmannVariant;
using plan::WarningCode;

using test_support::kSets;
using test_support::SetCase;

// Helium comes last and defaults to 0, so gas(21.0, BottomGas, 35.0) is trimix 21/35 and gas(50.0,
// DecoGas) is nitrox.
input::PlannedGas gas(double o2_percent, GasUseType use, double he_percent = 0.0) {
  input::PlannedGas g;
  g.o2_percent = o2_percent;
  g.he_percent = he_percent;
  g.use_type = use;
  return g;
}

// A 40 m decompression dive on trimix with a nitrox deco gas.
input::PlanInput thalmann_input(ThalmannVariant variant) {
  input::PlanInput input;
  input.config.algorithm = DecoAlgorithm::Thalmann;
  input.config.thalmann_variant = variant;
  input.config.gf_low = 0.3;
  input.config.gf_high = 0.7;
  input.gases = {gas(21.0, GasUseType::BottomGas, 35.0), gas(50.0, GasUseType::DecoGas)};
  // At 21 m the ambient pressure is about 3.1 bar, so 50 % oxygen gives a ppO2 of nearly 1.6 bar.
  input.gases[1].switch_depth_m = 21.0;
  input.levels = {{.depth_m = 40.0, .bottom_time_min = 25}};
  return input;
}

// The start is in minutes on the same clock as the planned dive's start_offset_min. The dive
// brings its own level and gas, independent of the planned dive's gases.
input::PrecedingDive earlier_dive(double start_min, double depth_m, double minutes) {
  input::PrecedingDive dive;
  dive.start_offset_min = start_min;
  dive.levels = {{.depth_m = depth_m, .bottom_time_min = minutes}};
  dive.gases = {gas(32.0, GasUseType::BottomGas)};
  return dive;
}

// Only rows of type Stop count; a safety stop has a row type of its own. A plan without steps also
// gives false, so expecting false needs a separate check that the dive was planned.
bool has_stop(const plan::PlanOutcome& outcome) {
  for (const auto& row : outcome.steps)
    if (row.step_type == core::StepType::Stop) return true;
  return false;
}

TEST(PlanThalmann, EverySetPlansWithItsOwnCompartments) {
  for (const SetCase& set : kSets) {
    SCOPED_TRACE(input::to_string(set.variant));
    input::PlanInput input = thalmann_input(set.variant);
    input.config.include_tissues = true;
    const plan::PlanOutcome outcome = plan_thalmann(input);
    // An unplannable dive has no steps, so this must hold before the rows are read. The detail
    // after << is evaluated only when the assertion fails, and then unresolvable has a value.
    ASSERT_FALSE(outcome.summary.unresolvable.has_value()) << outcome.summary.unresolvable->detail;
    EXPECT_TRUE(has_stop(outcome));
    // There are no preceding dives, hence no series summary.
    EXPECT_FALSE(outcome.series.has_value());
    ASSERT_FALSE(outcome.steps.empty());
    for (const auto& row : outcome.steps) {
      ASSERT_TRUE(row.tissues.has_value());
      EXPECT_EQ(row.tissues->size(), set.compartments);
    }
    // The same through the plan entry's algorithm switch.
    const plan::PlanOutcome entered = plan::run_plan(input);
    ASSERT_FALSE(entered.summary.unresolvable.has_value());
    ASSERT_FALSE(entered.steps.empty());
    // A switch that led to a model with another number of compartments would show up here.
    EXPECT_EQ(entered.steps.back().tissues->size(), set.compartments);
  }
}

TEST(PlanThalmann, IsTheGenericPlanBoundToTheSet) {
  for (const SetCase& set : kSets) {
    SCOPED_TRACE(input::to_string(set.variant));
    input::PlanInput input = thalmann_input(set.variant);
    // A dive at minute 0 and a planned start at 180 bring the series replay into the comparison,
    // so the outcomes must agree on its effects as well.
    input.preceding_dives = {earlier_dive(0.0, 30.0, 20.0)};
    input.start_offset_min = 180.0;
    EXPECT_EQ(plan_thalmann(input), planner::plan_with_model(ThalmannModel(set.variant), input).outcome);
    // The omitted spec defaults to nullopt, the value plan_thalmann passes itself.
    EXPECT_EQ(plan_thalmann(input), plan_thalmann_scenario(input).outcome);
  }
}

TEST(PlanThalmann, SetsDifferFromEachOther) {
  const plan::PlanOutcome three = plan_thalmann(thalmann_input(ThalmannVariant::XValHe8040));
  const plan::PlanOutcome five = plan_thalmann(thalmann_input(ThalmannVariant::XValHe9040));
  const plan::PlanOutcome nine = plan_thalmann(thalmann_input(ThalmannVariant::VVal79));
  // Only the steps are compared, since a difference elsewhere in the outcome would not prove that
  // the schedule changed.
  EXPECT_NE(three.steps, five.steps);
  EXPECT_NE(three.steps, nine.steps);
}

TEST(PlanThalmann, AVariantOutsideTheSevenPlansWithVVal79) {
  input::PlanInput input = thalmann_input(ThalmannVariant::VVal79);
  input.config.include_tissues = true;
  const plan::PlanOutcome vval79 = plan_thalmann(input);
  // 42 matches none of the seven; variant_index turns it into the index of VVal-79 before the
  // model is built, so the whole outcome must be equal, not just the schedule.
  input.config.thalmann_variant = static_cast<ThalmannVariant>(42);
  const plan::PlanOutcome unknown = plan_thalmann(input);
  EXPECT_EQ(unknown, vval79);
  EXPECT_EQ(unknown.steps.front().tissues->size(), 9u);
}

TEST(PlanThalmann, GradientFactorsChangeNothing) {
  struct Gf {
    double low;
    double high;
  };
  // 0 / 5 passes validation only because Thalmann plans skip the gradient-factor checks.
  const Gf factors[] = {{0.3, 0.7}, {1.0, 1.0}, {0.0, 5.0}, {0.9, 0.2}};
  for (const SetCase& set : kSets) {
    SCOPED_TRACE(input::to_string(set.variant));
    input::PlanInput input = thalmann_input(set.variant);
    input.config.include_tissues = true;
    input.preceding_dives = {earlier_dive(0.0, 30.0, 25.0)};
    input.start_offset_min = 120.0;
    // Holds the answer for the first pair, 0.3 / 0.7. The later pairs, one of them with low above
    // high, are compared with it.
    std::optional<std::string> first;
    for (const Gf& gf : factors) {
      input.config.gf_low = gf.low;
      input.config.gf_high = gf.high;
      const std::string answer = plan::plan_answer_text(plan::run_plan(input));
      if (!first) {
        first = answer;
        // Without this check, four identical refusals would pass the equality test below.
        EXPECT_EQ(answer.find("\"unresolvable\":{"), std::string::npos) << answer.substr(0, 400);
      } else {
        EXPECT_EQ(answer, *first) << gf.low << " / " << gf.high;
      }
    }
  }
}

TEST(PlanThalmann, SeriesSummaryOfThePlannedDive) {
  input::PlanInput single = thalmann_input(ThalmannVariant::XValHe9023);
  // A start time alone makes no series while there is no earlier dive.
  single.start_offset_min = 300.0;
  EXPECT_FALSE(plan_thalmann(single).series.has_value());

  // With neither a start time nor an override, the planned dive has no place after the earlier
  // one: it is planned with a warning and without a series summary.
  input::PlanInput no_clock = thalmann_input(ThalmannVariant::XValHe9023);
  no_clock.preceding_dives = {earlier_dive(0.0, 30.0, 20.0)};
  const plan::PlanOutcome unplaced = plan_thalmann(no_clock);
  EXPECT_FALSE(unplaced.series.has_value());
  ASSERT_FALSE(unplaced.warnings.empty());
  EXPECT_EQ(unplaced.warnings[0].code, WarningCode::SeriesStartTimeMissing);

  struct Case {
    const char* name;
    std::optional<double> start_after_end_min;  // the planned start, relative to the last end
    std::optional<double> override_min;
    double start_from_end_min;                   // the planned row's start, relative to the last end
    double surface_interval_min;
    std::optional<double> clock_interval_min;
  };
  // Let the earlier dive end at minute E. A clock start at E - 10 stays in the row while the
  // interval is held at 0, and an override of -20 counts as 0. With the clock at E + 30 and an
  // override of 90, the row starts at E + 90 and only the clock interval still reads 30.
  const Case cases[] = {
      {"override without a clock", std::nullopt, 60.0, 60.0, 60.0, std::nullopt},
      {"negative override", std::nullopt, -20.0, 0.0, 0.0, std::nullopt},
      {"clock before the last end", -10.0, std::nullopt, -10.0, 0.0, 0.0},
      {"clock with an override", 30.0, 90.0, 90.0, 90.0, 30.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    input::PlanInput input = thalmann_input(ThalmannVariant::XValHe9023);
    input.preceding_dives = {earlier_dive(0.0, 30.0, 20.0)};
    // An override of 0 places the planned dive, so a series summary exists to read from. The
    // earlier dive starts at minute 0, so its runtime is also the minute it ends.
    input.surface_interval_override_min = 0.0;
    const double last_end = plan_thalmann(input).series->legs[0].runtime_min;
    input.start_offset_min.reset();
    if (c.start_after_end_min) input.start_offset_min = last_end + *c.start_after_end_min;
    input.surface_interval_override_min = c.override_min;
    const plan::PlanOutcome outcome = plan_thalmann(input);
    ASSERT_TRUE(outcome.series.has_value());
    ASSERT_EQ(outcome.series->legs.size(), 2u);
    const plan::SeriesDiveRow& planned = outcome.series->legs[1];
    EXPECT_TRUE(planned.is_planned_dive);
    EXPECT_EQ(planned.index, 1u);
    EXPECT_DOUBLE_EQ(planned.start_offset_min, last_end + c.start_from_end_min);
    // The expected intervals are all zero or more, so -1 makes a missing interval fail the check
    // without dereferencing an empty optional.
    EXPECT_DOUBLE_EQ(planned.surface_interval_min.value_or(-1.0), c.surface_interval_min);
    EXPECT_EQ(planned.clock_surface_interval_min.has_value(), c.clock_interval_min.has_value());
    if (c.clock_interval_min) {
      EXPECT_DOUBLE_EQ(*planned.clock_surface_interval_min, *c.clock_interval_min);
    }
    EXPECT_EQ(planned.runtime_min, outcome.summary.total_runtime_min);
    EXPECT_EQ(planned.max_depth_m, outcome.summary.max_depth_m);
    // The earlier dive's oxygen dose still counts on entry, even after a 90 min interval, and the
    // planned dive adds to it.
    EXPECT_GT(planned.entry_otu, 0.0);
    EXPECT_GT(planned.exit_otu, planned.entry_otu);
  }
}

TEST(PlanThalmann, NoDecompressionLevelIsResolvedWithTheSet) {
  for (const SetCase& set : kSets) {
    SCOPED_TRACE(input::to_string(set.variant));
    input::PlanInput input = thalmann_input(set.variant);
    input.gases = {gas(32.0, GasUseType::BottomGas)};
    input.levels = {{.depth_m = 21.0, .time_mode = input::LevelTimeMode::NoDeco, .ndl_margin_min = 2.0}};
    const auto limit = plan::ndl_for_level(input, 0, true);
    ASSERT_TRUE(limit.has_value()) << limit.error();
    ASSERT_TRUE(limit->ndl_min.has_value());
    EXPECT_GT(*limit->ndl_min, 2u);
    ASSERT_TRUE(limit->limiting_compartment.has_value());
    // The compartment is a zero-based index, so it has to stay below the set's count.
    EXPECT_LT(*limit->limiting_compartment, set.compartments);

    const plan::PlanOutcome outcome = plan::run_plan(input);
    ASSERT_FALSE(outcome.summary.unresolvable.has_value()) << outcome.summary.unresolvable->detail;
    EXPECT_FALSE(has_stop(outcome));
    // One minute beyond the limit needs a stop with this set.
    input.levels[0] = {.depth_m = 21.0, .bottom_time_min = static_cast<double>(*limit->ndl_min + 1)};
    EXPECT_TRUE(has_stop(plan_thalmann(input)));
  }
}

TEST(PlanThalmann, DecoSetpointOutsideTheLoopRangeIsClampedAtTheStops) {
  struct Case {
    double setpoint_bar;
    double clamped_bar;
  };
  // Finite settings move to the nearer end of 0.4 to 1.6 bar, so 5.0 becomes 1.6 and -1.0 becomes
  // 0.4. Infinity does not become 1.6 but is replaced by 1.0.
  const Case cases[] = {{5.0, 1.6}, {3.0, 1.6}, {0.0, 0.4}, {-1.0, 0.4},
                        {std::numeric_limits<double>::infinity(), 1.0}};  // not a setting: the default
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setpoint_bar);
    input::PlanInput input = thalmann_input(ThalmannVariant::XValHe9040);
    input.config.ccr_mode = true;
    input.gases = {gas(21.0, GasUseType::CcrDiluent, 35.0), gas(100.0, GasUseType::CcrOxygen)};
    input.config.ccr_deco_setpoint_bar = c.setpoint_bar;
    plan::PlanOutcome outcome;
    ASSERT_NO_THROW(outcome = plan_thalmann(input));
    EXPECT_FALSE(outcome.summary.unresolvable.has_value());
    // The schedule is flown at the clamped setpoint (the gas budget reads the setting itself).
    input.config.ccr_deco_setpoint_bar = c.clamped_bar;
    EXPECT_EQ(outcome.steps, plan_thalmann(input).steps);
    EXPECT_NO_THROW(plan::run_plan(input));
  }
}

TEST(PlanThalmann, WarningsComeInTheOrderResolutionSeriesPlanner) {
  input::PlanInput input = thalmann_input(ThalmannVariant::XValHe8050);
  input.gases = {gas(32.0, GasUseType::BottomGas)};
  // The margin of -1 on the first level draws the resolution warning; the second level is there
  // for the planner's ppO2 warning.
  input.levels = {{.depth_m = 21.0, .time_mode = input::LevelTimeMode::NoDeco, .ndl_margin_min = -1.0},
                  {.depth_m = 60.0, .bottom_time_min = 1}};
  input.preceding_dives = {earlier_dive(0.0, 30.0, 20.0)};  // no clock for the planned dive
  const plan::PlanOutcome outcome = plan_thalmann(input);
  ASSERT_GE(outcome.warnings.size(), 3u);
  EXPECT_EQ(outcome.warnings[0].code, WarningCode::NoDecoMarginInvalid);
  EXPECT_EQ(outcome.warnings[1].code, WarningCode::SeriesStartTimeMissing);
  // 60 m on EAN32 breaks the bottom ppO2 limit: a planner warning, after the series.
  bool planner_warning = false;
  // Starts after the two fixed positions. At 60 m the pressure is about 7 bar, so EAN32 gives a
  // ppO2 of about 2.2 bar; either ppO2 code is accepted.
  for (std::size_t i = 2; i < outcome.warnings.size(); ++i) {
    EXPECT_NE(outcome.warnings[i].code, WarningCode::SeriesStartTimeMissing);
    planner_warning = planner_warning || outcome.warnings[i].code == WarningCode::Ppo2BottomExceeded ||
                      outcome.warnings[i].code == WarningCode::Ppo2AbsoluteExceeded;
  }
  EXPECT_TRUE(planner_warning);
  EXPECT_FALSE(outcome.series.has_value());
}

TEST(PlanThalmann, TheSameSeriesOnEightThreadsGivesEqualPlans) {
  std::vector<input::PlanInput> inputs;
  for (const SetCase& set : kSets) {
    input::PlanInput input = thalmann_input(set.variant);
    input.config.include_tissues = true;
    // Earlier dives at minutes 0 and 150 and a start at 320 make each plan replay a series before
    // its own schedule.
    input.preceding_dives = {earlier_dive(0.0, 30.0, 25.0), earlier_dive(150.0, 20.0, 30.0)};
    input.start_offset_min = 320.0;
    inputs.push_back(std::move(input));
  }
  std::vector<plan::PlanOutcome> expected;
  // The reference plans are made on one thread before the others start.
  for (const auto& input : inputs) expected.push_back(plan_thalmann(input));

  constexpr std::size_t kThreads = 8;
  // Sized before the threads start: each thread appends only to its own element, so no lock is
  // needed and the outer vector does not reallocate under them.
  std::vector<std::vector<plan::PlanOutcome>> results(kThreads);
  // The count equals the number of threads, so they wait for the last one and then plan at the
  // same time. A higher count would leave them waiting for ever.
  std::latch start(kThreads);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < kThreads; ++t) {
    // t is captured by value because the loop goes on changing it. The rest is captured by
    // reference and has to outlive the threads.
    threads.emplace_back([&, t] {
      start.arrive_and_wait();
      for (const auto& input : inputs) results[t].push_back(plan_thalmann(input));
    });
  }
  // The results may be read only after the join, which also ends the threads before the captured
  // locals go away.
  for (auto& thread : threads) thread.join();
  for (std::size_t t = 0; t < kThreads; ++t) EXPECT_EQ(results[t], expected) << "thread " << t;
}

}  // namespace
}  // namespace benthorix::engine::thalmann
