/*
 * Checks the JSON of the scenario records in two ways. Whole lists are serialised with write_json
 * and compared with golden texts, while single records are inspected as trees for their key set,
 * their nulls and their empty arrays. Small factory functions supply the common records, and each
 * test changes only the members it needs to differ. The edge cases are absent options, empty lists
 * and numbers that are not finite.
 */
#include "engine/plan/scenario_json.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/json_writer.hpp"
#include "engine/plan/golden_test_support.hpp"

namespace benthorix::engine::plan {
namespace {

using core::write_json;
using testing::golden;

// Returns the keys in iteration order, which for nlohmann::json is sorted order. Comparing the
// result with a literal vector therefore fails on a missing key, on an extra one, and on an
// expected list that is not sorted.
std::vector<std::string> keys_of(const nlohmann::json& object) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : object.items()) keys.push_back(key);
  return keys;
}

// A re-plan that found no breathable gas: no steps, its reason in the summary.
PlanOutcome unresolvable_output() {
  // The steps are left at their default, so the written output must hold an empty "steps" array
  // next to the filled "unresolvable" entry.
  PlanOutcome outcome;
  outcome.summary.unresolvable = UnresolvableReason{
      .reason = UnresolvableKind::NoBreathableGas, .detail = "No gas is breathable at 80 m.", .depth_m = 80.0};
  return outcome;
}

// Leaves loop_assumed_to_m unset, which is the case that must be written as null. Tests that need
// the value set it on their own copy.
gas::BailoutScenario plain_bailout() {
  return gas::BailoutScenario{.output = unresolvable_output(),
                              .id = "l0:all",
                              .label = "From 40 m - All bailout gases",
                              .gas_indices = {2, 3},
                              .bailout_at_min = 22.5,
                              .bailout_depth_m = 40.0};
}

// Uses gas index 0 on purpose for the set case: a writer that took 0 for "no index" would change
// the golden text. The volume lies between its low and high bounds, 600 <= 640 <= 720.
gas::GasFigure plug_figure() {
  return gas::GasFigure{.gas_index = 0,
                        .gas = "air",
                        .volume_liters = 640.0,
                        .volume_low_l = 600.0,
                        .volume_high_l = 720.0,
                        .confidence = gas::GasFigureConfidence::Estimated,
                        .caption = "assumes a 1.0-1.5x manual-add waste factor; every other term is metabolic or "
                                   "geometric.",
                        .verdict = GasVerdict::Ok};
}

// Covers two records that differ in their optional depth and in their output, then looks at the
// first one as a tree.
TEST(ScenarioJson, GoldenBailoutScenarios) {
  gas::BailoutScenario assumed = plain_bailout();
  assumed.id = "g2";
  assumed.label = "21/35";
  assumed.gas_indices = {2};
  assumed.loop_assumed_to_m = 36.0;
  // A default outcome replaces the unresolvable one, so the golden text holds both forms of
  // "output" in one list.
  assumed.output = PlanOutcome{};
  nlohmann::json object;
  // The temporary vector lives until the call returns, which is long enough because the function
  // copies what it needs into the JSON tree and keeps no span.
  write_bailout_scenarios(object, "scenarios", std::vector{plain_bailout(), assumed});
  EXPECT_EQ(write_json(object), golden("bailout_scenarios.json"));

  const nlohmann::json record = bailout_scenario_json(plain_bailout());
  // The full key list is compared, so adding or renaming a member of the record fails here as well
  // as in the golden text.
  EXPECT_EQ(keys_of(record), (std::vector<std::string>{"bailoutAtMin", "bailoutDepthM", "gasIndices", "id", "label",
                                                        "loopAssumedToM", "output"}));
  // Indexing a const json with a missing key is not allowed, so this check relies on the key being
  // present, which the key comparison above reports on.
  EXPECT_TRUE(record["loopAssumedToM"].is_null());
  EXPECT_EQ(record["output"]["steps"], nlohmann::json::array());
  // The reason must appear as its name, not as the number behind the enumerator.
  EXPECT_EQ(record["output"]["summary"]["unresolvable"]["reason"], "NoBreathableGas");
}

