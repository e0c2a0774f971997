/*
 * Checks how loop contingencies of a closed-circuit dive are listed, capped, planned and reported.
 * Tests build a dive with loop_dive, change its contingency config, then call
 * contingency_scenarios or a smaller function such as contingency_tasks. Where the choice of
 * scenarios or the warnings of the set are enough, a RecordingPlanner stands in for the default
 * planner; checks on planned figures and on a scenario's own warnings leave it out. Results are
 * matched by ids such as o2fail:abort:l0:g1, which end in a level index and a gas index, so the
 * order of the gases given to loop_dive matters.
 */
#include "engine/gas/contingency_scenarios.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/gas/scenario_test_support.hpp"
#include "engine/plan/plan_issue.hpp"

namespace benthorix::engine::gas {
namespace {

using input::GasUseType;
using plan::WarningCode;
using testing::count_code;
using testing::planned_gas;

constexpr double kSeaBar = 1.01325;
constexpr double kSaltBarPerM = 0.1005181625;

// A closed-circuit dive whose gas 0 is the diluent, then the given gases; contingencies on.
input::PlanInput loop_dive(std::vector<double> depths_m, input::PlannedGas diluent,
                           std::vector<input::PlannedGas> others) {
  input::PlanInput input;
  input.config.gf_low = 0.3;
  input.config.gf_high = 0.8;
  input.config.ccr_mode = true;
  input.config.ccr_setpoints = {{1.3, input::SetpointSwitch::at_depth(0.0)}};
  input.gases = {std::move(diluent)};
  // The others are appended behind the diluent, so the first of them is gas 1. The
  // loop_gas_indices, the gas of a task and the g part of an id all use this numbering.
  for (auto& gas : others) input.gases.push_back(std::move(gas));
  // Every level lasts 15 minutes. The first scenario test relies on that figure as the gap between
  // a failure at the start of a level and one at its end.
  for (const double depth_m : depths_m) input.levels.push_back({.depth_m = depth_m, .bottom_time_min = 15.0});
  input::ContingencyConfig contingencies;
  // Only the switch is set, the rest of the contingency config keeps its defaults. Tests then
  // write through the optional without checking it, so it must hold a value when this function
  // returns.
  contingencies.enabled = true;
  input.config.contingency_config = contingencies;
  return input;
}

input::PlannedGas diluent(double o2, double he = 0.0) { return planned_gas(o2, he, GasUseType::CcrDiluent, 3.0, 200.0); }
input::PlannedGas oxygen() { return planned_gas(100, 0, GasUseType::CcrOxygen, 3.0, 200.0); }
input::PlannedGas bailout(double o2, double he = 0.0) { return planned_gas(o2, he, GasUseType::OcBailout, 11.0, 200.0); }

std::vector<std::string> ids_of(const std::vector<LoopContingencyScenario>& scenarios) {
  std::vector<std::string> ids;
  for (const auto& scenario : scenarios) ids.push_back(scenario.id);
  return ids;
}

// Picks out the messages of failed scenarios in the order they were reported, leaving out warnings
// of other codes, so a test can compare the wording exactly.
std::vector<std::string> failures(const std::vector<plan::PlanWarning>& warnings) {
  std::vector<std::string> texts;
  for (const auto& warning : warnings) {
    if (warning.code == WarningCode::ContingencyScenarioFailed) texts.push_back(warning.message);
  }
  return texts;
}

// Returns a pointer into the caller's vector, valid only while that vector lives and isn't
// changed, or null when no scenario has the id. Callers assert on null before reading through it.
const LoopContingencyScenario* find(const std::vector<LoopContingencyScenario>& scenarios, std::string_view id) {
  for (const auto& scenario : scenarios) {
    if (scenario.id == id) return &scenario;
  }
  return nullptr;
}

// Plans nothing and records every spec it is given.
struct RecordingPlanner {
  // The list sits behind a shared pointer so that copies of the planner write to the same one. A
  // test can hand the planner over and still read the specs from its own object, and the const
  // call operator can append to it.
  std::shared_ptr<std::vector<ScenarioSpec>> specs = std::make_shared<std::vector<ScenarioSpec>>();
  planner::ModelPlan operator()(const input::PlanInput&, const std::optional<ScenarioSpec>& spec) const {
    planner::ModelPlan plan;
    plan.outcome.summary.total_runtime_min = 60.0;
    // A call without a spec gets a plan too but leaves no record, so the list holds scenario specs
    // alone and its index 0 is the first scenario planned.
    if (spec) specs->push_back(*spec);
    return plan;
  }
};

// Pins the code and severity of each issue and whether it has a position on the timeline. The
// issues built with a time_min are the ones expected to have one; those about the whole set or a
// whole scenario have none.
TEST(ContingencyCatalogue, TheFourteenWarningsOfTheSet) {
  struct Case {
    plan::PlanIssue found;
    WarningCode code;
    plan::WarningSeverity severity;
    bool has_time;
  };
  using S = plan::WarningSeverity;
  namespace issue = plan::issue;
  const Case cases[] = {
      {issue::ContingencyTargetBelowMinimum{}, WarningCode::ContingencyTargetBelowMinimum, S::Error, false},
      {issue::ContingencyNoLoopGas{}, WarningCode::ContingencyNoLoopGas, S::Error, false},
      {issue::ContingencyScenarioFailed{}, WarningCode::ContingencyScenarioFailed, S::Error, false},
      {issue::ContingencyScenariosCapped{}, WarningCode::ContingencyScenariosCapped, S::Warning, false},
      {issue::ContingencyWorstCaseGuidance{}, WarningCode::ContingencyWorstCaseGuidance, S::Warning, false},
      {issue::ContingencyWorstCaseSummary{}, WarningCode::ContingencyWorstCaseSummary, S::Warning, false},
      {issue::ContingencyLoopOpenCircuitBelow{}, WarningCode::ContingencyLoopOpenCircuitBelow, S::Warning, false},
      {issue::ContingencyHypoxicLoop{.time_min = 3}, WarningCode::ContingencyHypoxicLoop, S::Error, true},
      {issue::ContingencyNearHypoxicLoop{.time_min = 3}, WarningCode::ContingencyNearHypoxicLoop, S::Warning, true},
      {issue::ContingencyFlushPpo2Excessive{.time_min = 3}, WarningCode::ContingencyFlushPpo2Excessive, S::Error, true},
      {issue::ContingencyToxicityLowerBound{.time_min = 3}, WarningCode::ContingencyToxicityLowerBound, S::Warning, true},
      {issue::ContingencyLoopConversionAssumed{.time_min = 3}, WarningCode::ContingencyLoopConversionAssumed,
       S::Warning, true},
      {issue::ContingencyModelScope{.time_min = 3}, WarningCode::ContingencyModelScope, S::Warning, true},
      {issue::ContingencyRuntimeMultiple{}, WarningCode::ContingencyRuntimeMultiple, S::Warning, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(plan::issue_code(c.found), c.code);
    EXPECT_EQ(plan::issue_severity(c.found), c.severity);
    // The code is printed on failure because the cases share this line and could not be told apart
    // otherwise.
    EXPECT_EQ(plan::issue_has_position(c.found).has_value(), c.has_time) << static_cast<int>(c.code);
  }
}

// One level and three gases give six scenarios: two failure points times three plug gases. The
// finish group, which goes on with the profile, is listed before the abort group, and gases keep
// their index order within a group.
TEST(ContingencyScenarios, AirDiluentOxygenAndBailoutOnOneLevel) {
  std::vector<plan::PlanWarning> warnings;
  const auto scenarios = contingency_scenarios(loop_dive({30.0}, diluent(21), {oxygen(), bailout(50)}), warnings);
  EXPECT_EQ(ids_of(scenarios),
            (std::vector<std::string>{"o2fail:finish:l0:g0", "o2fail:finish:l0:g1", "o2fail:finish:l0:g2",
                                      "o2fail:abort:l0:g0", "o2fail:abort:l0:g1", "o2fail:abort:l0:g2"}));
  EXPECT_TRUE(failures(warnings).empty());
  for (const char* id : {"o2fail:finish:l0:g0", "o2fail:abort:l0:g0"}) {
    const LoopContingencyScenario* air = find(scenarios, id);
    ASSERT_NE(air, nullptr);
    EXPECT_EQ(air->detail.crossover_depth_m, std::optional(23.8));
    EXPECT_EQ(count_code(air->output.warnings, WarningCode::ContingencyLoopOpenCircuitBelow), 1u);
    // The id decides which label is expected: a finish scenario fails at the start of the level,
    // an abort scenario at its end.
    EXPECT_EQ(air->label, std::string(id).find("finish") != std::string::npos
                              ? "O₂ fails at 30 m, start of the level - manual on air"
                              : "O₂ fails at 30 m, end of the level - manual on air");
    // Each warning inside a scenario's output must carry that scenario's id and label, otherwise a
    // reader could not tell it from a warning of the main plan.
    for (const auto& warning : air->output.warnings) {
      EXPECT_EQ(warning.scope, plan::WarningScope(plan::ContingencyScope{.scenario_id = air->id, .label = air->label}));
    }
    // The plug figure, then the failed oxygen cylinder's.
    ASSERT_EQ(air->detail.gas_figures.size(), 2u);
    EXPECT_EQ(air->detail.gas_figures[1].gas_index, std::optional<std::size_t>(1));
  }
  // The failure applies at the start of the level (after the descent), or at its end.
  const LoopContingencyScenario* finish = find(scenarios, "o2fail:finish:l0:g0");
  const LoopContingencyScenario* abort = find(scenarios, "o2fail:abort:l0:g0");
  ASSERT_TRUE(finish && abort);
  EXPECT_EQ(finish->at_depth_m, 30.0);
  EXPECT_EQ(abort->at_depth_m, 30.0);
  // Both failures are at 30 m, so depth can't tell them apart. The times differ by the 15 minute
  // bottom time, which shows that the descent isn't counted in it.
  EXPECT_NEAR(abort->at_min - finish->at_min, 15.0, 1e-9);
  const LoopContingencyScenario* plugged_oxygen = find(scenarios, "o2fail:abort:l0:g1");
  ASSERT_NE(plugged_oxygen, nullptr);
  // Here oxygen is itself the plug gas, so there is one figure where the air scenarios have two.
  EXPECT_EQ(plugged_oxygen->detail.gas_figures.size(), 1u);
  // The set summary comes last.
  ASSERT_GE(warnings.size(), 2u);
  // The two worst-case warnings close the list in a fixed order, guidance and then summary, after
  // whatever the single scenarios reported.
  EXPECT_EQ(warnings[warnings.size() - 2].code, WarningCode::ContingencyWorstCaseGuidance);
  EXPECT_EQ(warnings.back().code, WarningCode::ContingencyWorstCaseSummary);
}

// Two levels, three gases and three groups make 18 tasks, six to a group. The exit and abort
// groups start from the last level, while the complete-profile group starts from level 0.
TEST(ContingencyTasks, ExitGroupComesFirstLastLevelFirst) {
  input::PlanInput input = loop_dive({30.0, 20.0}, diluent(21), {oxygen(), bailout(50)});
  const std::vector<std::size_t> gases{0, 1, 2};
  const auto tasks = contingency_tasks(input, gases, true);
  ASSERT_EQ(tasks.size(), 18u);
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(tasks[i].continuation, LoopContinuation::ExitThenAscend);
    // Level is the outer order and gas the inner one: tasks 0 to 2 are level 1 with gases 0, 1 and
    // 2, tasks 3 to 5 the same gases on level 0.
    EXPECT_EQ(tasks[i].level, i < 3 ? 1u : 0u);
    EXPECT_EQ(tasks[i].gas, i % 3);
  }
  EXPECT_EQ(tasks[6].continuation, LoopContinuation::CompleteProfile);
  EXPECT_EQ(tasks[6].level, 0u);
  EXPECT_EQ(tasks[12].continuation, LoopContinuation::AbortAscend);
  EXPECT_EQ(tasks[12].level, 1u);

  input.config.contingency_config->include_complete_profile = false;
  // Without the exit group and the complete profile only the abort group is left, two levels times
  // three gases.
  EXPECT_EQ(contingency_tasks(input, gases, false).size(), 6u);
}

// An exit time is held to at most 1440 minutes, so 2000 becomes 1440. Zero is a valid exit time
// and still gives an exit group, while a negative or NaN value gives none and leaves the other two
// groups as they were.
TEST(ContingencyScenarios, ExitTimeInUse) {
  struct Case {
    double exit_time_min;
    bool has_exit_group;
    double in_use_min;
  };
  const Case cases[] = {{30.0, true, 30.0}, {2000.0, true, 1440.0}, {0.0, true, 0.0}, {-0.0, true, 0.0},
                        {-5.0, false, 0.0}, {NAN, false, 0.0}};
  for (const Case& c : cases) {
    input::PlanInput input = loop_dive({30.0}, diluent(21), {bailout(50)});
    input.config.contingency_config->exit_time_min = c.exit_time_min;
    // With a single loop gas each group has one scenario, so the number of scenarios equals the
    // number of groups: three with an exit, two without.
    input.config.contingency_config->loop_gas_indices = {0};
    RecordingPlanner planner;
    std::vector<plan::PlanWarning> warnings;
    const auto scenarios = contingency_scenarios(input, warnings, planner);
    ASSERT_EQ(scenarios.size(), c.has_exit_group ? 3u : 2u) << c.exit_time_min;
    if (!c.has_exit_group) continue;
    EXPECT_EQ(scenarios[0].id, "o2fail:exit:l0:g0");
    EXPECT_EQ(scenarios[0].exit_time_min, std::optional(c.in_use_min));
    // Comparing with 0.0 can't catch a negative zero, since -0.0 == 0.0 holds. The sign bit is
    // checked as well, because a kept sign could show up as "-0 min" in the label.
    EXPECT_FALSE(std::signbit(*scenarios[0].exit_time_min));
    EXPECT_EQ(scenarios[0].label, "O₂ fails at 30 m - " + plan::fixed_number(c.in_use_min, 0) + " min exit, manual on air");
    // The time in use has to reach the planner as well as the label. A planner given the raw 2000
    // minutes would plan something other than what the text says.
    EXPECT_EQ(std::get<LoopFailure>((*planner.specs)[0].mode).exit_time_min, c.in_use_min);
    // The exit scenario fails at the end of the level and the finish scenario, next in the list,
    // at its start. Only the exit scenario reports an exit time.
    EXPECT_EQ((*planner.specs)[0].point, ScenarioPoint(EndOfLevel{.level = 0}));
    EXPECT_EQ((*planner.specs)[1].point, ScenarioPoint(StartOfLevel{.level = 0}));
    EXPECT_FALSE(scenarios[1].exit_time_min);
  }
}

// Gas 0 is the diluent and gas 3 a diluent that also serves as bailout. Both get a semi-closed
// task directly after their manual one, while oxygen (gas 1) and plain bailout (gas 2) get the
// manual task alone.
TEST(ContingencyTasks, SemiClosedFollowsEachDiluent) {
  input::PlanInput input = loop_dive({30.0}, diluent(21), {oxygen(), bailout(50),
                                                           planned_gas(18, 45, GasUseType::DiluentBailout)});
  input.config.contingency_config->semi_closed = input::ScrConfig{};
  const auto tasks = contingency_tasks(input, std::vector<std::size_t>{0, 1, 2, 3}, false);
  std::vector<std::pair<std::size_t, ContingencyKind>> abort_tasks;
  for (const auto& task : tasks) {
    // Looking at one group is enough to see the order of kinds, and keeps the expected list short.
    if (task.continuation == LoopContinuation::AbortAscend) abort_tasks.emplace_back(task.gas, task.kind);
  }
  using K = ContingencyKind;
  EXPECT_EQ(abort_tasks, (std::vector<std::pair<std::size_t, K>>{{0, K::ManualLoop}, {0, K::SemiClosed},
                                                                  {1, K::ManualLoop}, {2, K::ManualLoop},
                                                                  {3, K::ManualLoop}, {3, K::SemiClosed}}));
}

// Seven levels, three gases and two groups make 42 tasks, two over the cap of 40. The abort group
// runs from level 6 down to level 0, so its end points are levels 6 and 0, and the two tasks
// dropped come from level 1, the last point before the end.
TEST(ContingencyScenarios, SevenLevelsAreCappedAtForty) {
  input::PlanInput input = loop_dive({40, 35, 30, 25, 20, 15, 10}, diluent(21), {oxygen(), bailout(50)});
  RecordingPlanner planner;
  std::vector<plan::PlanWarning> warnings;
  const auto scenarios = contingency_scenarios(input, warnings, planner);
  ASSERT_FALSE(warnings.empty());
  EXPECT_EQ(warnings[0].code, WarningCode::ContingencyScenariosCapped);
  EXPECT_EQ(warnings[0].message,
            "2 contingency scenario(s) omitted - the set was capped at 40. The first and last failure point of every "
            "group is kept, which is where the worst cases are.");
  // The planner sees 40 specs, so the cap is applied before planning and dropped tasks cost no
  // planning time.
  EXPECT_EQ(planner.specs->size(), 40u);
  const auto ids = ids_of(scenarios);
  EXPECT_EQ(ids.size(), 40u);
  // The cap can cut through a level: gas 0 keeps its task on level 1 while gases 1 and 2 lose
  // theirs. Level 0 is an end point and keeps all its gases.
  EXPECT_EQ(std::ranges::count(ids, "o2fail:abort:l1:g0"), 1);
  EXPECT_EQ(std::ranges::count(ids, "o2fail:abort:l1:g1"), 0);
  EXPECT_EQ(std::ranges::count(ids, "o2fail:abort:l1:g2"), 0);
  EXPECT_EQ(std::ranges::count(ids, "o2fail:abort:l0:g2"), 1);
}

// Under a cap the first and last points are taken first and the rest from the front. With room for
// three of five, levels 0 and 4 go in, then level 1, and the result is in the original order
// again. With room for one, only the first point stays.
TEST(CapContingencyTasks, EndPointsComeFirst) {
  std::vector<ContingencyTask> tasks;
  for (std::size_t level = 0; level < 5; ++level) tasks.push_back({.level = level});
  EXPECT_EQ(cap_contingency_tasks(tasks, 5, 5), tasks);
  const auto three = cap_contingency_tasks(tasks, 5, 3);
  EXPECT_EQ(three, (std::vector<ContingencyTask>{{.level = 0}, {.level = 1}, {.level = 4}}));
  const auto one = cap_contingency_tasks(tasks, 5, 1);
  EXPECT_EQ(one, (std::vector<ContingencyTask>{{.level = 0}}));
}

// The minimum itself is allowed: 0.3 bar stops the whole set with a single warning, 0.4 bar is
// planned. The refusal comes before any scenario is listed, so there are no failures of single
// scenarios beside it.
TEST(ContingencyScenarios, HandFlownTargetMinimum) {
  input::PlanInput input = loop_dive({30.0}, diluent(21), {bailout(50)});
  input.config.contingency_config->manual_target_ppo2_bar = 0.3;
  std::vector<plan::PlanWarning> warnings;
  EXPECT_TRUE(contingency_scenarios(input, warnings, RecordingPlanner{}).empty());
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].code, WarningCode::ContingencyTargetBelowMinimum);
  EXPECT_EQ(warnings[0].message,
            "A 0.30 bar hand-flown target is below the 0.40 bar minimum this planner will plan - no contingency "
            "scenario was enumerated");

