/*
 * Tests the bailout analysis from input to JSON: what each circuit mode fills in, the order in
 * which bad input is refused, how the worst contingency and the deepest point are picked, and
 * which nested plans get marked. The whole-task tests compare the result with direct calls to the
 * planning and gas functions, so they check the wiring rather than decompression figures. The
 * selection rules are tested on small hand-made records, where ties and NaN can be set exactly.
 * The open-circuit dive is shared by several tests, which copy and alter it.
 */
#include "engine/plan/ccr_bailout.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/json_writer.hpp"
#include "engine/gas/loss_of_deco_gas.hpp"
#include "engine/gas/overrun_table.hpp"
#include "engine/gas/scenario_test_support.hpp"
#include "engine/plan/output_mark.hpp"
#include "engine/plan/run_plan.hpp"

namespace benthorix::engine::plan {
namespace {

using gas::testing::planned_gas;
using input::GasUseType;

// Listed in sorted order, because the comparison is between vectors and the JSON object iterates
// its keys sorted. Both circuit modes must give this same list, so a member without data still has
// its key.
const std::vector<std::string> kResultKeys = {"bailoutAtMin", "bailoutDepthM",      "contingencies",
                                              "lossOfDeco",   "overruns",           "scenarios",
                                              "warnings",     "worstDecoScenarioId", "worstGasScenarioId"};

std::vector<std::string> keys_of(const nlohmann::json& object) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : object.items()) keys.push_back(key);
  return keys;
}

// An open-circuit dive with a 50 % deco gas and one overrun row.
input::PlanInput open_circuit_dive() {
  // The input holds seven overrun rows. That is enough to make the table cut the list, which the
  // first test relies on when it expects a truncation warning; with fewer rows that warning may
  // not appear.
  input::PlanInput input;
  input.config.gf_low = 0.3;
  input.config.gf_high = 0.8;
  input.gases = {planned_gas(18, 45, GasUseType::BottomGas, 24.0, 232.0),
                 planned_gas(50, 0, GasUseType::DecoGas, 7.0, 200.0)};
  // The deco gas is the second entry, so this index depends on the order of the list above.
  input.gases[1].switch_depth_m = 21.0;
  input.levels = {{.depth_m = 45.0, .bottom_time_min = 20.0}};
  input.config.overrun_config = input::OverrunConfig{.enabled = true, .rows = {{5.0, 0.0}, {8.0, 0.0}, {9.0, 0.0},
                                                                              {10.0, 0.0}, {11.0, 0.0}, {12.0, 0.0},
                                                                              {13.0, 0.0}}};
  return input;
}

TEST(CcrBailoutTask, OpenCircuitGivesLostGasCasesAndOverruns) {
  const input::PlanInput input = open_circuit_dive();
  auto result = ccr_bailout_blocking_task(input);
  ASSERT_TRUE(result.has_value()) << result.error();
  EXPECT_TRUE(result->scenarios.empty());
  EXPECT_TRUE(result->contingencies.empty());
  EXPECT_FALSE(result->worst_deco_scenario_id);
  EXPECT_FALSE(result->worst_gas_scenario_id);
  // The expected values come from the same calls with the same arguments as the task makes, so
  // this fails if the task passes another scope, flag or runtime.
  EXPECT_EQ(result->loss_of_deco, gas::loss_of_deco_gas(input, gas::make_lost_gas_scope, false));
  std::vector<PlanWarning> overrun_warnings;
  EXPECT_EQ(result->overruns, gas::overrun_table(input, run_plan(input).summary.total_runtime_min, overrun_warnings));
  EXPECT_EQ(result->warnings, overrun_warnings);
  // The truncation warning must be the only one, which also shows that the lost-gas step adds none
  // for this dive.
  ASSERT_EQ(result->warnings.size(), 1u);
  EXPECT_EQ(result->warnings[0].code, WarningCode::OverrunRowsTruncated);

  // The bailout point is the end of the deepest stretch of the main plan.
  const PlanOutcome main_plan = run_plan(input);
  // Compares time and depth together; the next check ties the depth to the 45 m level, so a wrong
  // result on both sides would still be noticed.
  EXPECT_EQ(std::pair(result->bailout_at_min, result->bailout_depth_m), deepest_row_point(main_plan.steps));
  EXPECT_EQ(result->bailout_depth_m, 45.0);
  EXPECT_EQ(keys_of(ccr_bailout_result_json(*result)), kResultKeys);
}

