/*
 * Tests the route from a configured algorithm to a finished plan outcome. Most cases inject a stub
 * Bühlmann planner that returns a prepared schedule, so what they observe is the work of the
 * dispatch and the assembly: warning order, rounding, gas tables and the deco gas check. The
 * hybrid and gradient-factor cases run the real solvers and check that their results went through
 * the same assembly. Other services are replaced by lambdas that count or record their calls where
 * the order, or the absence of a call, matters.
 */
#include "engine/plan/dispatch_algorithm.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/plan/entry_test_support.hpp"
#include "engine/plan/plan_issue.hpp"
#include "engine/plan/run_plan.hpp"
#include "engine/thalmann/thalmann_plan.hpp"

namespace benthorix::engine::plan {
namespace {

using input::DecoAlgorithm;
using input::GasUseType;
using input::PlanInput;
using testing::make_gas;
using testing::valid_plan;
using C = WarningCode;

PlanWarning warning_of(PlanIssue issue) { return report_issue(std::move(issue), PrimaryScope{}); }

// A decompression schedule on air with a first stop at 6 m and one planner warning.
PlanOutcome deco_outcome() {
  PlanOutcome outcome;
  outcome.steps = {core::RuntimeRow{.time_min = 2.0, .depth_m = 40.0, .gas = "air", .step_type = core::StepType::Descent},
                   core::RuntimeRow{.time_min = 25.0, .depth_m = 40.0, .gas = "air", .step_type = core::StepType::Level},
                   core::RuntimeRow{.time_min = 30.0, .depth_m = 6.0, .ceiling_m = 5.2, .gas = "air",
                                    .step_type = core::StepType::Stop},
                   core::RuntimeRow{.time_min = 33.0, .depth_m = 0.0, .gas = "air", .step_type = core::StepType::Ascent}};
  outcome.summary.max_depth_m = 40.0;
  outcome.summary.first_stop_depth_m = 6.0;
  outcome.warnings = {warning_of(issue::CnsAdvisoryExceeded{.cns_percent = 85.0})};
  return outcome;
}

PlanServices services_planning(PlanOutcome planned) {
  PlanServices services;
  // The stub ignores its input and returns a copy of the same outcome on each call, so two runs
  // that reach it can differ only by what the dispatch and the assembly add.
  services.plan_buhlmann = [planned](PlanInput) { return planned; };
  return services;
}

// Reduces warnings to their codes so that a test can compare the order without spelling out
// messages and parameters.
std::vector<C> codes(const std::vector<PlanWarning>& warnings) {
  std::vector<C> result;
  for (const auto& warning : warnings) result.push_back(warning.code);
  return result;
}

TEST(DispatchAlgorithm, VpmBIsBuhlmannWithItsNoticeFirst) {
  const PlanServices services = services_planning(deco_outcome());
  PlanInput plan = valid_plan();
  const PlanOutcome buhlmann = dispatch_algorithm(plan, {}, services);
  plan.config.algorithm = DecoAlgorithm::VpmB;
  const PlanOutcome vpm = dispatch_algorithm(plan, {}, services);
  ASSERT_EQ(vpm.warnings.size(), buhlmann.warnings.size() + 1);
  EXPECT_EQ(vpm.warnings[0], warning_of(issue::VpmNotImplemented{}));
  EXPECT_EQ(vpm.warnings[0].message,
            "VPM-B is not yet implemented - results shown are Bühlmann ZHL-16C. Please update your algorithm "
            "selection.");
  // With the notice removed the two outcomes must be equal as a whole, steps and summary included,
  // which shows that the algorithm choice changes nothing else.
  PlanOutcome without_notice = vpm;
  without_notice.warnings.erase(without_notice.warnings.begin());
  EXPECT_EQ(without_notice, buhlmann);
}

TEST(DispatchAlgorithm, HybridMaxCeilingFliesTheCeilingAscentAndIsAssembled) {
  PlanInput plan = valid_plan();
  plan.config.algorithm = DecoAlgorithm::HybridMaxCeiling;
  plan.levels = {testing::minutes_level(40.0, 20.0)};
  // Serves as a marker: it is passed in as an entry warning and must be found again in the
  // outcome, which shows that the assembly ran for this arm.
  const PlanWarning entry = warning_of(issue::LevelTimeZero{.level_number = 2});
  const PlanOutcome outcome = dispatch_algorithm(plan, {entry}, services_planning(deco_outcome()));
  ASSERT_FALSE(outcome.summary.unresolvable);
  ASSERT_TRUE(outcome.hybrid_output);
  EXPECT_FALSE(outcome.hybrid_output->fallback_used);
  ASSERT_FALSE(outcome.steps.empty());
  EXPECT_EQ(outcome.steps.back().depth_m, 0.0);
  EXPECT_TRUE(std::any_of(outcome.steps.begin(), outcome.steps.end(),
                          [](const core::RuntimeRow& row) { return row.step_type == core::StepType::Stop; }));
  // Its own schedule, not the Bühlmann service's.
  EXPECT_NE(outcome.steps, dispatch_algorithm(valid_plan(), {}, services_planning(deco_outcome())).steps);
  for (const core::RuntimeRow& row : outcome.steps) {
    // A depth already on a tenth of a metre passes unchanged: 6.0 gives ceil(60 - 1e-9) / 10 =
    // 6.0. An unrounded 6.04 would give 6.1 and fail. The 1e-9 keeps floating-point noise just
    // above a tenth from being pushed up to the next one.
    EXPECT_EQ(row.depth_m, std::ceil(10.0 * row.depth_m - 1e-9) / 10.0);  // rounded by the assembly
  }
  EXPECT_NE(std::find(outcome.warnings.begin(), outcome.warnings.end(), entry), outcome.warnings.end());
  EXPECT_FALSE(outcome.series);
}

TEST(DispatchAlgorithm, GradientFactorSolverArmIsAssembledLikeTheBuhlmannPlanAtTheFittedPair) {
  PlanInput plan = valid_plan();
  plan.config.algorithm = DecoAlgorithm::ThalmannGfSolver;
  plan.levels = {testing::minutes_level(45.0, 25.0)};
  plan.gases.push_back(make_gas(50.0, GasUseType::DecoGas));
  const PlanWarning entry = warning_of(issue::LevelTimeZero{.level_number = 2});
  const PlanOutcome solved = dispatch_algorithm(plan, {entry});
  ASSERT_FALSE(solved.summary.unresolvable);
  ASSERT_TRUE(solved.gf_solver_output);
  const GfSolverOutput& output = *solved.gf_solver_output;

  // Feeds the fitted gradient factors back into an ordinary Bühlmann run of the same dive. Both
  // runs get the same entry warning, so the outcomes can be compared whole.
  PlanInput buhlmann = plan;
  buhlmann.config.algorithm = DecoAlgorithm::Buhlmann;
  buhlmann.config.gf_low = output.fitted_gf_low;
  buhlmann.config.gf_high = output.fitted_gf_high;
  PlanOutcome without_output = solved;
  // The solver's own output is the one part a plain Bühlmann plan does not have, so it is dropped
  // before the comparison.
  without_output.gf_solver_output.reset();
  EXPECT_EQ(without_output, dispatch_algorithm(buhlmann, {entry}));
  // The reference travels as planned, before any rounding.
  EXPECT_EQ(output.thalmann_steps, thalmann::plan_thalmann(plan).steps);
  // The timeline has one entry per row of the assembled schedule.
  EXPECT_EQ(output.timeline.size(), solved.steps.size());
}

TEST(DispatchAlgorithm, HybridFrontierPlansBothModelsAndIsAssembled) {
  PlanInput plan = valid_plan();
  plan.config.algorithm = DecoAlgorithm::HybridFrontier;
  plan.levels = {testing::minutes_level(30.0, 10.0)};
  const PlanWarning entry = warning_of(issue::LevelTimeZero{.level_number = 2});
  // Uses the default services, so no stub planner stands behind this arm's result.
  const PlanOutcome outcome = dispatch_algorithm(plan, {entry}, default_plan_services());
  ASSERT_FALSE(outcome.summary.unresolvable);
  ASSERT_TRUE(outcome.hybrid_output);
  EXPECT_FALSE(outcome.hybrid_output->fallback_used);
  EXPECT_EQ(outcome.hybrid_output->solver_stats.frontier_runs, 7u);
  EXPECT_FALSE(outcome.hybrid_output->frontier.empty());
  ASSERT_FALSE(outcome.steps.empty());
  EXPECT_EQ(outcome.steps.back().depth_m, 0.0);
  for (const core::RuntimeRow& row : outcome.steps) {
    EXPECT_EQ(row.depth_m, std::ceil(10.0 * row.depth_m - 1e-9) / 10.0);  // rounded by the assembly
  }
  // The assembly appended the entry warnings.
  EXPECT_NE(std::find(outcome.warnings.begin(), outcome.warnings.end(), entry), outcome.warnings.end());
  EXPECT_FALSE(outcome.series);
}

TEST(DispatchAlgorithm, UnresolvablePlanIsLeftAsPlannedWithTheEntryWarnings) {
  PlanOutcome planned = deco_outcome();
  // Chosen off the tenth-of-a-metre grid: rounding would turn 6.04 into 6.1, so the equality check
  // below would notice if the assembly finished the rows of an unresolvable plan.
  planned.steps[2].depth_m = 6.04;
  planned.summary.unresolvable = UnresolvableReason{.reason = UnresolvableKind::DecoNeverClears, .detail = "x"};
  int checks = 0;
  PlanServices services = services_planning(planned);
  services.check_schedule = [&](const PlanInput&, PlanOutcome&) { ++checks; };
  const PlanWarning entry = warning_of(issue::LevelTimeZero{.level_number = 1});
  const PlanOutcome outcome = dispatch_algorithm(valid_plan(), {entry}, services);
  PlanOutcome expected = planned;
  // The entry warning at the end is the only difference allowed between what was planned and what
  // comes out.
  expected.warnings.push_back(entry);
  EXPECT_EQ(outcome, expected);
  // The schedule checks must not run at all on a plan that has no valid solution.
  EXPECT_EQ(checks, 0);
}

TEST(DispatchAlgorithm, AssemblyOrdersTheWarnings) {
  // Each stub below records its name when called, and two of them also contribute a warning, so
  // the test can compare the order of the calls as well as the order of the warnings.
  PlanServices services = services_planning(deco_outcome());
  std::vector<std::string> calls;
  services.check_schedule = [&](const PlanInput&, PlanOutcome& outcome) {
    calls.push_back("checks");
    outcome.warnings.push_back(warning_of(issue::HpnsRisk{.depth_m = 150.0, .gas_label = "air"}));
  };
  services.build_gas_tables = [&](const PlanInput&, PlanOutcome& outcome) {
    calls.push_back("tables");
    outcome.summary.gas_ledger.push_back(GasLedgerEntry{});
  };
  // This service is called for an open-circuit plan too; the empty budget it returns here adds no
  // warning.
  services.ccr_gas_budget = [&](const PlanInput&, const std::vector<core::RuntimeRow>&) {
    calls.push_back("budget");
    return std::optional<CcrGasBudget>{};
  };
  services.check_gas_sufficiency = [&](const PlanOutcome& outcome, bool is_open_circuit) {
    calls.push_back("sufficiency");
    EXPECT_TRUE(is_open_circuit);
    // Verdicts see the outcome before its depths are rounded.
    EXPECT_EQ(outcome.steps[2].ceiling_m, 5.2);
    return std::vector<PlanWarning>{warning_of(issue::GasShort{.gas_label = "air", .missing_l = 300})};
  };
  PlanInput plan = valid_plan();
  plan.gases.push_back(make_gas(100.0, GasUseType::DecoGas));
  // Pure oxygen and a 50% mix are on board, but as travel and bottom gas. The check goes by use
  // type and not by oxygen content, so the missing deco gas is still reported.
  plan.gases[1].use_type = GasUseType::TravelGas;  // no deco gas at all: then gasSetNoDecoGas
  plan.gases.push_back(make_gas(50.0, GasUseType::BottomGas));
  const PlanOutcome outcome =
      dispatch_algorithm(plan, {warning_of(issue::LevelTimeZero{.level_number = 2})}, services);
  EXPECT_EQ(calls, (std::vector<std::string>{"checks", "tables", "budget", "sufficiency"}));
  // In order of origin: the planner's own warning, the schedule check, the entry warning, the deco
  // gas check of the assembly, and last the sufficiency verdict.
  EXPECT_EQ(codes(outcome.warnings), (std::vector<C>{C::CnsAdvisoryExceeded, C::HpnsRisk, C::LevelTimeZero,
                                                     C::GasSetNoDecoGas, C::GasShort}));
  EXPECT_EQ(outcome.warnings[3].message,
            "This dive has decompression stops and no deco gas: every stop is on the bottom gas.");
  EXPECT_EQ(outcome.summary.gas_ledger.size(), 1u);
}

TEST(DispatchAlgorithm, DecoGasPresence) {
  struct Case {
    const char* name;
    bool ccr_mode;
    bool has_stops;
    std::vector<input::PlannedGas> gases;
    // The text of the single warning expected, or none when the outcome must carry no warnings at
    // all.
    std::optional<const char*> message;
  };
  // A deco gas, an open-circuit bailout or a diluent that doubles as bailout satisfies the check;
  // travel gas and closed-circuit oxygen do not. Open and closed circuit differ in the message,
  // and a dive without stops is not warned about.
  const Case cases[] = {
      {"open circuit, bottom and travel gas", false, true,
       {make_gas(21.0, GasUseType::BottomGas), make_gas(32.0, GasUseType::TravelGas)},
       "This dive has decompression stops and no deco gas: every stop is on the bottom gas."},
      {"no stops", false, false, {make_gas(21.0, GasUseType::BottomGas)}, std::nullopt},
      {"deco gas carried", false, true,
       {make_gas(21.0, GasUseType::BottomGas), make_gas(50.0, GasUseType::DecoGas)}, std::nullopt},
      {"bailout counts", false, true,
       {make_gas(21.0, GasUseType::BottomGas), make_gas(50.0, GasUseType::OcBailout)}, std::nullopt},
      {"closed circuit", true, true,
       {make_gas(21.0, GasUseType::CcrDiluent), make_gas(100.0, GasUseType::CcrOxygen)},
       "No open-circuit deco gas: a bailout ascent from this dive would have no gas to decompress on."},
      {"closed circuit with diluent bailout", true, true,
       {make_gas(21.0, GasUseType::DiluentBailout), make_gas(100.0, GasUseType::CcrOxygen)}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlanOutcome planned = deco_outcome();
    // The prepared outcome brings a warning of its own, which would spoil the exact counts below.
    planned.warnings.clear();
    // The rows still contain a stop, so this case also shows that the check reads the first stop
    // depth in the summary and not the schedule.
    if (!c.has_stops) planned.summary.first_stop_depth_m.reset();
    PlanInput plan = valid_plan();
    plan.config.ccr_mode = c.ccr_mode;
    plan.gases = c.gases;
    const PlanOutcome outcome = dispatch_algorithm(plan, {}, services_planning(planned));
    if (!c.message) {
      // The streamed message is evaluated only when the expectation fails, so front() is not
      // called on an empty list.
      EXPECT_TRUE(outcome.warnings.empty()) << outcome.warnings.front().message;
      continue;
    }
    ASSERT_EQ(outcome.warnings.size(), 1u);
    EXPECT_EQ(outcome.warnings[0].code, C::GasSetNoDecoGas);
    EXPECT_EQ(outcome.warnings[0].message, *c.message);
  }
}

TEST(DispatchAlgorithm, OneRowScheduleHasEmptyWaypoints) {
  PlanOutcome planned;
  // A single row spans no segment, so there is nothing to account for. The ledgers are filled
  // beforehand, with the odd level index 7, to show that the assembly replaces old content instead
  // of keeping or extending it.
  planned.steps = {core::RuntimeRow{.depth_m = 0.0}};
  planned.summary.gas_ledger.push_back(GasLedgerEntry{});
  planned.summary.level_gas_ledger.push_back(GasWaypointRow{.level_index = 7});
  bool tables_built = false;
  PlanServices services = services_planning(planned);
  services.build_gas_tables = [&](const PlanInput&, PlanOutcome&) { tables_built = true; };
  const PlanOutcome outcome = dispatch_algorithm(valid_plan(), {}, services);
  EXPECT_FALSE(tables_built);
  EXPECT_TRUE(outcome.summary.gas_ledger.empty());
  // One row for each level of valid_plan, with the planned depths of 30 m and 20 m and a runtime
  // of zero.
  EXPECT_EQ(outcome.summary.level_gas_ledger,
            (std::vector<GasWaypointRow>{GasWaypointRow{.level_index = 0, .depth_m = 30.0, .runtime_min = 0.0},
                                         GasWaypointRow{.level_index = 1, .depth_m = 20.0, .runtime_min = 0.0}}));
}

TEST(DispatchAlgorithm, RowsAreFinishedAndRounded) {
  struct Case {
    double depth_m;
    double rounded_m;
  };
  // Depths go up to the next tenth, so 3.01 becomes 3.1 and 29.95 becomes 30.0. An excess of 1e-10
  // is treated as noise, 5e-7 counts as the surface and not as 0.1, and a negative depth becomes
  // 0.
  const Case cases[] = {{3.0 + 1e-10, 3.0}, {3.01, 3.1}, {5e-7, 0.0}, {0.0, 0.0}, {-2.0, 0.0}, {29.95, 30.0}};
  PlanOutcome planned;
  for (const Case& c : cases)
    planned.steps.push_back(core::RuntimeRow{.depth_m = c.depth_m, .ceiling_m = c.depth_m, .gas = "air"});
  // Two compartments are marked as controlling. The row takes the first of them, 72.5, and not the
  // higher 80.0 that follows.
  planned.steps[0].tissues = std::vector<planner::CompartmentReport>{
      {.compartment = 0, .gf_percent = 40.0, .is_controlling = false},
      {.compartment = 1, .gf_percent = 72.5, .is_controlling = true},
      {.compartment = 2, .gf_percent = 80.0, .is_controlling = true}};
  // A controlling compartment with a negative percentage yields no limit figure.
  planned.steps[1].tissues = std::vector<planner::CompartmentReport>{
      {.compartment = 0, .gf_percent = -3.0, .is_controlling = true}};
  // A value set before the assembly does not survive when the row has no tissue report to derive
  // it from.
  planned.steps[2].limit_used_percent = 12.0;  // no tissue report: absent
  planned.summary.max_depth_m = 3.01;
  planned.summary.first_stop_depth_m = 1e-7;
  const PlanOutcome outcome = dispatch_algorithm(valid_plan(), {}, services_planning(planned));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(outcome.steps[i].depth_m, cases[i].rounded_m) << cases[i].depth_m;
    EXPECT_EQ(outcome.steps[i].ceiling_m, cases[i].rounded_m) << cases[i].depth_m;
  }
  EXPECT_EQ(outcome.steps[0].limit_used_percent, 72.5);
  EXPECT_FALSE(outcome.steps[1].limit_used_percent.has_value());
  EXPECT_FALSE(outcome.steps[2].limit_used_percent.has_value());
  EXPECT_EQ(outcome.summary.max_depth_m, 3.1);
  // A first stop depth that rounds to zero stays present as 0.0; it is not cleared.
  EXPECT_EQ(outcome.summary.first_stop_depth_m, 0.0);
}

}  // namespace
}  // namespace benthorix::engine::plan
