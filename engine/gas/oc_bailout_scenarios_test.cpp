/*
 * Tests the bailout planner from its parts up to the whole: the gas sets per point, the ids and
 * the choice of bailout gases, then complete runs. Many of the runs use StubPlanner, which returns
 * chosen runtimes and counts its calls, so order, limits and refusals can be checked without a
 * real decompression model. The others plan with the real model to check warning scopes, VPM-B and
 * the loop gas budget. In dives from loop_dive the added bailout gases are numbered from 2.
 */
#include "engine/gas/oc_bailout_scenarios.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/gas/bailout_budget.hpp"
#include "engine/gas/ccr_gas_budget.hpp"
#include "engine/gas/scenario_test_support.hpp"

namespace benthorix::engine::gas {
namespace {

using input::GasUseType;
using plan::WarningCode;
using testing::count_code;
using testing::loop_dive;
using testing::planned_gas;

using GasSets = std::vector<std::vector<std::size_t>>;

// Helium defaults to none, so bailout(50) is labelled "50%" and bailout(21, 35) is labelled
// "21/35".
input::PlannedGas bailout(double o2, double he = 0.0) { return planned_gas(o2, he, GasUseType::OcBailout); }

// The ids stay in planning order, so the comparisons below also fix the order of the scenarios.
std::vector<std::string> ids_of(const std::vector<BailoutScenario>& scenarios) {
  std::vector<std::string> ids;
  for (const auto& scenario : scenarios) ids.push_back(scenario.id);
  return ids;
}

TEST(BailoutPoints, GasSetsPerPoint) {
  // `bottom` is expected at the first point and `each_earlier_level` at every point after it. With
  // one level there are no later points, so the latter is empty.
  struct Case {
    std::size_t levels;
    std::vector<std::size_t> gases;
    GasSets bottom;
    GasSets each_earlier_level;
  };
  // The gas numbers start above 0 and skip 4 in the last case, which shows that the sets hold plan
  // indices and not positions in the bailout list. For two gases "all but one" is the same as
  // "each alone", so both columns match; with three gases they differ.
  const Case cases[] = {
      {1, {4}, {{4}}, {}},
      {3, {4}, {{4}}, {{4}}},
      {2, {2, 3}, {{2, 3}, {2}, {3}}, {{2, 3}, {2}, {3}}},
      {2,
       {2, 3, 5},
       {{2, 3, 5}, {2}, {3}, {5}, {2, 3}, {2, 5}, {3, 5}},
       {{2, 3, 5}, {2, 3}, {2, 5}, {3, 5}}},
  };
  for (const Case& c : cases) {
    std::vector<plan::PlanWarning> warnings;
    const std::vector<BailoutPoint> points = bailout_points(c.levels, c.gases, warnings);
    // One point for the end of the bottom plus one for each level but the last gives as many
    // points as levels.
    ASSERT_EQ(points.size(), c.levels);
    EXPECT_EQ(points[0].point, ScenarioPoint(EndOfBottom{}));
    EXPECT_EQ(points[0].gas_sets, c.bottom) << c.gases.size() << " gases";
    // The point at position n belongs to level n - 1, because the end of the bottom takes position
    // 0.
    for (std::size_t n = 1; n < points.size(); ++n) {
      EXPECT_EQ(points[n].point, ScenarioPoint(EndOfLevel{.level = n - 1}));
      EXPECT_EQ(points[n].gas_sets, c.each_earlier_level) << c.gases.size() << " gases, level " << n - 1;
    }
    EXPECT_TRUE(warnings.empty());
  }
}

TEST(BailoutPoints, FiveGasesAreCombinedAndSixAreNot) {
  std::vector<plan::PlanWarning> warnings;
  // One full set, five single gases, and 10 pairs + 10 triples + 5 sets of four = 25 combinations,
  // 31 in all.
  EXPECT_EQ(bailout_points(1, std::vector<std::size_t>{0, 1, 2, 3, 4}, warnings)[0].gas_sets.size(), 1u + 5u + 25u);
  EXPECT_TRUE(warnings.empty());

  // The limit on combinations only touches the end of the bottom. The earlier level still gets the
  // full set and six sets with one gas missing, 1 + 6 = 7.
  const std::vector<BailoutPoint> points = bailout_points(2, std::vector<std::size_t>{0, 1, 2, 3, 4, 5}, warnings);
  EXPECT_EQ(points[0].gas_sets, (GasSets{{0, 1, 2, 3, 4, 5}, {0}, {1}, {2}, {3}, {4}, {5}}));
  EXPECT_EQ(points[1].gas_sets.size(), 7u);  // all, then all but each
  // `warnings` was still empty after the five-gas call, so the single entry comes from the six-gas
  // call, and it is reported once for both points.
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].code, WarningCode::BailoutCombinationsOmitted);
  EXPECT_EQ(warnings[0].message,
            "More than 5 open-circuit-capable gases - combination scenarios omitted (planned: all gases and each "
            "individual gas)");
  EXPECT_EQ(warnings[0].scope, plan::WarningScope(plan::PrimaryScope{}));
}

