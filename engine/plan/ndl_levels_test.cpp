/*
 * Tests the no-decompression search from the single level up to a whole series of dives. Most
 * tests use a fake planner that needs a stop past a set time, so the limit is known beforehand and
 * the trials can be counted and inspected. They cover the order of trial times, the checks made
 * before any trial, the choice of the limiting compartment, margins with their warnings, and how
 * resolved levels and configs reach later searches. The last test runs the real planner and
 * compares the default trials with trials planned whole.
 */
#include "engine/plan/ndl_levels.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/plan/entry_test_support.hpp"
#include "engine/plan/plan_issue.hpp"
#include "engine/plan/run_plan.hpp"

namespace benthorix::engine::plan {
namespace {

using input::DecoAlgorithm;
using input::LevelTimeMode;
using input::PlanInput;
using testing::earlier_dive;
using testing::minutes_level;
using testing::no_deco_level;
using testing::valid_plan;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A planner that records every trial and needs a stop once the last level is held longer than
// the limit of its depth.
struct CountingPlanner {
  std::uint32_t limit_min = 0;
  std::vector<PlanInput> trials{};

  // The returned function holds a pointer to this object, which must therefore outlive it and stay
  // in place.
  TrialPlanner planner() {
    return [this](PlanInput trial) {
      PlanOutcome outcome;
      const double time = trial.levels.back().bottom_time_min;
      outcome.steps.push_back(core::RuntimeRow{.time_min = time, .step_type = core::StepType::Level});
      // Strictly longer: with limit_min 100 a trial of 100 passes and one of 101 needs a stop, so
      // limit_min is the very limit a search should report.
      if (time > limit_min) outcome.steps.push_back(core::RuntimeRow{.step_type = core::StepType::Stop});
      // Recorded last, because the move empties the trial that the lines above still read.
      trials.push_back(std::move(trial));
      return outcome;
    };
  }

  std::vector<double> times() const {
    std::vector<double> result;
    for (const auto& trial : trials) result.push_back(trial.levels.back().bottom_time_min);
    return result;
  }
};

// A plan whose one level is noDeco; the default margin equals the one the search falls back to.
PlanInput no_deco_plan(double margin_min = 3.0) {
  PlanInput plan = valid_plan();
  plan.levels = {no_deco_level(18.0, margin_min)};
  return plan;
}

// Reduces warnings to their codes, for tables that do not check the texts.
std::vector<WarningCode> codes(const std::vector<PlanWarning>& warnings) {
  std::vector<WarningCode> result;
  for (const auto& warning : warnings) result.push_back(warning.code);
  return result;
}

TEST(NdlForLevel, DoublesThenBisects) {
  CountingPlanner fake{.limit_min = 100};
  const auto result = ndl_for_level(no_deco_plan(), 0, false, fake.planner());
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->ndl_min, 100u);
  EXPECT_EQ(result->cap_min, 300u);
  EXPECT_FALSE(result->limiting_compartment.has_value());
  // The times up to 128 are the doublings, 128 being the first that needs a stop. Between 64 and
  // 128 the bisection finds 96 good, 112 and 104 bad, 100 good, and 102 and 101 bad.
  EXPECT_EQ(fake.times(), (std::vector<double>{1, 2, 4, 8, 16, 32, 64, 128, 96, 112, 104, 100, 102, 101}));
}

TEST(NdlForLevel, TrialsBeyondTheLastDoublingGoTo301) {
  // 280 lies past 256, the last doubling within the cap, so the next trial is 301 and the
  // bisection runs between 256 and 301.
  CountingPlanner fake{.limit_min = 280};
  const auto result = ndl_for_level(no_deco_plan(), 0, false, fake.planner());
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->ndl_min, 280u);
  const std::vector<double> times = fake.times();
  // Must stop the test when it fails, as the next check reads ten elements.
  ASSERT_GE(times.size(), 10u);
  EXPECT_EQ(std::vector<double>(times.begin(), times.begin() + 10),
            (std::vector<double>{1, 2, 4, 8, 16, 32, 64, 128, 256, 301}));
  // The bisection adds 278, 289, 283, 280 and 281, which makes 15 trials.
  EXPECT_LE(times.size(), 16u);
}