  input.config.contingency_config->manual_target_ppo2_bar = 0.4;
  warnings.clear();
  EXPECT_FALSE(contingency_scenarios(input, warnings, RecordingPlanner{}).empty());
  EXPECT_EQ(count_code(warnings, WarningCode::ContingencyTargetBelowMinimum), 0u);
}

TEST(ContingencyScenarios, SilentPreconditions) {
  // True only if there are neither scenarios nor warnings, which is what separates a request that
  // doesn't apply from one that was refused.
  const auto run = [](input::PlanInput input) {
    std::vector<plan::PlanWarning> warnings;
    const auto scenarios = contingency_scenarios(input, warnings, RecordingPlanner{});
    return scenarios.empty() && warnings.empty();
  };
  input::PlanInput input = loop_dive({30.0}, diluent(21), {bailout(50)});
  input::PlanInput disabled = input;
  disabled.config.contingency_config->enabled = false;
  EXPECT_TRUE(run(disabled));
  input::PlanInput absent = input;
  absent.config.contingency_config.reset();
  EXPECT_TRUE(run(absent));
  input::PlanInput hybrid = input;
  hybrid.config.algorithm = input::DecoAlgorithm::HybridFrontier;
  EXPECT_TRUE(run(hybrid));
  input::PlanInput no_levels = input;
  no_levels.levels.clear();
  EXPECT_TRUE(run(no_levels));

  input::PlanInput no_loop_gas = input;
  // The plan has gases 0 and 1, so index 7 selects nothing. Unlike the cases above this one is
  // reported, because contingencies were asked for and none can be built.
  no_loop_gas.config.contingency_config->loop_gas_indices = {7};
  std::vector<plan::PlanWarning> warnings;
  EXPECT_TRUE(contingency_scenarios(no_loop_gas, warnings, RecordingPlanner{}).empty());
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].code, WarningCode::ContingencyNoLoopGas);
}