TEST(BailoutScenarioId, NamesThePointAndTheGases) {
  struct Case {
    ScenarioPoint point;
    std::vector<std::size_t> set;
    std::size_t gas_count;
    std::string_view id;
  };
  // The gas count decides between "all" and a list: {2, 3} is everything in a plan with two
  // bailout gases but only a part of one with three. A single gas is named by number even when it
  // is the only one, and the level prefix does not change this.
  const Case cases[] = {
      {EndOfBottom{}, {2, 3}, 2, "all"},     {EndOfBottom{}, {2, 3}, 3, "g2+g3"},
      {EndOfBottom{}, {4}, 1, "g4"},         {EndOfLevel{.level = 0}, {2, 3}, 2, "l0:all"},
      {EndOfLevel{.level = 3}, {3}, 2, "l3:g3"}, {EndOfLevel{.level = 1}, {5}, 1, "l1:g5"},
  };
  for (const Case& c : cases) EXPECT_EQ(bailout_scenario_id(c.point, c.set, c.gas_count), c.id);
}

TEST(BailoutGasIndices, TakesOcAndDiluentBailoutsInGasOrder) {
  const std::vector<input::PlannedGas> gases = {
      planned_gas(21, 35, GasUseType::CcrDiluent), planned_gas(18, 45, GasUseType::DiluentBailout),
      planned_gas(100, 0, GasUseType::CcrOxygen), planned_gas(50, 0, GasUseType::OcBailout),
      planned_gas(50, 0, GasUseType::DecoGas)};
  // The deco gas at index 4 is the same 50% mix as the bailout at index 3; the use type decides,
  // not the mix.
  EXPECT_EQ(bailout_gas_indices(gases), (std::vector<std::size_t>{1, 3}));
}

// Plans nothing: every scenario gets the runtime `runtime_of` gives its spec (the loop plan, no
// spec, gets loop_runtime_min) and a bailout time that counts the plans.
struct StubPlanner {
  // With this default the runtime limit is 5 x 60 = 300 min, so the default bailout runtime of 70
  // min stays well inside it.
  double loop_runtime_min = 60.0;
  std::function<double(const ScenarioSpec&)> runtime_of = [](const ScenarioSpec&) { return 70.0; };
  // Shared, so copies of the stub add to the same counter and a test can read the total from its
  // own object. It also lets the const call operator count.
  std::shared_ptr<int> plans = std::make_shared<int>(0);

  planner::ModelPlan operator()(const input::PlanInput&, const std::optional<ScenarioSpec>& spec) const {
    planner::ModelPlan plan;
    // The loop plan returns before the counter moves, so the first bailout is plan number 1.
    if (!spec) {
      plan.outcome.summary.total_runtime_min = loop_runtime_min;
      return plan;
    }
    ++*plans;
    plan.outcome.summary.total_runtime_min = runtime_of(*spec);
    // Time and depth tell the plans apart: the first gives 21 min and 41 m, the third 23 min and
    // 43 m.
    plan.figures.bailout_at_min = 20.0 + *plans;
    plan.figures.bailout_depth_m = 40.0 + *plans;
    return plan;
  }
};