TEST(NdlForLevel, NoStopWithinTheCapHasNoLimit) {
  CountingPlanner fake{.limit_min = 400};
  // The probe is asked for on purpose: without a limit there is no time to probe at, so no
  // compartment comes back.
  const auto result = ndl_for_level(no_deco_plan(), 0, true, fake.planner());
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(*result, (NdlSearchResult{.limiting_compartment = std::nullopt, .ndl_min = std::nullopt, .cap_min = 300}));
  // Ten trials and no eleventh, which a probe would have added.
  EXPECT_EQ(fake.times(), (std::vector<double>{1, 2, 4, 8, 16, 32, 64, 128, 256, 301}));
}

TEST(NdlForLevel, EveryLimitIsFoundWithinSixteenTrials) {
  // Covers every limit that can be reported, 0 to 300, and 301 as the first that cannot be told
  // from a longer one.
  for (std::uint32_t limit = 0; limit <= 301; ++limit) {
    CountingPlanner fake{.limit_min = limit};
    const auto result = ndl_for_level(no_deco_plan(), 0, false, fake.planner());
    ASSERT_TRUE(result.has_value());
    if (limit >= 301)
      EXPECT_FALSE(result->ndl_min.has_value());
    else
      EXPECT_EQ(result->ndl_min, limit);
    // Limits from 128 to 255 use all 16: nine trials up to 256, then seven that halve the gap of
    // 128 down to 1.
    EXPECT_LE(fake.trials.size(), 16u) << limit;
  }
}

TEST(NdlForLevel, TrialsAreCutAtTheLevelWithoutSafetyStopOrTissues) {
  PlanInput plan = valid_plan();
  // Tissues and safety stop are switched on in the plan so that the trials can show both switched
  // off.
  plan.config.include_tissues = true;
  plan.config.safety_stop = input::SafetyStopConfig{.depth_m = 5.0, .duration_min = 3.0};
  // The middle level is searched: the one before it must stay as it is, and the one after it must
  // be missing from each trial.
  plan.levels = {minutes_level(30.0, 12.0), no_deco_level(21.0), minutes_level(9.0, 40.0)};
  CountingPlanner fake{.limit_min = 10};
  ASSERT_TRUE(ndl_for_level(plan, 1, false, fake.planner()).has_value());
  for (const auto& trial : fake.trials) {
    // Stops the test on failure, since the lines below index two levels.
    ASSERT_EQ(trial.levels.size(), 2u);
    EXPECT_EQ(trial.levels[0], minutes_level(30.0, 12.0));
    EXPECT_EQ(trial.levels[1].depth_m, 21.0);
    EXPECT_EQ(trial.levels[1].time_mode, LevelTimeMode::Minutes);
    EXPECT_FALSE(trial.config.safety_stop.has_value());
    EXPECT_FALSE(trial.config.include_tissues);
  }
}