TEST(ContingencyScenarios, OxygenPluggedDeepIsAFlushToAvoid) {
  input::PlanInput input = loop_dive({40.0}, diluent(21), {oxygen(), bailout(50)});
  input.config.contingency_config->loop_gas_indices = {1};
  input.config.contingency_config->include_complete_profile = false;
  std::vector<plan::PlanWarning> warnings;
  const auto scenarios = contingency_scenarios(input, warnings);
  ASSERT_EQ(ids_of(scenarios), (std::vector<std::string>{"o2fail:abort:l0:g1"}));
  // Pure oxygen at 40 m is at the full ambient pressure, about 5.034 bar, which the tolerance of
  // 0.05 allows for.
  EXPECT_NEAR(scenarios[0].detail.max_flush_ppo2_bar, 5.0, 0.05);
  EXPECT_EQ(count_code(scenarios[0].output.warnings, WarningCode::ContingencyFlushPpo2Excessive), 1u);
  EXPECT_FALSE(scenarios[0].detail.crossover_depth_m);
}

// Each refused model has to explain itself in an exact message. The cases cover a flush that is
// too rich at depth, a flow no larger than the oxygen used, a mix too lean at the surface, a floor
// below 0.16 bar and an interval of zero.
TEST(ContingencyScenarios, SemiClosedModelsThatCannotBePlanned) {
  struct Case {
    input::ScrModelConfig model;
    double diluent_o2;
    double diluent_he;
    std::string failure;  // empty: planned
  };
  using M = input::ScrModelConfig;
  // The smallest oxygen fraction that still gives 0.16 bar at the surface, about 0.158. An 18%
  // diluent is above it and could be held with enough flow, a 12% one is below it and can't be
  // held with any.
  const double f_min = 0.16 / kSeaBar;
  // For 18% at 10 L/min with 1 L/min of oxygen used, the loop settles at (1.8 - 1) / (10 - 1), or
  // 0.089, which is 0.090 bar at the surface. Solving the same balance for the flow that holds
  // 0.16 bar gives 0.842 / 0.0221, about 38.1 L/min. A flow of 1.0 L/min makes the divisor zero,
  // so there is no steady state.
  const Case cases[] = {
      {{M::MaintainFloor{}}, 50, 0,
       "50% cannot be flushed on the loop at 40 m - a flush there is 2.5 bar. No semi-closed scenario was planned for "
       "it."},
      {{M::FixedInterval{.interval_min = 2.0}}, 50, 0,
       "50% cannot be flushed on the loop at 40 m - a flush there is 2.5 bar. No semi-closed scenario was planned for "
       "it."},
      {{M::ConstantFlow{.flow_l_per_min = 10.0}}, 50, 0, ""},
      {{M::ConstantFlow{.flow_l_per_min = 1.0}}, 50, 0,
       "Semi-closed on 50%: A 1.0 L/min flow does not exceed the diver's own 1.0 L/min oxygen consumption - the loop "
       "has no steady state"},
      {{M::ConstantFlow{.flow_l_per_min = 10.0}}, 18, 45,
       "Semi-closed on 18/45: A 10.0 L/min flow off this diluent gives 0.090 bar at the surface - hypoxic. Holding "
       "0.16 bar needs " +
           plan::fixed_number((1.0 - f_min) * 1.0 / (0.18 - f_min), 2) +
           " L/min, which no CCR diluent cylinder can sustain"},
      {{M::ConstantFlow{.flow_l_per_min = 10.0}}, 12, 60,
       "Semi-closed on 12/60: This diluent is leaner than the 0.16 bar surface minimum - no metered flow makes it "
       "breathable"},
      {{M::MaintainFloor{.floor_ppo2_bar = 0.1}}, 18, 45,
       "Semi-closed on 18/45: A 0.10 bar semi-closed floor is below the 0.16 bar hypoxia threshold"},
      {{M::FixedInterval{.interval_min = 0.0}}, 18, 45, "Semi-closed on 18/45: Flush interval must be positive"},
  };
  for (const Case& c : cases) {
    input::PlanInput input = loop_dive({40.0}, diluent(c.diluent_o2, c.diluent_he), {bailout(50)});
    auto& config = *input.config.contingency_config;
    config.semi_closed = input::ScrConfig{.model = c.model};
    config.loop_gas_indices = {0};
    config.include_complete_profile = false;
    std::vector<plan::PlanWarning> warnings;
    const auto scenarios = contingency_scenarios(input, warnings, RecordingPlanner{});
    // With one diluent and only the abort group, the semi-closed task is the last one listed, so
    // looking at the last scenario is enough.
    const bool has_semi_closed = !scenarios.empty() && scenarios.back().kind == ContingencyKind::SemiClosed;
    if (c.failure.empty()) {
      EXPECT_TRUE(has_semi_closed) << c.diluent_o2;
      EXPECT_TRUE(scenarios.back().detail.derived_mix);
      EXPECT_TRUE(scenarios.back().detail.derived_o2_percent);
    } else {
      EXPECT_FALSE(has_semi_closed) << c.failure;
      const auto texts = failures(warnings);
      EXPECT_NE(std::ranges::find(texts, c.failure), texts.end()) << c.failure << "\n got: "
                                                                  << (texts.empty() ? "" : texts.back());
    }
  }
}