// No planner is passed, so this runs the real model. A single bailout gas is named by its number
// and mix, not as "all", and the set's bailout point is that of the only scenario.
TEST(OcBailoutScenarios, OneGasOneLevelGivesOneScenarioNamedAfterTheGas) {
  const input::PlanInput input = loop_dive({40.0}, {bailout(50)});
  std::vector<plan::PlanWarning> warnings;
  auto result = oc_bailout_scenarios(input, warnings, make_bailout_header);
  ASSERT_TRUE(result.has_value()) << result.error();
  ASSERT_EQ(result->scenarios.size(), 1u);
  const BailoutScenario& only = result->scenarios[0];
  EXPECT_EQ(only.id, "g2");
  EXPECT_EQ(only.label, "50%");
  EXPECT_EQ(only.gas_indices, (std::vector<std::size_t>{2}));
  EXPECT_GT(result->loop_runtime_min, 20.0);
  EXPECT_EQ(result->bailout_at_min, only.bailout_at_min);
  EXPECT_EQ(result->bailout_depth_m, only.bailout_depth_m);
  EXPECT_TRUE(warnings.empty());
}

TEST(OcBailoutScenarios, IdsAndLabelsOfTwoGasesOverTwoLevels) {
  const input::PlanInput input = loop_dive({40.0, 30.0}, {bailout(21, 35), bailout(50)});
  std::vector<plan::PlanWarning> warnings;
  auto result = oc_bailout_scenarios(input, warnings, make_bailout_header, StubPlanner{});
  ASSERT_TRUE(result.has_value()) << result.error();
  // Three sets at the end of the bottom, then the same three for the end of level 0. Gases 0 and 1
  // belong to the loop.
  EXPECT_EQ(ids_of(result->scenarios), (std::vector<std::string>{"all", "g2", "g3", "l0:all", "l0:g2", "l0:g3"}));
  std::vector<std::string> labels;
  for (const auto& scenario : result->scenarios) labels.push_back(scenario.label);
  // The level prefix shows the depth of the level just finished, 40 m for level 0, and not that of
  // the next level.
  EXPECT_EQ(labels, (std::vector<std::string>{"All bailout gases", "21/35", "50%", "From 40 m - All bailout gases",
                                              "From 40 m - 21/35", "From 40 m - 50%"}));

  const input::PlanInput three = loop_dive({40.0}, {bailout(21, 35), bailout(50), bailout(100)});
  auto combined = oc_bailout_scenarios(three, warnings, make_bailout_header, StubPlanner{});
  ASSERT_TRUE(combined.has_value());
  // The full set and three single gases fill positions 0 to 3, so the first pair is at position 4.
  EXPECT_EQ(combined->scenarios[4].id, "g2+g3");
  EXPECT_EQ(combined->scenarios[4].label, "21/35 + 50%");
  EXPECT_TRUE(warnings.empty());
}

TEST(OcBailoutScenarios, RuntimeLimitIsFiveTimesTheLoopPlan) {
  const input::PlanInput input = loop_dive({40.0}, {bailout(21, 35), bailout(50)});
  StubPlanner stub;
  // Picks the runtime by gas set: both gases get the limit itself, gas 2 the next double above it,
  // and gas 3 a value far below. Only gas 2 may be dropped, which pins the comparison as strictly
  // greater.
  stub.runtime_of = [](const ScenarioSpec& spec) {
    const auto& gases = std::get<OpenCircuitBailout>(spec.mode).gas_indices;
    if (gases.size() == 2) return 300.0;                 // exactly 5 × 60: stays
    return gases[0] == 2 ? std::nextafter(300.0, 400.0) : 120.0;  // just above: dropped
  };
  std::vector<plan::PlanWarning> warnings;
  auto result = oc_bailout_scenarios(input, warnings, make_bailout_header, stub);
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(ids_of(result->scenarios), (std::vector<std::string>{"all", "g3"}));
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].code, WarningCode::BailoutScenariosOmittedRuntime);
  EXPECT_EQ(warnings[0].message,
            "1 bailout scenario(s) omitted - runtime beyond 5× the loop plan (60 min) is treated as not survivable");
  EXPECT_EQ(warnings[0].scope, plan::WarningScope(plan::PrimaryScope{}));
  // The loop runtime is the plain one, not the limit of 300 min derived from it.
  EXPECT_EQ(result->loop_runtime_min, 60.0);
}