TEST(NdlForLevel, ChecksComeFirst) {
  struct Case {
    const char* name;
    PlanInput plan;
    std::size_t level_index;
    const char* message;
  };
  PlanInput vpm = no_deco_plan();
  vpm.config.algorithm = DecoAlgorithm::VpmB;
  // Left as valid_plan makes it, with the two levels that the message counts; index 3 asks for a
  // fourth.
  PlanInput two_levels = valid_plan();
  PlanInput earlier = valid_plan();
  // Both levels are noDeco and the second is searched, so the first is the one in the way.
  earlier.levels = {no_deco_level(30.0), no_deco_level(20.0)};
  PlanInput earlier_dive_no_deco = no_deco_plan();
  earlier_dive_no_deco.preceding_dives = {earlier_dive(0.0)};
  // Only the mode changes, which is all the check looks at.
  earlier_dive_no_deco.preceding_dives[0].levels[0].time_mode = LevelTimeMode::NoDeco;
  const Case cases[] = {
      {"algorithm", vpm, 0, "A no-decompression limit is available for Bühlmann and Thalmann only."},
      {"missing level", two_levels, 3, "Level 4 does not exist; the plan has 2 level(s)."},
      {"earlier level", earlier, 1, "Earlier no-deco levels must be resolved to minutes before this one is searched."},
      {"earlier dive", earlier_dive_no_deco, 0,
       "Earlier no-deco levels must be resolved to minutes before this one is searched."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CountingPlanner fake{.limit_min = 50};
    const auto result = ndl_for_level(c.plan, c.level_index, false, fake.planner());
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), c.message);
    // A refused request must not have planned a single trial.
    EXPECT_TRUE(fake.trials.empty());
  }
  // Thalmann is the other algorithm the check lets through, and the same search must run for it.
  PlanInput thalmann = no_deco_plan();
  thalmann.config.algorithm = DecoAlgorithm::Thalmann;
  CountingPlanner fake{.limit_min = 50};
  EXPECT_EQ(ndl_for_level(thalmann, 0, false, fake.planner())->ndl_min, 50u);
}

TEST(NdlForLevel, AnUnresolvableTrialNeedsAStop) {
  const TrialPlanner planner = [](PlanInput trial) {
    PlanOutcome outcome;
    // Past 40 minutes the outcome has no schedule and also no Stop row, so only the summary can
    // make the trial count as too long.
    if (trial.levels.back().bottom_time_min > 40) outcome.summary.unresolvable = UnresolvableReason{};
    // Every outcome has a safety stop; if that counted as a stop, the limit would be 0 and not 40.
    outcome.steps.push_back(core::RuntimeRow{.step_type = core::StepType::SafetyStop});
    return outcome;
  };
  EXPECT_EQ(ndl_for_level(no_deco_plan(), 0, false, planner)->ndl_min, 40u);
}

TEST(ProbeLimitingCompartment, GreatestGfPercentLaterOnTies) {
  std::vector<planner::CompartmentReport> tissues;
  // Compartments 4 and 5 tie at 80 to test which of equals wins, and the NaN at 2 tests the order
  // of special values.
  const double gf[] = {10.0, 55.0, kNaN, 20.0, 80.0, 80.0, -5.0};
  for (std::size_t i = 0; i < std::size(gf); ++i)
    tissues.push_back(planner::CompartmentReport{.compartment = i, .gf_percent = gf[i]});
  bool asked_for_tissues = false;
  // Captures tissues by reference, so the edits further down change what the next probe sees.
  const TrialPlanner planner = [&](PlanInput trial) {
    asked_for_tissues = trial.config.include_tissues && !trial.config.safety_stop;
    PlanOutcome outcome;
    outcome.steps.push_back(core::RuntimeRow{.tissues = tissues});
    return outcome;
  };
  // A positive NaN ranks above every number in the total order.
  EXPECT_EQ(probe_limiting_compartment(no_deco_plan(), 0, 30, planner), 2u);
  EXPECT_TRUE(asked_for_tissues);
  // A negative NaN ranks below every number. That leaves the tie at 80, and the later compartment,
  // 5, wins.
  tissues[2].gf_percent = -kNaN;
  EXPECT_EQ(probe_limiting_compartment(no_deco_plan(), 0, 30, planner), 5u);
  // The last row now carries a list that is present but empty, which must give no compartment
  // instead of reading its first entry.
  tissues.clear();
  EXPECT_EQ(probe_limiting_compartment(no_deco_plan(), 0, 30, planner), std::nullopt);
  // An outcome without rows has no last row to read the tissues from.
  const TrialPlanner no_rows = [](PlanInput) { return PlanOutcome{}; };
  EXPECT_EQ(probe_limiting_compartment(no_deco_plan(), 0, 30, no_rows), std::nullopt);
}