// The two record types share a test because an overrun also holds lost-gas records.
TEST(ScenarioJson, GoldenLostGasAndOverrunScenarios) {
  const gas::LostGasScenario lost{.output = PlanOutcome{},
                                  .id = "lod:l0:g1",
                                  .label = "Turning at 40 m - Without 50%",
                                  .lost_gas_indices = {1},
                                  .gas_indices = {0, 2}};
  nlohmann::json lost_object;
  write_lost_gas_scenarios(lost_object, std::vector{lost});
  EXPECT_EQ(write_json(lost_object), golden("lost_gas_scenarios.json"));

  // An overrun of an open-circuit plan without lost-gas cases, and one of a closed-circuit plan
  // with a nested bailout.
  const gas::OverrunScenario bare{
      .output = PlanOutcome{}, .id = "ovr:10x0", .label = "+10 min", .extra_time_min = 10.0, .extra_depth_m = 0.0};
  // Only one dimension of the overrun is non-zero here, 3 m and 0 min, the reverse of the record
  // above with 10 min and 0 m, so swapped fields would show in the golden text.
  gas::OverrunScenario nested{.output = PlanOutcome{},
                              .id = "ovr:0x3",
                              .label = "+3 m",
                              .bailouts = {plain_bailout()},
                              .extra_time_min = 0.0,
                              .extra_depth_m = 3.0};
  // Gives the nested record an id under its overrun, so the golden text tells it apart from a
  // bailout of the main plan.
  nested.bailouts[0].id = "ovr:0x3/l0:all";
  nlohmann::json overruns;
  write_overrun_scenarios(overruns, std::vector{bare, nested});
  EXPECT_EQ(write_json(overruns), golden("overrun_scenarios.json"));

  const nlohmann::json record = overrun_scenario_json(bare);
  EXPECT_EQ(keys_of(record), (std::vector<std::string>{"bailouts", "extraDepthM", "extraTimeMin", "id", "label",
                                                        "lossOfDeco", "output"}));
  // Neither list was set on this record, and both must still be arrays.
  EXPECT_EQ(record["bailouts"], nlohmann::json::array());
  EXPECT_EQ(record["lossOfDeco"], nlohmann::json::array());
}

// Pairs a record with its options left out against one with them filled in, so each optional field
// is seen both as null and as a value.
TEST(ScenarioJson, GoldenLoopContingencies) {
  const gas::LoopContingencyScenario minimal{.id = "o2fail:abort:l0:g1",
                                             .label = "O₂ fails at 40 m, end of the level - manual on 100%",
                                             .kind = gas::ContingencyKind::ManualLoop,
                                             .continuation = gas::LoopContinuation::AbortAscend,
                                             .plug_gas_index = 1,
                                             .at_min = 22.0,
                                             .at_depth_m = 40.0,
                                             .detail = {.max_flush_ppo2_bar = 5.02, .min_ppo2_bar = 0.7},
                                             .output = unresolvable_output()};
  // The figures of the mix agree: 62.5 percent nitrogen, 0 helium and 37.5 oxygen add up to 100.
  // The second flush cadence entry has no interval, which covers the null inside a list.
  gas::LoopContingencyScenario full{
      .id = "scr:exit:l1:g0",
      .label = "O₂ fails at 30 m - 30 min exit, semi-closed on air",
      .kind = gas::ContingencyKind::SemiClosed,
      .continuation = gas::LoopContinuation::ExitThenAscend,
      .plug_gas_index = 0,
      .exit_time_min = 30.0,
      .at_min = 41.5,
      .at_depth_m = 30.0,
      .detail = {.crossover_depth_m = 23.8,
                 .handoff_depth_m = 6.0,
                 .handoff_gas_indices = {2, 3},
                 .max_flush_ppo2_bar = 0.84,
                 .min_ppo2_bar = 0.2,
                 .hypoxia_depth_m = 2.1,
                 .cycle_mean_ppo2_bar = 0.55,
                 .flush_cadence = {{.depth_m = 30.0, .max_interval_min = 4.25}, {.depth_m = 3.0}},
                 .derived_mix = gas::DerivedMix{.n2_percent = 62.5, .he_percent = 0.0},
                 .derived_o2_percent = 37.5,
                 .gas_figures = {plug_figure()}},
      .output = PlanOutcome{}};
  // A figure that is not finite is written null.
  full.detail.gas_figures.push_back(plug_figure());
  // Infinity stays a number in the tree and turns into null only when the text is written, so this
  // case is visible in the golden comparison and not through is_null on the tree.
  full.detail.gas_figures.back().volume_high_l = std::numeric_limits<double>::infinity();
  // Clears the index that plug_figure sets to 0, so both forms of the field stand side by side in
  // the list.
  full.detail.gas_figures.back().gas_index.reset();
  full.detail.gas_figures.back().verdict = GasVerdict::Unknown;
  nlohmann::json object;
  write_loop_contingencies(object, std::vector{minimal, full});
  EXPECT_EQ(write_json(object), golden("loop_contingencies.json"));

  // The minimal record is checked as a tree: absent options are null, while the three lists that
  // were never filled are empty arrays.
  const nlohmann::json record = loop_contingency_json(minimal);
  EXPECT_TRUE(record["exitTimeMin"].is_null());
  EXPECT_TRUE(record["detail"]["derivedMix"].is_null());
  EXPECT_EQ(record["detail"]["flushCadence"], nlohmann::json::array());
  EXPECT_EQ(record["detail"]["gasFigures"], nlohmann::json::array());
  EXPECT_EQ(record["detail"]["handoffGasIndices"], nlohmann::json::array());
  EXPECT_EQ(keys_of(record["detail"]),
            (std::vector<std::string>{"crossoverDepthM", "cycleMeanPpo2Bar", "derivedMix", "derivedO2Percent",
                                      "flushCadence", "gasFigures", "handoffDepthM", "handoffGasIndices",
                                      "hypoxiaDepthM", "maxFlushPpo2Bar", "minPpo2Bar"}));
}