TEST(ContingencyScenarios, AHypoxicPlugGasHandsOffToOpenCircuit) {
  // 10 % oxygen holds 0.16 bar only below about 5.8 m.
  const double hypoxia_m = (0.16 / 0.1 - kSeaBar) / kSaltBarPerM;
  input::PlanInput input = loop_dive({40.0}, diluent(10, 70), {bailout(50)});
  auto& config = *input.config.contingency_config;
  config.loop_gas_indices = {0};
  config.include_complete_profile = false;
  std::vector<plan::PlanWarning> warnings;
  auto scenarios = contingency_scenarios(input, warnings);
  ASSERT_EQ(scenarios.size(), 1u) << (failures(warnings).empty() ? "" : failures(warnings)[0]);
  const ContingencyDetail& detail = scenarios[0].detail;
  EXPECT_EQ(detail.handoff_depth_m, std::optional(6.0));  // rounded up to the 3 m stop grid
  EXPECT_EQ(detail.handoff_gas_indices, (std::vector<std::size_t>{1}));
  EXPECT_EQ(detail.hypoxia_depth_m, std::optional(std::ceil(10.0 * hypoxia_m) / 10.0));
  // The loop is left at 6 m, so the lowest pressure is the one there, about 0.1616 bar, and not
  // the lower values it would reach further up.
  EXPECT_NEAR(detail.min_ppo2_bar, 0.1 * (kSeaBar + 6.0 * kSaltBarPerM), 1e-12);
  EXPECT_EQ(count_code(scenarios[0].output.warnings, WarningCode::ContingencyHypoxicLoop), 1u);

  // No open-circuit gas reaches the hand-off depth.
  input::PlanInput stranded = loop_dive({40.0}, diluent(10, 70), {oxygen()});
  stranded.config.contingency_config->loop_gas_indices = {0};
  stranded.config.contingency_config->include_complete_profile = false;
  warnings.clear();
  EXPECT_TRUE(contingency_scenarios(stranded, warnings, RecordingPlanner{}).empty());
  EXPECT_EQ(failures(warnings),
            (std::vector<std::string>{"On 10/70 the loop stops working at " + plan::fixed_number(hypoxia_m, 1) +
                                      " m and no open-circuit gas is breathable there - this scenario has no way to "
                                      "the surface and was not planned."}));

  // A level shallower than where the loop stops holding.
  input::PlanInput shallow = input;
  // At 5 m the mix is at about 0.152 bar, already under 0.16. The loop fails on the level itself,
  // so this needs another message than a failure during the ascent.
  shallow.levels = {{.depth_m = 5.0, .bottom_time_min = 15.0}};
  warnings.clear();
  EXPECT_TRUE(contingency_scenarios(shallow, warnings, RecordingPlanner{}).empty());
  ASSERT_EQ(failures(warnings).size(), 1u);
  EXPECT_TRUE(failures(warnings)[0].starts_with("On 10/70 the loop does not work at 5 m: it stops holding shallower "
                                                "than 5.8 m"))
      << failures(warnings)[0];
}