TEST(CcrBailoutTask, AnOpenCircuitPlanWithoutRowsAnswersZero) {
  input::PlanInput input = open_circuit_dive();
  // Without gases the input still passes validation, and the plan yields no rows. The bailout
  // point must then fall back to zero instead of reading a first row.
  input.gases.clear();
  auto result = ccr_bailout_blocking_task(input);
  ASSERT_TRUE(result.has_value()) << result.error();
  EXPECT_EQ(result->bailout_at_min, 0.0);
  EXPECT_EQ(result->bailout_depth_m, 0.0);
  const std::string text = core::write_json(ccr_bailout_result_json(*result));
  // Checks the text and not just the values: the zeros must be written as 0.0, and these two keys
  // sort first.
  EXPECT_TRUE(text.starts_with(R"({"bailoutAtMin":0.0,"bailoutDepthM":0.0,)")) << text;
}

TEST(DeepestRowPoint, LastRowOfTheDeepestStretch) {
  const std::vector<core::RuntimeRow> rows = {{.time_min = 2.0, .depth_m = 40.0},
                                              {.time_min = 10.0, .depth_m = 40.0},
                                              {.time_min = 14.0, .depth_m = 40.0 - 1e-10},
                                              {.time_min = 20.0, .depth_m = 30.0},
                                              {.time_min = 25.0, .depth_m = 40.0 - 1e-6}};
  // The pick moves from 2 to 10 to 14 min, since 1e-10 m is within the tolerance. The 30 m row
  // leaves it alone, and so does the last row, which is 1e-6 m shallower and therefore outside the
  // tolerance.
  EXPECT_EQ(deepest_row_point(rows), std::pair(14.0, 40.0 - 1e-10));
  EXPECT_EQ(deepest_row_point({}), std::pair(0.0, 0.0));
}

TEST(CcrBailoutTask, RefusalsInTheirOrder) {
  struct Case {
    input::DecoAlgorithm algorithm;
    bool has_bailout_gas;
    bool has_diluent;
    std::string_view message;
  };
  using A = input::DecoAlgorithm;
  constexpr std::string_view kNoGas = "Add an OC bailout or diluent bailout gas to plan bailout scenarios.";
  constexpr std::string_view kAlgorithm = "Bailout planning supports the Bühlmann and Thalmann algorithms.";
  constexpr std::string_view kNoDiluent = "A closed-circuit plan needs a diluent. Add one before planning.";
  // Cases with two faults fix the order of the checks. HybridFrontier without a bailout gas
  // reports the missing gas, not the algorithm; without a diluent as well, the missing diluent
  // comes first.
  const Case cases[] = {
      {A::Buhlmann, false, true, kNoGas},           {A::HybridFrontier, false, true, kNoGas},
      {A::HybridFrontier, true, true, kAlgorithm},  {A::HybridMaxCeiling, true, true, kAlgorithm},
      {A::ThalmannGfSolver, true, true, kAlgorithm}, {A::HybridFrontier, false, false, kNoDiluent},
  };
  for (const Case& c : cases) {
    input::PlanInput input = gas::testing::loop_dive({40.0}, {});
    // The removal relies on the diluent being the first gas of the loop dive. It must come before
    // the push below only in the sense that both act on the same list; the added gas goes to the
    // end.
    if (!c.has_diluent) input.gases.erase(input.gases.begin());
    if (c.has_bailout_gas) input.gases.push_back(planned_gas(50, 0, GasUseType::OcBailout));
    input.config.algorithm = c.algorithm;
    auto result = ccr_bailout_blocking_task(input);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), c.message);
  }
}

