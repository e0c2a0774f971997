/*
 * Checks run_plan from validation to the bound on the answer's size. Most tests replace the
 * Bühlmann planner by a fake with a known no-stop limit of 23 min, which makes resolved times and
 * warning order predictable and lets the call count show whether planning began. The tests of work
 * bounds use the default services instead, since only real planners produce the long schedules and
 * searches they need. Each test starts from valid_plan and changes just what it is about.
 */
#include "engine/plan/run_plan.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/plan/entry_test_support.hpp"
#include "engine/plan/plan_issue.hpp"

namespace benthorix::engine::plan {
namespace {

using input::DecoAlgorithm;
using input::PlanInput;
using testing::earlier_dive;
using testing::minutes_level;
using testing::no_deco_level;
using testing::valid_plan;
using C = WarningCode;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A Bühlmann arm that needs a stop once a level is held beyond 23 min, raises one planner warning
// and counts its calls.
struct FakeBuhlmann {
  int calls = 0;
  // The returned services hold a pointer to this fake, so it must outlive them. Only plan_buhlmann
  // is replaced; the other services keep what a new PlanServices holds.
  PlanServices services() {
    PlanServices services;
    services.plan_buhlmann = [this](PlanInput plan) {
      // Counts trial dives as well as the final plan, since both go through the same service.
      ++calls;
      PlanOutcome outcome;
      outcome.steps.push_back(core::RuntimeRow{.time_min = 1.0, .depth_m = 10.0, .step_type = core::StepType::Descent});
      for (const auto& level : plan.levels) {
        outcome.steps.push_back(core::RuntimeRow{.depth_m = level.depth_m, .step_type = core::StepType::Level});
        // The comparison is strict: 23 min needs no stop and 24 min does, so a search in whole
        // minutes ends at 23.
        if (level.bottom_time_min > 23.0)
          outcome.steps.push_back(core::RuntimeRow{.depth_m = 3.0, .step_type = core::StepType::Stop});
      }
      // One warning from the planner itself gives the tests a fixed point to see where run_plan
      // puts its own warnings around it.
      outcome.warnings.push_back(report_issue(issue::CnsAdvisoryExceeded{.cns_percent = 85.0}, PrimaryScope{}));
      return outcome;
    };
    return services;
  }
};

std::vector<C> codes(const PlanOutcome& outcome) {
  std::vector<C> result;
  for (const auto& warning : outcome.warnings) result.push_back(warning.code);
  return result;
}

// The plan has two findings, a NaN altitude and a zero-minute level. Validation returns before the
// levels are looked at, so the second must leave no warning.
TEST(RunPlan, InvalidInputHasNoScheduleAndNoWarnings) {
  FakeBuhlmann fake;
  PlanInput plan = valid_plan();
  plan.config.altitude_m = kNaN;
  plan.levels[0].bottom_time_min = 0.0;
  const PlanOutcome outcome = run_plan(plan, fake.services());
  // Comparing whole outcomes also proves that steps, warnings and level times are empty, without a
  // check for each.
  EXPECT_EQ(outcome, outcome_without_schedule(UnresolvableReason{
                         .reason = UnresolvableKind::InvalidRequest,
                         .detail = "Site altitude is not a number. Enter the altitude (0 m at sea level) and plan "
                                   "again."}));
  EXPECT_EQ(fake.calls, 0);
}

TEST(RunPlan, ZeroTimeLevelsFollowThePlansWarnings) {
  FakeBuhlmann fake;
  PlanInput plan = valid_plan();
  // The third level's -0.0 equals 0.0 and is reported too, while the 5 min level between them is
  // not. Level numbers count from 1, so index 2 is reported as level 3.
  plan.levels = {minutes_level(30.0, 0.0), minutes_level(25.0, 5.0), minutes_level(20.0, -0.0)};
  plan.preceding_dives = {earlier_dive(0.0)};
  // A zero-minute level in an earlier dive gives no warning, as run_plan looks through plan.levels
  // alone; the expected list therefore has two entries, not three.
  plan.preceding_dives[0].levels[0].bottom_time_min = 0.0;
  plan.start_offset_min = 300.0;
  const PlanOutcome outcome = run_plan(plan, fake.services());
  EXPECT_FALSE(outcome.summary.unresolvable.has_value());
  ASSERT_EQ(codes(outcome), (std::vector<C>{C::CnsAdvisoryExceeded, C::LevelTimeZero, C::LevelTimeZero}));
  EXPECT_EQ(outcome.warnings[1], report_issue(issue::LevelTimeZero{.level_number = 1}, PrimaryScope{}));
  EXPECT_EQ(outcome.warnings[2], report_issue(issue::LevelTimeZero{.level_number = 3}, PrimaryScope{}));
  EXPECT_FALSE(outcome.level_times.has_value());
  // With no level to resolve there are no trials, so the planner runs once.
  EXPECT_EQ(fake.calls, 1);
}

TEST(RunPlan, NoDecoLevelUnderAHybridHasNoSchedule) {
  FakeBuhlmann fake;
  PlanInput plan = valid_plan();
  plan.config.algorithm = DecoAlgorithm::HybridFrontier;
  // The zero-minute level puts a warning in run_plan's entry list before the levels are resolved,
  // yet a refused plan must come back without it.
  plan.levels = {no_deco_level(30.0), minutes_level(20.0, 0.0)};
  const PlanOutcome outcome = run_plan(plan, fake.services());
  ASSERT_TRUE(outcome.summary.unresolvable.has_value());
  EXPECT_EQ(outcome.summary.unresolvable->reason, UnresolvableKind::NoDecoModeUnsupported);
  EXPECT_TRUE(outcome.warnings.empty());
  EXPECT_TRUE(outcome.steps.empty());
}

TEST(RunPlan, ResolvedPlanOrdersItsWarnings) {
  FakeBuhlmann fake;
  PlanInput plan = valid_plan();
  plan.levels = {no_deco_level(30.0, -1.0), minutes_level(20.0, 0.0)};
  const PlanOutcome outcome = run_plan(plan, fake.services());
  ASSERT_FALSE(outcome.summary.unresolvable.has_value());
  // Three sources in a fixed order: first the warnings from resolving the levels, then the
  // planner's, then the entry's zero-minute note. run_plan puts the first group in front after
  // planning.
  EXPECT_EQ(codes(outcome), (std::vector<C>{C::NoDecoMarginInvalid, C::CnsAdvisoryExceeded, C::LevelTimeZero}));
  ASSERT_TRUE(outcome.level_times.has_value());
  // Once a level has been resolved, the list covers all levels of the plan, including the one
  // given in minutes.
  ASSERT_EQ(outcome.level_times->size(), 2u);
  EXPECT_EQ((*outcome.level_times)[0].ndl_min, 23u);
  // The margin of -1 is reported but not applied: the level keeps the full 23 min.
  EXPECT_EQ((*outcome.level_times)[0].resolved_min, 23.0);
  EXPECT_EQ((*outcome.level_times)[1].resolved_min, 0.0);
  // The trials ran through the same entry: at most 16, then the plan itself.
  EXPECT_LE(fake.calls, 17);
}

TEST(RunPlan, NoDecoOnlyInPrecedingDivesHasNoLevelTimes) {
  FakeBuhlmann fake;
  PlanInput plan = valid_plan();
  plan.start_offset_min = 400.0;
  plan.preceding_dives = {earlier_dive(0.0)};
  // Level times tell about the planned dive's own levels, so a level resolved only in an earlier
  // dive must leave them unset.
  plan.preceding_dives[0].levels = {no_deco_level(25.0)};
  const PlanOutcome outcome = run_plan(plan, fake.services());
  EXPECT_FALSE(outcome.summary.unresolvable.has_value());
  EXPECT_FALSE(outcome.level_times.has_value());
}

TEST(RunPlan, ThalmannPassesValidationWithAnyGradientFactorsAndPlansWithoutBuhlmann) {
  FakeBuhlmann fake;
  PlanInput plan = valid_plan();
  plan.config.algorithm = DecoAlgorithm::Thalmann;
  // These gradient factors would make no sense for a Bühlmann plan; the test shows that they do
  // not stop a Thalmann one.
  plan.config.gf_low = 0.0;
  plan.config.gf_high = 5.0;
  const PlanOutcome outcome = run_plan(plan, fake.services());
  EXPECT_FALSE(outcome.summary.unresolvable.has_value());
  EXPECT_FALSE(outcome.steps.empty());
  // The steps must come from another service than the fake, whose count stays at zero.
  EXPECT_EQ(fake.calls, 0);
}

TEST(RunPlan, EveryUnboundedInputIsRefusedBeforePlanning) {
  // Each would keep a planner busy without end; all must come back at once with a message.
  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas capture nothing; kNaN is a namespace
    // constant and needs no capture.
    void (*change)(PlanInput&);
  };
  const Case cases[] = {
      {"zero stop time", [](PlanInput& p) { p.config.min_stop_time_min = 0.0; }},
      {"NaN stop time", [](PlanInput& p) { p.config.min_stop_time_min = kNaN; }},
      {"huge level time", [](PlanInput& p) { p.levels[0].bottom_time_min = 1e300; }},
      {"infinite preceding level time",
       [](PlanInput& p) {
         p.preceding_dives = {earlier_dive(0.0)};
         p.preceding_dives[0].levels[0].bottom_time_min = std::numeric_limits<double>::infinity();
       }},
      {"crawling descent",
       [](PlanInput& p) { p.config.descent_segments = {testing::descent_leg(std::nullopt, 1e-300)}; }},
      {"NaN start", [](PlanInput& p) { p.start_offset_min = kNaN; }},
      {"too many earlier dives to resolve",
       [](PlanInput& p) {
         // A thousand earlier dives, each then given a level to resolve. This input is finite in
         // every field and is refused for its amount of work alone.
         for (int i = 0; i < 1000; ++i) p.preceding_dives.push_back(earlier_dive(i * 200.0));
         for (auto& dive : p.preceding_dives) dive.levels[0] = no_deco_level(25.0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeBuhlmann fake;
    PlanInput plan = valid_plan();
    // The change is made to a fresh valid plan, so the refusal can come only from it.
    c.change(plan);
    const PlanOutcome outcome = run_plan(plan, fake.services());
    ASSERT_TRUE(outcome.summary.unresolvable.has_value());
    EXPECT_EQ(outcome.summary.unresolvable->reason, UnresolvableKind::InvalidRequest);
    EXPECT_FALSE(outcome.summary.unresolvable->detail.empty());
    // Zero calls means that not even a trial dive ran, including in the case with levels to
    // resolve.
    EXPECT_EQ(fake.calls, 0);
  }
}

// Work the validation cannot see ahead, counted as the planner plans: each ends the plan with its
// reason, the schedule left out.
TEST(RunPlan, WorkPastItsBoundsEndsWithoutASchedule) {
  struct Case {
    const char* name;
    void (*change)(PlanInput&);
    // Only the start is compared where the full text holds a step count that depends on the
    // planner's rows.
    const char* detail_start;
  };
  // Each case is set to pass one particular bound. 99990 min leaves just 10 min of the 100000 for
  // travel and decompression. A level of 20001 min at 6 m gives more than the 20000 rows of an
  // answer while staying far below the runtime cap. The search case asks for 1000 levels, more
  // than its trials can resolve.
  const Case cases[] = {
      {"decompression past the runtime cap",
       [](PlanInput& p) { p.levels = {minutes_level(40.0, 99990.0)}; },
       "The dive runs past 100000 min with its decompression, the longest dive this planner plans, so it has no "
       "schedule. Shorten the levels or plan fewer of them, and plan again."},
      {"stop slices past the row cap",
       [](PlanInput& p) {
         p.gases = {testing::make_gas(10.0, input::GasUseType::BottomGas, 70.0),
                    testing::make_gas(50.0, input::GasUseType::DecoGas)};
         // Short stops multiply the rows without adding much time: the 1000 levels below last 500
         // × 11 = 5500 min together, so the cap of 200000 steps is met well before that of 100000
         // min.
         p.config.min_stop_time_min = 0.05;
         p.levels.clear();
         for (int i = 0; i < 500; ++i) {
           p.levels.push_back(minutes_level(60.0, 10.0));
           p.levels.push_back(minutes_level(6.0, 1.0));
         }
       },
       "The dive's schedule passes 200000 steps, the most this planner writes for one dive, so it has no schedule. "
       "Raise the minimum stop time, shorten the levels or plan fewer of them, and plan again."},
      {"a schedule longer than an answer",
       [](PlanInput& p) { p.levels = {minutes_level(6.0, 20001.0)}; },
       "The dive's schedule has "},
      {"a solver's schedules together longer than an answer",
       [](PlanInput& p) {
         // About 9000 rows each: the plan, the reference schedule and the timeline.
         p.levels = {minutes_level(6.0, 9000.0)};
         // The plan and the reference schedule alone come to about 18000 rows, under the limit of
         // 20000. Only with the timeline's samples, two counted as one row, does the sum pass it.
         p.config.algorithm = DecoAlgorithm::ThalmannGfSolver;
       },
       "The dive's schedule has "},
      {"a schedule with tissues longer than an answer",
       [](PlanInput& p) {
         // The limit with tissues is 2000 rows, so this length is refused here but would be
         // answered with the tissues left out.
         p.levels = {minutes_level(6.0, 2001.0)};
         p.config.include_tissues = true;
       },
       "The dive's schedule has "},
      {"a no-decompression search past its trials",
       [](PlanInput& p) { p.levels.assign(1000, no_deco_level(8.0)); },
       "The levels set to \"until the no-decompression limit\" take more trial dives to resolve than one plan's "
       "search makes (at most 2048, fewer with many levels or earlier dives), so the dive has no schedule. Give some "
       "of them a time in minutes, or plan fewer of them, and plan again."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlanInput plan = valid_plan();
    c.change(plan);
    // The default services make run_plan take the level search that continues from the levels
    // before, not the one that calls run_plan again for each trial.
    const PlanOutcome outcome = run_plan(std::move(plan));
    ASSERT_TRUE(outcome.summary.unresolvable.has_value());
    EXPECT_EQ(outcome.summary.unresolvable->reason, UnresolvableKind::InvalidRequest);
    EXPECT_TRUE(outcome.summary.unresolvable->detail.starts_with(c.detail_start))
        << outcome.summary.unresolvable->detail;
    EXPECT_TRUE(outcome.steps.empty());
    // The figures are dropped with the schedule, so a refused dive shows no runtime that a reader
    // could take for a plan.
    EXPECT_EQ(outcome.summary.total_runtime_min, 0.0);
  }
}

// Pins the full text that the table above checks only by its start. The 2001 min level gives 2005
// rows, so the message names counted rows, not minutes. With tissues on, both optional phrases
// appear: the one explaining the lower limit and the advice to leave the tissues out.
TEST(RunPlan, AnAnswerBoundNamesTheStepsAndTheBound) {
  PlanInput plan = valid_plan();
  plan.levels = {minutes_level(6.0, 2001.0)};
  plan.config.include_tissues = true;
  const PlanOutcome outcome = run_plan(std::move(plan));
  ASSERT_TRUE(outcome.summary.unresolvable.has_value());
  EXPECT_EQ(outcome.summary.unresolvable->detail,
            "The dive's schedule has 2005 steps, more than the 2000 one plan answers with when it shows the tissues, "
            "so it has no schedule. Shorten the levels or plan fewer of them, or leave out the tissues, and plan "
            "again.");
}

}  // namespace
}  // namespace benthorix::engine::plan