TEST(ContingencyScenarios, MaintainFloorFlushCadence) {
  input::PlanInput input = loop_dive({30.0}, diluent(21), {bailout(50)});
  auto& config = *input.config.contingency_config;
  config.semi_closed = input::ScrConfig{};
  config.loop_gas_indices = {0};
  config.include_complete_profile = false;
  std::vector<plan::PlanWarning> warnings;
  const auto scenarios = contingency_scenarios(input, warnings);
  const LoopContingencyScenario* scr = find(scenarios, "scr:abort:l0:g0");
  ASSERT_NE(scr, nullptr) << (failures(warnings).empty() ? "" : failures(warnings)[0]);
  const auto& cadence = scr->detail.flush_cadence;
  ASSERT_FALSE(cadence.empty());
  EXPECT_EQ(cadence[0].depth_m, 30.0);
  // The fall in loop oxygen pressure for air, about 0.132 bar a minute. It is what turns the
  // margin above the 0.4 bar floor into a time between flushes.
  const double decline = 0.79 * 1.0 / 6.0;
  for (std::size_t i = 0; i < cadence.size(); ++i) {
    if (i > 0) {
      // Entries get shallower and lie at least 0.05 m apart, so no depth is listed twice.
      EXPECT_GE(cadence[i - 1].depth_m - cadence[i].depth_m, 0.05);
    }
    const double excess = 0.21 * (kSeaBar + cadence[i].depth_m * kSaltBarPerM) - 0.4;
    // Intervals are cut to hundredths, never rounded up, since a longer one would let the loop
    // fall under the floor. At 30 m the margin is 0.446 bar, which gives 3.387 minutes and so
    // 3.38.
    const double interval = std::floor(100.0 * excess / decline) / 100.0;
    // Under half a minute no interval is given at all. For air that happens a little shallower
    // than 12 m, where the margin is less than 0.066 bar.
    if (excess > 0.0 && interval >= 0.5) {
      EXPECT_EQ(cadence[i].max_interval_min, std::optional(interval)) << cadence[i].depth_m;
    } else {
      EXPECT_FALSE(cadence[i].max_interval_min) << cadence[i].depth_m;
    }
  }
  EXPECT_TRUE(scr->detail.cycle_mean_ppo2_bar);
  EXPECT_EQ(scr->label, "O₂ fails at 30 m, end of the level - semi-closed on air");
}

