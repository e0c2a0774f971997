/*
 * Pins the JSON form of a PlanOutcome on both of its routes: the tree from write_plan_outcome
 * printed by write_json, and the text that plan_outcome_text writes directly. Golden documents fix
 * the bytes for refused plans and for an outcome with every optional part, and both routes are
 * held to the same golden, so a change to one writer that misses the other fails. Where no golden
 * exists, the tree's text serves as the reference for the direct text. The last tests check single
 * rules: which members a plain plan has and how numbers are spelled.
 */
#include "engine/plan/plan_outcome.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/json_writer.hpp"
#include "engine/plan/golden_test_support.hpp"
#include "engine/plan/result_samples_test_support.hpp"

namespace benthorix::engine::plan {
namespace {

using core::write_json;
using testing::golden;

// Only the reason differs from a default outcome: steps and warnings stay empty and the optional
// parts absent, so the golden shows a refusal on its own.
PlanOutcome unresolvable_outcome(UnresolvableReason reason) {
  PlanOutcome outcome;
  outcome.summary.unresolvable = std::move(reason);
  return outcome;
}

// The first reason has no depth and the second has one, so the two goldens cover a reason with and
// without that member.
TEST(PlanOutcomeJson, GoldenUnresolvableOutcomes) {
  EXPECT_EQ(write_json(write_plan_outcome(unresolvable_outcome(
                {.reason = UnresolvableKind::InvalidRequest,
                 .detail = "Site altitude is not a number. Enter the altitude (0 m at sea level) and plan again."}))),
            golden("plan_outcome_unresolvable_invalid.json"));
  // The outcome is built a second time because the helper consumes its reason; the golden is the
  // one used above, which ties the direct text to the tree's bytes.
  EXPECT_EQ(plan_outcome_text(unresolvable_outcome(
                {.reason = UnresolvableKind::InvalidRequest,
                 .detail = "Site altitude is not a number. Enter the altitude (0 m at sea level) and plan again."})),
            golden("plan_outcome_unresolvable_invalid.json"));

  PlanOutcome no_gas = unresolvable_outcome(
      {.reason = UnresolvableKind::NoBreathableGas, .detail = "No gas is breathable at 60 m.", .depth_m = 60.0});
  no_gas.warnings.push_back(PlanWarning{.severity = WarningSeverity::Error,
                                        .message = "No gas is breathable at 60 m.",
                                        .code = WarningCode::NoGasConfigured,
                                        .scope = PrimaryScope{}});
  EXPECT_EQ(write_json(write_plan_outcome(no_gas)), golden("plan_outcome_unresolvable_no_gas.json"));
  EXPECT_EQ(plan_outcome_text(no_gas), golden("plan_outcome_unresolvable_no_gas.json"));
}

// The names are part of the written document, so renaming one changes the output for its readers.
TEST(PlanOutcomeJson, UnresolvableReasonNames) {
  struct Case {
    UnresolvableKind kind;
    std::string_view name;
  };
  constexpr Case cases[] = {{UnresolvableKind::NoBreathableGas, "NoBreathableGas"},
                            {UnresolvableKind::DecoNeverClears, "DecoNeverClears"},
                            {UnresolvableKind::NoDecoModeUnsupported, "NoDecoModeUnsupported"},
                            {UnresolvableKind::InvalidRequest, "InvalidRequest"}};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    // The cases stand in the order of the enumerators, which must count up from 0. Inserting a
    // kind before or between these four shifts the values and fails here, even when its name is
    // right.
    EXPECT_EQ(static_cast<std::size_t>(cases[i].kind), i);
    EXPECT_EQ(unresolvable_kind_name(cases[i].kind), cases[i].name);
  }
}

TEST(PlanOutcomeJson, GoldenEveryOptionalMemberPresent) {
  // The level's figures agree with each other: a limit of 14 min less a margin of 2 min leaves 12
  // min. The second step's NaN ceiling puts a non-finite number into the golden as well.
  PlanOutcome outcome{.steps = {testing::full_runtime_row(),
                                core::RuntimeRow{.time_min = 31.0,
                                                 .depth_m = 40.0,
                                                 .ceiling_m = NAN,
                                                 .gas = "21/35",
                                                 .step_type = core::StepType::GasSwitch}},
                      .summary = testing::full_plan_summary(),
                      .warnings = {PlanWarning{.severity = WarningSeverity::Warning,
                                               .message = "CNS oxygen exposure 84% exceeds the 80% advisory.",
                                               .time_min = 62.0,
                                               .code = WarningCode::CnsAdvisoryExceeded,
                                               .scope = PrimaryScope{}}},
                      .hybrid_output = testing::full_hybrid_output(),
                      .gf_solver_output = testing::full_gf_solver_output(),
                      .series = testing::full_series_summary(),
                      .level_times = std::vector<LevelResolution>{
                          {.level_index = 0,
                           .time_mode = input::LevelTimeMode::NoDeco,
                           .ndl_min = 14,
                           .margin_min = 2.0,
                           .resolved_min = 12.0}}};
  EXPECT_EQ(write_json(write_plan_outcome(outcome)), golden("plan_outcome_full.json"));
  EXPECT_EQ(plan_outcome_text(outcome), golden("plan_outcome_full.json"));
}

// The direct writer emits members in the order it is called, while the tree sorts its keys, so
// equal bytes also prove that the shared member lists are in key order for the records filled
// here.
TEST(PlanOutcomeJson, DirectTextIsTheTreesText) {
  // Every record with its members absent or empty, and texts that need escapes.
  PlanOutcome bare{.steps = {core::RuntimeRow{}, core::RuntimeRow{.gas = "Tx \"18/45\"\t\u00e9", .tissues = std::vector<planner::CompartmentReport>{{}}}}};
  bare.summary.gas_consumption = {GasUseRow{}};
  bare.summary.level_gas_ledger = {GasWaypointRow{}};
  bare.summary.gas_ledger = {GasLedgerEntry{.phases = {GasLedgerPhase{}}}};
  bare.gf_solver_output = GfSolverOutput{.thalmann_steps = {core::RuntimeRow{}}, .timeline = {CeilingTraceSample{}}};
  // Present but empty, which differs from absent: the member is written with an empty array
  // instead of being left out.
  bare.level_times = std::vector<LevelResolution>{};
  bare.hybrid_output = HybridOutput{.frontier = {FrontierCandidate{.stops = {FrontierStop{.gas_label = "Tx \"18/45\""}}}},
                                    .fallback_reason = "no frontier\n",
                                    .timeline = {HybridCeilingSample{.bhl_ceiling_m = NAN}}};
  // A warning of every scope, with absent, finite and non-finite figures.
  bare.warnings = {PlanWarning{.message = "at \"6 m\"\n", .time_min = 51.25, .scope = PrimaryScope{}},
                   PlanWarning{.severity = WarningSeverity::Error,
                               .time_min = INFINITY,
                               .scope = BailoutScope{.scenario_id = "b1", .label = "18/45", .bailout_at_min = NAN, .bailout_depth_m = 60.0}},
                   PlanWarning{.severity = WarningSeverity::Info, .scope = LossOfDecoScope{.scenario_id = "l", .label = "EAN50"}},
                   PlanWarning{.scope = ContingencyScope{.scenario_id = "c", .label = "O\u2082"}},
                   PlanWarning{.scope = OverrunScope{.scenario_id = "o", .label = "+5 min"}}};
  // NaN and both infinities, in plain and in optional members, must be spelled alike by the two
  // writers.
  PlanOutcome non_finite;
  non_finite.summary.max_depth_m = NAN;
  non_finite.summary.first_stop_depth_m = INFINITY;
  non_finite.steps = {core::RuntimeRow{.time_min = -INFINITY, .ppo2 = NAN, .limit_used_percent = NAN}};
  non_finite.hybrid_output = HybridOutput{.hybrid_final_risk = INFINITY};
  // The default outcome comes first, so the pair is also compared with every optional part absent
  // and every list empty.
  for (const PlanOutcome& outcome : {PlanOutcome{}, bare, non_finite}) {
    EXPECT_EQ(plan_outcome_text(outcome), write_json(write_plan_outcome(outcome)));
  }
}

TEST(PlanOutcomeJson, PlainPlanHasExactlyThreeMembers) {
  const nlohmann::json document = write_plan_outcome(PlanOutcome{});
  std::vector<std::string> keys;
  for (const auto& [key, value] : document.items()) keys.push_back(key);
  // The tree iterates its object in sorted key order, so the expected names have to be listed
  // alphabetically.
  EXPECT_EQ(keys, (std::vector<std::string>{"steps", "summary", "warnings"}));
  // A plan without warnings still has the member, as an empty array, so a reader need not test for
  // it.
  EXPECT_EQ(document["warnings"], nlohmann::json::array());
  EXPECT_FALSE(document["summary"].contains("ccrGasPlan"));
  EXPECT_FALSE(document["summary"].contains("unresolvable"));
}

// Doubles keep a mark of being fractional or exponential (30.0, 1e16), while an integer member is
// written bare.
TEST(PlanOutcomeJson, WholeNumbersKeepAFractionAndIndicesDoNot) {
  PlanOutcome outcome;
  outcome.summary.total_runtime_min = 30.0;
  outcome.summary.max_depth_m = 1e16;
  outcome.level_times = std::vector<LevelResolution>{{.level_index = 2}};
  const std::string text = write_json(write_plan_outcome(outcome));
  EXPECT_NE(text.find(R"("totalRuntimeMin":30.0)"), std::string::npos) << text;
  EXPECT_NE(text.find(R"("maxDepthM":1e16)"), std::string::npos) << text;
  // The comma belongs to the pattern: without it, an index written as 2.0 would match too.
  EXPECT_NE(text.find(R"("levelIndex":2,)"), std::string::npos) << text;
}

}  // namespace
}  // namespace benthorix::engine::plan