TEST(OcBailoutScenarios, LoopPlanWithoutRuntimeKeepsEveryBailout) {
  const input::PlanInput input = loop_dive({40.0}, {bailout(21, 35), bailout(50)});
  StubPlanner stub;
  // Five times zero would be a limit of 0 min, and each bailout of 70 min would be dropped. A loop
  // runtime of zero has to switch the limit off instead.
  stub.loop_runtime_min = 0.0;
  std::vector<plan::PlanWarning> warnings;
  auto result = oc_bailout_scenarios(input, warnings, make_bailout_header, stub);
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->scenarios.size(), 3u);
  EXPECT_TRUE(warnings.empty());
}

TEST(OcBailoutScenarios, BailoutPointIsTheLastEndOfBottomPlanEvenWhenDropped) {
  const input::PlanInput input = loop_dive({40.0, 30.0}, {bailout(21, 35), bailout(50)});
  // The runtime function set below shares the stub's counter. The counter is raised before the
  // function is called, so it reads 3 while the third plan is being made.
  StubPlanner stub;
  // The third plan is the last end-of-bottom one (all, g2, g3): drop it.
  stub.runtime_of = [plans = stub.plans](const ScenarioSpec&) { return *plans == 3 ? 1000.0 : 70.0; };
  std::vector<plan::PlanWarning> warnings;
  auto result = oc_bailout_scenarios(input, warnings, make_bailout_header, stub);
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(ids_of(result->scenarios), (std::vector<std::string>{"all", "g2", "l0:all", "l0:g2", "l0:g3"}));
  // These are the figures of plan 3, which is missing from the list above. The later plans for
  // level 0 would have given 24 to 26 min, so they must not overwrite it.
  EXPECT_EQ(result->bailout_at_min, 23.0);
  EXPECT_EQ(result->bailout_depth_m, 43.0);
  // Dropping a plan does not skip it: three sets at two points are six plans, not counting the
  // loop plan.
  EXPECT_EQ(*stub.plans, 6);
}

TEST(OcBailoutScenarios, VpmBReportsOnceAndPlansAsBuhlmann) {
  input::PlanInput input = loop_dive({40.0}, {bailout(21, 35), bailout(50)});
  // Kept apart from the VPM-B list, so the count of one below covers the VPM-B run alone.
  std::vector<plan::PlanWarning> buhlmann_warnings;
  auto buhlmann = oc_bailout_scenarios(input, buhlmann_warnings, make_bailout_header);
  input.config.algorithm = input::DecoAlgorithm::VpmB;
  std::vector<plan::PlanWarning> warnings;
  auto vpm = oc_bailout_scenarios(input, warnings, make_bailout_header);
  ASSERT_TRUE(vpm.has_value());
  ASSERT_TRUE(buhlmann.has_value());
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].code, WarningCode::VpmNotImplemented);
  EXPECT_EQ(warnings[0].scope, plan::WarningScope(plan::PrimaryScope{}));
  // The change of algorithm leaves the scenarios identical; the notice goes to the set's warnings
  // and not into any scenario.
  EXPECT_EQ(vpm->scenarios, buhlmann->scenarios);
}