TEST(CcrBailoutTask, AtMostOneHundredLevels) {
  input::PlanInput input;
  input.config.gf_low = 0.3;
  input.config.gf_high = 0.8;
  input.gases = {planned_gas(32, 0, GasUseType::BottomGas)};
  // Depths alternate between 10 and 11 m, so neighbouring levels differ. The hundred short levels
  // add up to 50 minutes.
  for (int i = 0; i < 100; ++i) input.levels.push_back({.depth_m = 10.0 + (i % 2), .bottom_time_min = 0.5});
  EXPECT_TRUE(ccr_bailout_blocking_task(input).has_value());
  // One level more crosses the limit; the same input was accepted just before, so the count alone
  // causes the refusal.
  input.levels.push_back({.depth_m = 10.0, .bottom_time_min = 0.5});
  auto refused = ccr_bailout_blocking_task(input);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), "Bailout planning takes at most 100 levels. This plan has 101. Merge levels and plan again.");
  // Validation comes first.
  input.config.altitude_m = NAN;
  // The input still has 101 levels here, so two refusals apply and the altitude message shows
  // which check runs first.
  EXPECT_EQ(ccr_bailout_blocking_task(input).error(),
            "Site altitude is not a number. Enter the altitude (0 m at sea level) and plan again.");
}

TEST(CcrBailoutTask, ClosedCircuitGivesBailoutsContingenciesAndOverruns) {
  // One level and one bailout gas keep the set small: the test expects a single scenario, and a
  // single one again under the overrun.
  input::PlanInput input = gas::testing::loop_dive({40.0}, {planned_gas(50, 0, GasUseType::OcBailout, 7.0, 200.0)});
  input::ContingencyConfig contingencies;
  contingencies.enabled = true;
  contingencies.include_complete_profile = false;
  input.config.contingency_config = contingencies;
  input.config.overrun_config = input::OverrunConfig{.enabled = true, .rows = {{5.0, 0.0}}};
  auto result = ccr_bailout_blocking_task(input);
  ASSERT_TRUE(result.has_value()) << result.error();
  ASSERT_EQ(result->scenarios.size(), 1u);
  // The point reported for the whole result must be the one its scenario was planned from.
  EXPECT_EQ(result->bailout_at_min, result->scenarios[0].bailout_at_min);
  EXPECT_FALSE(result->contingencies.empty());
  EXPECT_TRUE(result->worst_deco_scenario_id);
  // Lost-gas cases belong to the open-circuit branch and stay empty here.
  EXPECT_TRUE(result->loss_of_deco.empty());
  ASSERT_EQ(result->overruns.size(), 1u);
  EXPECT_EQ(result->overruns[0].bailouts.size(), 1u);
  EXPECT_EQ(keys_of(ccr_bailout_result_json(*result)), kResultKeys);
  // The set warnings of the contingencies are in the shared list; the scenarios keep their own.
  EXPECT_EQ(gas::testing::count_code(result->warnings, WarningCode::ContingencyWorstCaseSummary), 1u);
}

// Builds a record with just the fields the selection reads: the id, the time to surface and one
// gas figure per high bound. An empty list means no gas figures at all.
gas::LoopContingencyScenario contingency(std::string id, double tts_min, std::vector<double> high_bounds) {
  gas::LoopContingencyScenario scenario{.id = std::move(id)};
  scenario.output.summary.tts_min = tts_min;
  for (const double high : high_bounds) {
    scenario.detail.gas_figures.push_back({.volume_high_l = high, .confidence = gas::GasFigureConfidence::Estimated});
  }
  return scenario;
}