TEST(NdlForLevel, ProbeNamesTheCompartmentAtTheLimit) {
  std::vector<double> probed_at;
  const TrialPlanner planner = [&](PlanInput trial) {
    PlanOutcome outcome;
    const double time = trial.levels.back().bottom_time_min;
    core::RuntimeRow row{.step_type = time > 23 ? core::StepType::Stop : core::StepType::Level};
    // Only the probe asks for tissues, so probed_at records its trials and none of the search's.
    if (trial.config.include_tissues) {
      probed_at.push_back(time);
      row.tissues = std::vector<planner::CompartmentReport>{{.compartment = 4, .gf_percent = 90.0},
                                                            {.compartment = 5, .gf_percent = 90.0}};
    }
    outcome.steps.push_back(row);
    return outcome;
  };
  const auto result = ndl_for_level(no_deco_plan(), 0, true, planner);
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->ndl_min, 23u);
  // Both reports stand at 90, so the later one is named.
  EXPECT_EQ(result->limiting_compartment, 5u);
  // One probe, held at the limit itself; at 24 minutes the dive would already need a stop.
  EXPECT_EQ(probed_at, std::vector<double>{23.0});
}

TEST(SearchDiveNdlLevels, MarginsAndLimits) {
  struct Case {
    const char* name;
    double margin_min;
    std::uint32_t limit_min;  // 301 and above: no stop within the cap
    double resolved_min;
    double margin_used_min;
    std::vector<WarningCode> warnings;
  };
  using C = WarningCode;
  // The resolved time is the limit less the margin used, but not below 0: 23 - 3 = 20, 3 - 3 = 0,
  // and 2 - 3 also gives 0. Past the cap, 300 takes the place of the limit, so 300 - 3 = 297.
  const Case cases[] = {
      {"limit 23, margin 3", 3.0, 23, 20.0, 3.0, {}},
      {"limit exactly the margin", 3.0, 3, 0.0, 3.0, {C::NoDecoTimeExhausted}},
      {"first trial already needs a stop", 3.0, 0, 0.0, 3.0, {C::NoDecoTimeExhausted}},
      {"negative margin", -2.0, 23, 23.0, 0.0, {C::NoDecoMarginInvalid}},
      {"negative zero margin", -0.0, 23, 23.0, 0.0, {C::NoDecoMarginInvalid}},
      {"NaN margin", kNaN, 23, 20.0, 3.0, {C::NoDecoMarginInvalid}},
      {"infinite margin", std::numeric_limits<double>::infinity(), 23, 20.0, 3.0, {C::NoDecoMarginInvalid}},
      {"zero margin", 0.0, 23, 23.0, 0.0, {}},
      {"fractional margin", 2.5, 23, 20.5, 2.5, {}},
      {"beyond the cap", 3.0, 500, 297.0, 3.0, {C::NoDecoLimitBeyondCap}},
      {"NaN margin beyond the cap", kNaN, 500, 297.0, 3.0, {C::NoDecoMarginInvalid, C::NoDecoLimitBeyondCap}},
      {"margin above the limit", kNaN, 2, 0.0, 3.0, {C::NoDecoMarginInvalid, C::NoDecoTimeExhausted}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CountingPlanner fake{.limit_min = c.limit_min};
    const auto search = search_dive_ndl_levels(no_deco_plan(c.margin_min), std::nullopt, fake.planner());
    ASSERT_TRUE(search.has_value());
    ASSERT_EQ(search->levels.size(), 1u);
    EXPECT_EQ(search->levels[0].time_mode, LevelTimeMode::Minutes);
    EXPECT_EQ(search->levels[0].bottom_time_min, c.resolved_min);
    EXPECT_EQ(search->levels[0].depth_m, 18.0);
    // The level keeps the margin as entered.
    EXPECT_TRUE(search->levels[0].ndl_margin_min == c.margin_min ||
                (std::isnan(c.margin_min) && std::isnan(search->levels[0].ndl_margin_min)));
    ASSERT_EQ(search->level_times.size(), 1u);
    const LevelResolution& time = search->level_times[0];
    EXPECT_EQ(time.time_mode, LevelTimeMode::NoDeco);
    EXPECT_EQ(time.margin_min, c.margin_used_min);
    // The comparison above holds for -0.0 and 0.0 alike, so the sign needs its own check.
    EXPECT_FALSE(std::signbit(time.margin_min));
    EXPECT_EQ(time.resolved_min, c.resolved_min);
    // The fake's limits above 300 cannot be found, so the resolution must leave the limit absent,
    // not report the cap.
    if (c.limit_min > 300)
      EXPECT_FALSE(time.ndl_min.has_value());
    else
      EXPECT_EQ(time.ndl_min, c.limit_min);
    // The order counts too: the margin warning comes before the one about the limit.
    EXPECT_EQ(codes(search->warnings), c.warnings);
  }
}

TEST(SearchDiveNdlLevels, WarningTextsNameTheLevel) {
  // A limit of 2 is below the fallback margin of 3, which brings the second warning; the NaN
  // margin brings the first.
  CountingPlanner fake{.limit_min = 2};
  PlanInput plan = no_deco_plan(kNaN);
  // A minutes level in front makes the searched level number 2, so a warning counting from 0 or
  // skipping minutes levels would show.
  plan.levels.insert(plan.levels.begin(), minutes_level(30.0, 5.0));
  const auto search = search_dive_ndl_levels(plan, 2, fake.planner());
  ASSERT_TRUE(search.has_value());
  ASSERT_EQ(search->warnings.size(), 2u);
  EXPECT_EQ(search->warnings[0],
            report_issue(issue::NoDecoMarginInvalid{.level = {.level_number = 2, .dive_number = 2}, .margin_used_min = 3.0},
                         PrimaryScope{}));
  EXPECT_EQ(search->warnings[1],
            report_issue(issue::NoDecoTimeExhausted{.level = {.level_number = 2, .dive_number = 2}, .ndl_min = 2,
                                                    .margin_min = 3.0},
                         PrimaryScope{}));
  // The minutes level has an entry as well, with its own time, no limit and a margin of 0.
  EXPECT_EQ(search->level_times[0], (LevelResolution{.level_index = 0,
                                                     .time_mode = LevelTimeMode::Minutes,
                                                     .ndl_min = std::nullopt,
                                                     .margin_min = 0.0,
                                                     .resolved_min = 5.0}));
}

TEST(SearchDiveNdlLevels, SecondLevelIsSearchedWithTheFirstFixed) {
  PlanInput plan = valid_plan();
  plan.levels = {no_deco_level(30.0), no_deco_level(18.0), minutes_level(6.0, 30.0)};
  CountingPlanner fake{.limit_min = 23};
  const auto search = search_dive_ndl_levels(plan, std::nullopt, fake.planner());
  ASSERT_TRUE(search.has_value());
  // Both levels resolve to 23 - 3 = 20, as the fake looks only at the last level's time.
  EXPECT_EQ(search->levels[0].bottom_time_min, 20.0);
  EXPECT_EQ(search->levels[1].bottom_time_min, 20.0);
  EXPECT_EQ(search->levels[2], minutes_level(6.0, 30.0));
  bool saw_second = false;
  for (const auto& trial : fake.trials) {
    // Trials with one level belong to the search of the first level, those with two to the second.
    // The third level is in minutes and gets no trials.
    if (trial.levels.size() != 2) continue;
    saw_second = true;
    EXPECT_EQ(trial.levels[0].time_mode, LevelTimeMode::Minutes);
    EXPECT_EQ(trial.levels[0].bottom_time_min, 20.0);
    EXPECT_EQ(trial.levels[1].depth_m, 18.0);
  }
  // Without this check the loop would pass even if the second level had never been tried.
  EXPECT_TRUE(saw_second);
  EXPECT_EQ(search->level_times.size(), 3u);
}

TEST(ResolveNdlLevels, NothingToResolve) {
  CountingPlanner fake{.limit_min = 23};
  PlanInput plan = valid_plan();
  // The preceding dive is there so that its levels are looked at too.
  plan.preceding_dives = {earlier_dive(0.0)};
  EXPECT_TRUE(std::holds_alternative<LevelsUnchanged>(resolve_ndl_levels(plan, fake.planner())));
  EXPECT_TRUE(fake.trials.empty());
  const auto owned = resolve_ndl_levels_owned(plan, fake.planner());
  ASSERT_TRUE(owned.has_value());
  // The owned form must hand back the input unchanged, without added configs or a safety stop.
  EXPECT_EQ(*owned, plan);
}

TEST(ResolveNdlLevels, AlgorithmsWithoutALimit) {
  const char* message =
      "A level set to \"until the no-decompression limit\" can only be planned with Bühlmann or Thalmann: this "
      "algorithm has no single no-stop limit to stop at, so the dive has no schedule. Choose Bühlmann or Thalmann, "
      "or give the level a time in minutes.";
  for (auto algorithm : {DecoAlgorithm::VpmB, DecoAlgorithm::HybridMaxCeiling, DecoAlgorithm::HybridFrontier,
                         DecoAlgorithm::ThalmannGfSolver}) {
    // A noDeco level must give the same answer whether it is in the planned dive or only in a
    // preceding one.
    for (bool only_in_preceding_dive : {false, true}) {
      PlanInput plan = only_in_preceding_dive ? valid_plan() : no_deco_plan();
      if (only_in_preceding_dive) {
        plan.preceding_dives = {earlier_dive(0.0)};
        plan.preceding_dives[0].levels[0] = no_deco_level(20.0);
      }
      plan.config.algorithm = algorithm;
      CountingPlanner fake{.limit_min = 23};
      const auto answer = resolve_ndl_levels(plan, fake.planner());
      const auto* reason = std::get_if<UnresolvableReason>(&answer);
      ASSERT_NE(reason, nullptr);
      EXPECT_EQ(*reason, (UnresolvableReason{.reason = UnresolvableKind::NoDecoModeUnsupported, .detail = message}));
      // The algorithm is refused up front, before any dive is searched.
      EXPECT_TRUE(fake.trials.empty());
      // The owned form passes on only the detail text of the reason.
      EXPECT_EQ(resolve_ndl_levels_owned(plan, fake.planner()).error(), message);
    }
  }
}

TEST(ResolveNdlLevels, PlannedDiveGetsLevelTimesAndASafetyStop) {
  CountingPlanner fake{.limit_min = 23};
  PlanInput plan = no_deco_plan();
  // The added minutes level shows that level_times has an entry for each level, not just the
  // searched one.
  plan.levels.push_back(minutes_level(9.0, 10.0));
  const auto answer = resolve_ndl_levels(plan, fake.planner());
  const auto* resolved = std::get_if<LevelsResolved>(&answer);
  ASSERT_NE(resolved, nullptr);
  EXPECT_EQ(resolved->input.levels[0].bottom_time_min, 20.0);
  // The plan had no safety stop, so the resolved copy gets the default of 5 m for 3 min.
  EXPECT_EQ(resolved->input.config.safety_stop, (input::SafetyStopConfig{.depth_m = 5.0, .duration_min = 3.0}));
  ASSERT_TRUE(resolved->level_times.has_value());
  EXPECT_EQ(resolved->level_times->size(), 2u);
  EXPECT_TRUE(resolved->warnings.empty());

  // A configured safety stop must come through resolution as it was set.
  plan.config.safety_stop = input::SafetyStopConfig{.depth_m = 6.0, .duration_min = 5.0};
  const auto configured = resolve_ndl_levels(plan, fake.planner());
  EXPECT_EQ(std::get<LevelsResolved>(configured).input.config.safety_stop,
            (input::SafetyStopConfig{.depth_m = 6.0, .duration_min = 5.0}));
  const auto owned = resolve_ndl_levels_owned(plan, fake.planner());
  ASSERT_TRUE(owned.has_value());
  EXPECT_EQ(owned->levels[0].bottom_time_min, 20.0);
}

TEST(ResolveNdlLevels, PrecedingDivesResolveInOrder) {
  PlanInput plan = valid_plan();
  plan.config.algorithm = DecoAlgorithm::Thalmann;
  plan.config.thalmann_variant = input::ThalmannVariant::XValHe9040;
  plan.start_offset_min = 600.0;
  plan.preceding_dives = {earlier_dive(0.0), earlier_dive(240.0)};
  // Only this dive is set to noDeco; its NaN margin must lead to a warning and a margin of 3.
  plan.preceding_dives[1].levels = {no_deco_level(24.0, kNaN)};
  input::PlanConfig own = plan.config;
  // The dive's own algorithm must give way to the plan's, while its own ppO2 limit of 1.2 must
  // survive.
  own.algorithm = DecoAlgorithm::Buhlmann;
  own.max_ppo2_bottom = 1.2;
  plan.preceding_dives[1].config = own;

  CountingPlanner fake{.limit_min = 30};
  const auto answer = resolve_ndl_levels(plan, fake.planner());
  const auto* resolved = std::get_if<LevelsResolved>(&answer);
  ASSERT_NE(resolved, nullptr);
  // The planned dive has no noDeco level, so it gets neither level times nor, below, a safety
  // stop.
  EXPECT_FALSE(resolved->level_times.has_value());
  EXPECT_EQ(resolved->input.levels, plan.levels);
  EXPECT_FALSE(resolved->input.config.safety_stop.has_value());

  const auto& dives = resolved->input.preceding_dives;
  ASSERT_EQ(dives.size(), 2u);
  for (const auto& dive : dives) {
    // Both dives end up with a config, also the first one, which was not searched.
    ASSERT_TRUE(dive.config.has_value());
    EXPECT_EQ(dive.config->algorithm, DecoAlgorithm::Thalmann);
    EXPECT_EQ(dive.config->thalmann_variant, input::ThalmannVariant::XValHe9040);
  }
  // The default safety stop goes only to the dive whose level was resolved.
  EXPECT_FALSE(dives[0].config->safety_stop.has_value());
  EXPECT_EQ(dives[1].config->max_ppo2_bottom, 1.2);
  EXPECT_EQ(dives[1].config->safety_stop, (input::SafetyStopConfig{.depth_m = 5.0, .duration_min = 3.0}));
  // A limit of 30 less the fallback margin of 3.
  EXPECT_EQ(dives[1].levels[0].bottom_time_min, 27.0);

  // Guards the loop below, which would prove nothing without trials.
  ASSERT_FALSE(fake.trials.empty());
  for (const auto& trial : fake.trials) {
    // Each trial plans the second dive as a plan of its own, so it starts at that dive's offset of
    // 240, not at the plan's 600, and has only the first dive before it.
    EXPECT_EQ(trial.start_offset_min, 240.0);
    EXPECT_FALSE(trial.surface_interval_override_min.has_value());
    ASSERT_EQ(trial.preceding_dives.size(), 1u);
    // The first dive has its config filled in before the second is searched, so the trials must
    // already see it.
    ASSERT_TRUE(trial.preceding_dives[0].config.has_value());
    EXPECT_EQ(trial.preceding_dives[0].config->algorithm, DecoAlgorithm::Thalmann);
    EXPECT_EQ(trial.config.algorithm, DecoAlgorithm::Thalmann);
    EXPECT_EQ(trial.config.max_ppo2_bottom, 1.2);
  }
  // Warnings from preceding dives reach the result, numbered by dive from 1.
  ASSERT_EQ(resolved->warnings.size(), 1u);
  EXPECT_EQ(resolved->warnings[0],
            report_issue(issue::NoDecoMarginInvalid{.level = {.level_number = 1, .dive_number = 2}, .margin_used_min = 3.0},
                         PrimaryScope{}));
  EXPECT_TRUE(resolved->warnings[0].message.starts_with("Dive 2, level 1 uses a 3 min no-stop margin"));
}

// Trials that continue from the levels before them answer as trials planned whole: the resolved
// inputs, warnings and level times are the same.
TEST(ResolveNdlLevels, ContinuedTrialsMatchWholeTrials) {
  struct Case {
    const char* name;
    PlanInput plan;
  };
  // Starts from a valid plan and lets each case change only what it is about.
  const auto with = [](auto change) {
    PlanInput plan = valid_plan();
    change(plan);
    return plan;
  };
  const Case cases[] = {
      {"shallower levels with minutes between",
       with([](PlanInput& p) {
         p.levels = {no_deco_level(30.0), minutes_level(21.0, 5.0), no_deco_level(18.0), no_deco_level(12.0, 0.0)};
       })},
      {"a deeper level after shallow ones",
       with([](PlanInput& p) {
         p.levels = {no_deco_level(12.0), no_deco_level(15.0), no_deco_level(35.0), no_deco_level(9.0)};
       })},
      {"a transit that needs stops",
       with([](PlanInput& p) { p.levels = {minutes_level(45.0, 30.0), no_deco_level(9.0), no_deco_level(6.0)}; })},
      {"levels beyond the search cap",
       with([](PlanInput& p) { p.levels = {no_deco_level(6.0), no_deco_level(5.0), no_deco_level(9.0)}; })},
      {"a deco gas and a safety stop",
       with([](PlanInput& p) {
         p.levels = {no_deco_level(27.0), no_deco_level(21.0)};
         p.gases.push_back(testing::make_gas(50.0, input::GasUseType::DecoGas));
         p.config.safety_stop = input::SafetyStopConfig{.depth_m = 5.0, .duration_min = 3.0};
       })},
      {"preceding dives with noDeco levels",
       with([](PlanInput& p) {
         p.start_offset_min = 400.0;
         p.preceding_dives = {earlier_dive(0.0), earlier_dive(200.0)};
         p.preceding_dives[0].levels = {no_deco_level(24.0), no_deco_level(15.0)};
         p.preceding_dives[1].levels.push_back(no_deco_level(12.0));
         p.levels = {no_deco_level(20.0), no_deco_level(14.0)};
       })},
      {"Thalmann",
       with([](PlanInput& p) {
         p.config.algorithm = DecoAlgorithm::Thalmann;
         p.levels = {no_deco_level(24.0), no_deco_level(18.0), no_deco_level(30.0)};
       })},
      {"closed circuit",
       with([](PlanInput& p) {
         p.config.ccr_mode = true;
         p.config.ccr_setpoints = {input::CcrSetpoint{.ppo2_bar = 1.2, .switch_at = {}}};
         p.gases = {testing::make_gas(21.0, input::GasUseType::CcrDiluent),
                    testing::make_gas(100.0, input::GasUseType::CcrOxygen)};
         p.levels = {no_deco_level(40.0), no_deco_level(25.0)};
       })},
  };
  // Plans each trial in full with run_plan, while the overload without a planner uses
  // planned_trial_judge.
  const TrialPlanner whole = [](PlanInput trial) { return run_plan(std::move(trial)); };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ResolvedLevels continued = resolve_ndl_levels(c.plan);
    const ResolvedLevels planned = resolve_ndl_levels(c.plan, whole);
    // Rules out cases where both sides merely agree on being unchanged or unresolvable.
    ASSERT_TRUE(std::holds_alternative<LevelsResolved>(planned));
    // Compares the whole answers, so a difference of one minute in any resolved level fails the
    // case.
    EXPECT_EQ(continued, planned);
  }
}

}  // namespace
}  // namespace benthorix::engine::plan