TEST(OcBailoutScenarios, RefusalsComeInTheirOrder) {
  struct Case {
    input::DecoAlgorithm algorithm;
    bool has_bailout_gas;
    std::string_view message;
  };
  constexpr std::string_view kNoGas = "Add an OC bailout or diluent bailout gas to plan bailout scenarios.";
  constexpr std::string_view kAlgorithm = "Bailout planning supports the Bühlmann and Thalmann algorithms.";
  // The second case fails both checks, no bailout gas and an unsupported algorithm, and the gas
  // message must win. The last three have a gas, so they reach the algorithm check.
  const Case cases[] = {
      {input::DecoAlgorithm::Buhlmann, false, kNoGas},
      {input::DecoAlgorithm::HybridFrontier, false, kNoGas},
      {input::DecoAlgorithm::HybridFrontier, true, kAlgorithm},
      {input::DecoAlgorithm::HybridMaxCeiling, true, kAlgorithm},
      {input::DecoAlgorithm::ThalmannGfSolver, true, kAlgorithm},
  };
  for (const Case& c : cases) {
    input::PlanInput input = loop_dive({40.0}, {});
    // A diluent bailout is enough to pass the gas check; an OcBailout gas is not required.
    if (c.has_bailout_gas) input.gases.push_back(planned_gas(18, 45, GasUseType::DiluentBailout));
    input.config.algorithm = c.algorithm;
    std::vector<plan::PlanWarning> warnings;
    StubPlanner stub;
    auto result = oc_bailout_scenarios(input, warnings, make_bailout_header, stub);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), c.message);
    // A refusal comes before any bailout is planned and leaves no warnings behind.
    EXPECT_EQ(*stub.plans, 0);
    EXPECT_TRUE(warnings.empty());
  }
}

TEST(OcBailoutScenarios, AnUnresolvableBailoutIsKeptWithItsOutcome) {
  const input::PlanInput input = loop_dive({40.0}, {bailout(50)});
  const auto unresolvable = [](const input::PlanInput&, const std::optional<ScenarioSpec>& spec) {
    planner::ModelPlan plan;
    // The loop plan's 50 min sets a limit of 250 min. An unresolvable bailout has a runtime of 0,
    // which is not over the limit, so it stays in the list with its reason and no steps.
    plan.outcome.summary.total_runtime_min = spec ? 0.0 : 50.0;
    plan.outcome.summary.unresolvable =
        plan::UnresolvableReason{.reason = plan::UnresolvableKind::NoBreathableGas, .detail = "No gas."};
    return plan;
  };
  std::vector<plan::PlanWarning> warnings;
  auto result = oc_bailout_scenarios(input, warnings, make_bailout_header, unresolvable);
  ASSERT_TRUE(result.has_value());
  ASSERT_EQ(result->scenarios.size(), 1u);
  EXPECT_TRUE(result->scenarios[0].output.steps.empty());
  EXPECT_TRUE(result->scenarios[0].output.summary.unresolvable);
}

TEST(OcBailoutScenarios, HeaderMakerScopesEveryScenarioWarning) {
  const input::PlanInput input = loop_dive({60.0}, {bailout(21, 35), bailout(50)});
  const std::string row_label = "Overrun +10 min";
  // Captures the row label by reference, which is enough here because the header is used only
  // while oc_bailout_scenarios runs. It ignores time and depth, as the overrun scope is built from
  // id and label alone.
  const ScenarioHeaderMaker overrun_header = [&row_label](std::string_view id, std::string_view label, double,
                                                          double) -> plan::WarningScope {
    return plan::OverrunScope{.scenario_id = "ovr:10x0/" + std::string(id),
                              .label = row_label + " - bailout on " + std::string(label)};
  };
  std::vector<plan::PlanWarning> warnings;
  auto result = oc_bailout_scenarios(input, warnings, overrun_header);
  ASSERT_TRUE(result.has_value());
  std::size_t seen = 0;
  for (const BailoutScenario& scenario : result->scenarios) {
    for (const plan::PlanWarning& warning : scenario.output.warnings) {
      const auto* scope = std::get_if<plan::OverrunScope>(&warning.scope);
      ASSERT_NE(scope, nullptr) << warning.message;
      // The header receives the plain id and adds its own prefix, while scenario.id itself stays
      // without it.
      EXPECT_EQ(scope->scenario_id, "ovr:10x0/" + scenario.id);
      ++seen;
    }
  }
  // The inner loop checks nothing when there are no warnings, so at least one must have been seen.
  EXPECT_GT(seen, 0u);
}