TEST(WorstContingencies, LaterWinsTiesAndNaNNeverKeepsTheChoice) {
  EXPECT_FALSE(worst_contingencies({}).deco_id);
  EXPECT_FALSE(worst_contingencies({}).gas_id);

  const auto single = worst_contingencies(std::vector{contingency("a", 10.0, {})});
  // A lone contingency is worst in both respects, even without a gas figure.
  EXPECT_EQ(single.deco_id, "a");
  EXPECT_EQ(single.gas_id, "a");

  const auto ties = worst_contingencies(std::vector{contingency("a", 30.0, {0.0}), contingency("b", 30.0, {}),
                                                    contingency("c", 20.0, {NAN})});
  // Times of 30, 30 and 20: b replaces a on the tie, and c is smaller.
  EXPECT_EQ(ties.deco_id, "b");
  EXPECT_EQ(ties.gas_id, "c");  // no figure above 0: the last one

  const auto nan_tts = worst_contingencies(std::vector{contingency("a", NAN, {500.0}), contingency("b", 5.0, {NAN, 20.0}),
                                                       contingency("c", 4.0, {100.0})});
  // The NaN of a gives way to b, whose 5 then beats 4. For gas the values are 500, 20 and 100, as
  // the NaN in b is skipped, so a keeps the choice.
  EXPECT_EQ(nan_tts.deco_id, "b");
  EXPECT_EQ(nan_tts.gas_id, "a");
}

TEST(MarkCcrBailoutResult, EveryNestedPlanIsMarkedOnce) {
  // A real plan's rows: trimix with a gas detail on every row.
  const PlanOutcome plan = run_plan(open_circuit_dive());
  ASSERT_FALSE(plan.steps.empty());
  CcrBailoutResult result;
  // The same plan is placed in each position that can hold one, so a position left out by the
  // marking shows up as a difference from the expected plan.
  result.scenarios.push_back({.output = plan});
  result.contingencies.push_back({.output = plan});
  result.loss_of_deco.push_back({.output = plan});
  result.overruns.push_back({.output = plan, .bailouts = {{.output = plan}}, .loss_of_deco = {{.output = plan}}});
  PlanOutcome without_detail = plan;
  // With the gas detail removed there is nothing to mark, and this plan must come back unchanged.
  for (auto& row : without_detail.steps) row.gas_detail.reset();
  result.overruns.push_back({.output = without_detail});

  CcrBailoutResult marked = result;
  mark_ccr_bailout_result(marked);
  // The expected plan is marked exactly once. Each nested plan is compared with it as a whole, so
  // a change to an unrelated field would fail too.
  PlanOutcome expected = plan;
  mark_outcome(expected);
  for (const PlanOutcome* nested :
       {&marked.scenarios[0].output, &marked.contingencies[0].output, &marked.loss_of_deco[0].output,
        &marked.overruns[0].output, &marked.overruns[0].bailouts[0].output, &marked.overruns[0].loss_of_deco[0].output}) {
    EXPECT_EQ(*nested, expected);
  }
  EXPECT_EQ(marked.overruns[1].output, without_detail);
  // Guards against an empty success: if the mark changed no nitrogen value, or too few rows had a
  // detail, the comparisons in the loop would prove little.
  bool saw_changed = false;
  std::size_t rows_with_detail = 0;
  for (std::size_t i = 0; i < plan.steps.size(); ++i) {
    const auto& marked_row = marked.scenarios[0].output.steps[i];
    if (!plan.steps[i].gas_detail) {
      EXPECT_EQ(marked_row, plan.steps[i]);  // nothing to mark
      continue;
    }
    ++rows_with_detail;
    const auto& before = *plan.steps[i].gas_detail;
    const auto& after = *marked_row.gas_detail;
    EXPECT_EQ(after.pp_n2_bar, apply_output_mark(before.pp_n2_bar));
    EXPECT_EQ(after.pp_he_bar, apply_output_mark(before.pp_he_bar));
    // A gas without helium must stay at exactly zero after marking.
    if (before.pp_he_bar == 0.0) {
      EXPECT_EQ(after.pp_he_bar, 0.0);
    }
    saw_changed = saw_changed || after.pp_n2_bar != before.pp_n2_bar;
  }
  EXPECT_TRUE(saw_changed);
  EXPECT_GT(rows_with_detail, 10u);

  // Marking a marked result again must change nothing.
  CcrBailoutResult twice = marked;
  mark_ccr_bailout_result(twice);
  EXPECT_EQ(twice, marked);
}

}  // namespace
}  // namespace benthorix::engine::plan