// An empty span must still add its key. All four writers share one object, which also shows that
// each adds to what is there and leaves the other keys alone.
TEST(ScenarioJson, EmptyListsAreWrittenUnderTheirKeys) {
  nlohmann::json object;
  write_bailout_scenarios(object, "bailouts", {});
  write_loop_contingencies(object, {});
  write_lost_gas_scenarios(object, {});
  write_overrun_scenarios(object, {});
  EXPECT_EQ(write_json(object), R"({"bailouts":[],"contingencies":[],"lossOfDeco":[],"overruns":[]})");
}

// Pins the spelling of names that go into the JSON, including some, such as "completeProfile" and
// "bounded", that the records in the other tests do not use.
TEST(ScenarioJson, EnumerationNames) {
  EXPECT_EQ(gas::contingency_kind_name(gas::ContingencyKind::ManualLoop), "manualLoop");
  EXPECT_EQ(gas::contingency_kind_name(gas::ContingencyKind::SemiClosed), "semiClosed");
  EXPECT_EQ(gas::loop_continuation_name(gas::LoopContinuation::AbortAscend), "abortAscend");
  EXPECT_EQ(gas::loop_continuation_name(gas::LoopContinuation::CompleteProfile), "completeProfile");
  EXPECT_EQ(gas::loop_continuation_name(gas::LoopContinuation::ExitThenAscend), "exitThenAscend");
  EXPECT_EQ(gas::gas_figure_confidence_name(gas::GasFigureConfidence::Derived), "derived");
  EXPECT_EQ(gas::gas_figure_confidence_name(gas::GasFigureConfidence::Estimated), "estimated");
  EXPECT_EQ(gas::gas_figure_confidence_name(gas::GasFigureConfidence::Bounded), "bounded");
}

// Puts NaN in one field and infinity in another: both must become null with their keys kept, and
// the finite numbers around them must be unaffected.
TEST(ScenarioJson, TissueStepsKeepEveryKeyOfACompartment) {
  const gas::ScenarioTissues tissues{
      .scenario_id = "ovr:10x0/g2",
      .steps = {{.time_min = 25.5,
                 .depth_m = 40.0,
                 .tissues = {{.compartment = 0,
                              .half_time_min = 5.0,
                              .n2_loading = NAN,
                              .he_loading = 1.25,
                              .m_value = 3.0,
                              .saturation_percent = std::numeric_limits<double>::infinity(),
                              .is_leading = true,
                              .gf_percent = 40.0,
                              .is_controlling = true}}}}};
  // The adjacent raw strings join into one text. Doubles keep a decimal part, as in 40.0, while
  // the compartment number is a plain 0.
  EXPECT_EQ(write_json(scenario_tissues_json(tissues)),
            R"({"scenarioId":"ovr:10x0/g2","steps":[{"depthM":40.0,"timeMin":25.5,"tissues":[{"compartment":0,)"
            R"("gfPercent":40.0,"halfTimeMin":5.0,"heLoading":1.25,"isControlling":true,"isLeading":true,)"
            R"("mValue":3.0,"n2Loading":null,"saturationPercent":null}]}]})");
  // A scenario without snapshots keeps its "steps" key with an empty array.
  EXPECT_EQ(write_json(scenario_tissues_json({.scenario_id = "g2"})), R"({"scenarioId":"g2","steps":[]})");
}

}  // namespace
}  // namespace benthorix::engine::plan