// The closed-circuit 80 m reference plan: every warning of the one bailout ("g2") is in its
// scope, and its loop budget covers the dive up to the bailout only.
TEST(OcBailoutScenarios, ReferencePlanScopesWarningsAndCutsTheBudget) {
  for (const input::DecoAlgorithm algorithm : {input::DecoAlgorithm::Buhlmann, input::DecoAlgorithm::Thalmann}) {
    input::PlanInput input = testing::bench_plan("ccr_80m_25min.json");
    input.config.algorithm = algorithm;
    input.config.thalmann_variant = input::ThalmannVariant::VVal79;
    std::vector<plan::PlanWarning> warnings;
    auto result = oc_bailout_scenarios(input, warnings, make_bailout_header);
    ASSERT_TRUE(result.has_value()) << result.error();
    ASSERT_EQ(ids_of(result->scenarios), (std::vector<std::string>{"g2"}));
    const BailoutScenario& scenario = result->scenarios[0];
    ASSERT_FALSE(scenario.output.summary.unresolvable);
    ASSERT_FALSE(scenario.output.warnings.empty());
    // Built from the scenario's own figures, rounded to whole metres and minutes as in the message
    // text.
    const std::string prefix = "OC bailout plan (15/55, from " + plan::fixed_number(scenario.bailout_depth_m, 0) +
                               " m at " + plan::fixed_number(scenario.bailout_at_min, 0) + " min)";
    for (const plan::PlanWarning& warning : scenario.output.warnings) {
      EXPECT_EQ(warning.scope, make_bailout_header("g2", "15/55", scenario.bailout_at_min, scenario.bailout_depth_m));
      // Gas verdicts follow the prefix after a space, as part of the same sentence; other warnings
      // are set off with " - ".
      const bool is_verdict = warning.code == WarningCode::GasShort || warning.code == WarningCode::GasIntoReserve ||
                              warning.code == WarningCode::LoopGasShort || warning.code == WarningCode::LoopGasThin;
      EXPECT_TRUE(warning.message.starts_with(is_verdict ? prefix + " " : prefix + " - ")) << warning.message;
      // Needed as well, because a message with " - " also starts with a space and would pass the
      // check above.
      EXPECT_FALSE(is_verdict && warning.message.starts_with(prefix + " - ")) << warning.message;
    }
    const auto& rows = scenario.output.steps;
    const std::size_t covered = bailout_budget_row_count(rows, scenario.bailout_at_min);
    // There must be rows after the bailout, otherwise the cut budget and the whole budget would be
    // the same and the comparison below would show nothing.
    ASSERT_LT(covered, rows.size());
    // The budget is worked out again from the rows up to the bailout only, and the scenario's
    // metabolic oxygen must match it exactly.
    const auto expected = ccr_gas_budget(input, std::span(rows).first(covered));
    ASSERT_TRUE(scenario.output.summary.ccr_gas_plan && expected);
    EXPECT_EQ(scenario.output.summary.ccr_gas_plan->oxygen.breakdown.metabolic_l,
              expected->oxygen.breakdown.metabolic_l);
    const auto whole = ccr_gas_budget(input, rows);
    // Counting the rows after the bailout would raise the metabolic oxygen, so a smaller figure
    // shows that the loop budget stops there.
    EXPECT_LT(scenario.output.summary.ccr_gas_plan->oxygen.breakdown.metabolic_l, whole->oxygen.breakdown.metabolic_l);
    EXPECT_EQ(result->bailout_at_min, scenario.bailout_at_min);
    EXPECT_GT(result->loop_runtime_min, 25.0);
  }
}

}  // namespace
}  // namespace benthorix::engine::gas