// At 5 m this diluent can't hold the loop, so no scenario is planned. The reasons are still
// reported, but a worst case drawn from an empty set would mean nothing and must not appear.
TEST(ContingencyScenarios, NoPlannedContingencyGivesNoSummary) {
  input::PlanInput input = loop_dive({5.0}, diluent(10, 70), {bailout(50)});
  input.config.contingency_config->loop_gas_indices = {0};
  std::vector<plan::PlanWarning> warnings;
  EXPECT_TRUE(contingency_scenarios(input, warnings).empty());
  EXPECT_FALSE(warnings.empty());
  EXPECT_EQ(count_code(warnings, WarningCode::ContingencyWorstCaseGuidance), 0u);
  EXPECT_EQ(count_code(warnings, WarningCode::ContingencyWorstCaseSummary), 0u);
}

// The pressure falls from 0.7 to 0.2 between minutes 10 and 20, so 0.45 is passed halfway, at
// minute 15. A threshold that is never reached (0.1) and one the loop is under from the beginning
// (0.8) both give back the start time, 5.
TEST(FirstTimeBelow, CrossingAlongTheLoopRows) {
  std::vector<core::RuntimeRow> rows(3);
  for (auto& row : rows) row.mode = core::CircuitMode::CC;
  rows[0] = {.time_min = 0.0, .depth_m = 20.0, .ppo2 = 0.7, .mode = core::CircuitMode::CC};
  rows[1] = {.time_min = 10.0, .depth_m = 20.0, .ppo2 = 0.7, .mode = core::CircuitMode::CC, .step_type = core::StepType::Level};
  rows[2] = {.time_min = 20.0, .depth_m = 0.0, .ppo2 = 0.2, .mode = core::CircuitMode::CC, .step_type = core::StepType::Ascent};
  EXPECT_DOUBLE_EQ(first_time_below(rows, 5.0, 0.45), 15.0);
  EXPECT_EQ(first_time_below(rows, 5.0, 0.1), 5.0);
  EXPECT_EQ(first_time_below(rows, 5.0, 0.8), 5.0);
}

}  // namespace
}  // namespace benthorix::engine::gas
