/*
 * Tests Thalmann scenarios at two levels: plan_thalmann_scenario for finished plans, and
 * planner::plan_scenario or run_scenario with a start state from the caller for the integration
 * itself. plan_recorded wraps the model in a RecordingModel, so a test can hold the emitted rows
 * against the step and travel times the planner asked for. The final state comes back with the
 * run, which lets tests compare tissues that no row shows. In the direct calls the model argument
 * decides the parameter set, so it has to be chosen along with the input.
 */
#include "engine/thalmann/thalmann_scenario.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>
#include <vector>

#include "engine/core/inspired_pressures.hpp"
#include "engine/core/invariant.hpp"
#include "engine/core/json_writer.hpp"
#include "engine/core/water.hpp"
#include "engine/plan/plan_outcome.hpp"
#include "engine/planner/scenario_planner.hpp"
#include "engine/planner/scenario_run.hpp"
#include "engine/thalmann/parameter_set.hpp"
#include "engine/thalmann/thalmann_scenario_test_support.hpp"

namespace benthorix::engine::thalmann {
namespace {

using core::RuntimeRow;
using core::StepType;
using input::GasUseType;
using input::ThalmannVariant;
using plan::WarningCode;
using test_support::Calls;
using test_support::RecordingModel;

constexpr double kSea = 1.01325;
const double kSalt = core::bar_per_metre(core::WaterType::Salt);
// Shared by the tests; the tissues are passed in from outside on each call, so a plan made in one
// test leaves no load for the next.
const ThalmannModel kVVal79(ThalmannVariant::VVal79);

// Takes oxygen before helium, as in the 18/45 notation.
input::PlannedGas planned(double o2, double he, GasUseType use) {
  input::PlannedGas gas;
  gas.o2_percent = o2;
  gas.he_percent = he;
  gas.use_type = use;
  return gas;
}

// 40 m for 25 min on 18/45 with 50 % for the stops: a decompression dive on every set.
input::PlanInput trimix_dive(ThalmannVariant variant) {
  input::PlanInput input;
  input.config.algorithm = input::DecoAlgorithm::Thalmann;
  input.config.thalmann_variant = variant;
  // Rows carry tissue reports only with this flag, and the tests read the number of compartments
  // from them.
  input.config.include_tissues = true;
  input.gases = {planned(18, 45, GasUseType::BottomGas), planned(50, 0, GasUseType::DecoGas)};
  input.levels = {{.depth_m = 40.0, .bottom_time_min = 25.0}};
  return input;
}

// Tissues loaded on the fast compartments, as after a short deep dive.
ThalmannTissues with_load(const ThalmannModel& model) {
  ThalmannTissues tissues = model.initial_state(kSea);
  // Nitrogen and helium are raised in different compartments, so this state cannot be mistaken for
  // a fresh surface state when it is handed back.
  tissues.n2[0] += 0.5;
  tissues.he[1] += 0.3;
  return tissues;
}

// count_if gives a signed difference; the return type turns it into std::size_t, so tests can
// compare it with unsigned literals.
std::size_t count_type(const std::vector<RuntimeRow>& rows, StepType type) {
  return std::ranges::count_if(rows, [type](const RuntimeRow& r) { return r.step_type == type; });
}

TEST(PlanThalmannScenario, EverySetPlansWithItsOwnCompartments) {
  // The catalogue index doubles as the enumerator value, the same correspondence
  // thalmann_model_for relies on when it casts the index back.
  for (std::size_t v = 0; v < kThalmannParameterSets.size(); ++v) {
    const auto variant = static_cast<ThalmannVariant>(v);
    SCOPED_TRACE(v);
    const planner::ModelPlan plan = plan_thalmann_scenario(trimix_dive(variant));
    const plan::PlanOutcome& outcome = plan.outcome;
    ASSERT_FALSE(outcome.summary.unresolvable);
    ASSERT_FALSE(outcome.steps.empty());
    EXPECT_GT(count_type(outcome.steps, StepType::Stop), 0u);
    const std::size_t compartments = parameter_set(variant).compartments.size();
    for (const RuntimeRow& row : outcome.steps) {
      ASSERT_TRUE(row.tissues);
      EXPECT_EQ(row.tissues->size(), compartments);
    }
    EXPECT_EQ(outcome.steps.back().depth_m, 0.0);
  }
}

TEST(PlanThalmannScenario, GradientFactorsDoNotChangeThePlan) {
  for (std::size_t v = 0; v < kThalmannParameterSets.size(); ++v) {
    SCOPED_TRACE(v);
    input::PlanInput a = trimix_dive(static_cast<ThalmannVariant>(v));
    a.config.gf_low = 0.3;
    a.config.gf_high = 0.7;
    // b starts as a copy of a, so the factors are the only difference between the two inputs.
    input::PlanInput b = a;
    b.config.gf_low = 1.0;
    b.config.gf_high = 1.0;
    const auto first = plan_thalmann_scenario(a);
    const auto second = plan_thalmann_scenario(b);
    EXPECT_EQ(core::write_json(plan::write_plan_outcome(first.outcome)),
              core::write_json(plan::write_plan_outcome(second.outcome)));
    // Covers the parts of ModelPlan outside the outcome as well, such as its figures.
    EXPECT_EQ(first, second);
  }
}

TEST(PlanThalmannScenario, AValueOutsideTheSevenPlansWithVVal79) {
  // The model reports VVal79 and not 42, because the index is cast back to an enumerator before
  // the model is built.
  EXPECT_EQ(thalmann_model_for(static_cast<ThalmannVariant>(42)).variant(), ThalmannVariant::VVal79);
  EXPECT_EQ(thalmann_model_for(ThalmannVariant::XValHe9040).variant(), ThalmannVariant::XValHe9040);
  const auto odd = plan_thalmann_scenario(trimix_dive(static_cast<ThalmannVariant>(42)));
  const auto vval = plan_thalmann_scenario(trimix_dive(ThalmannVariant::VVal79));
  EXPECT_EQ(odd, vval);
}


// A dive on air to one level, descending at 20 m/min.
input::PlanInput air_dive(double depth_m, double minutes) {
  input::PlanInput input;
  input.config.algorithm = input::DecoAlgorithm::Thalmann;
  input.config.descent_segments = {{std::nullopt, 20.0}};
  input.gases = {planned(21, 0, GasUseType::BottomGas)};
  input.levels = {{.depth_m = depth_m, .bottom_time_min = minutes}};
  return input;
}

// A planner run together with the calls its model received while it was made.
struct Recorded {
  planner::ScenarioRun<ThalmannTissues> run;
  Calls calls;
};

Recorded plan_recorded(const input::PlanInput& input, const std::optional<gas::ScenarioSpec>& spec = std::nullopt,
                       const ThalmannModel& model = kVVal79) {
  Recorded result;
  // The wrapper points into result.calls, so result has to exist first and stay in place until the
  // run is finished.
  const RecordingModel recording{model, &result.calls};
  // The start state comes from the bare model, so setting it up is not recorded. It is always that
  // of sea level: an input with another altitude would need its own surface pressure here.
  result.run = planner::plan_scenario(recording, input, spec, planner::initial_model_state(model, kSea));
  return result;
}

// time_min is the runtime at which a row ends, so a level row that lasts from 0.5 to 1.5 min gives
// 1.5. The order of the rows is kept.
std::vector<double> times_of(const std::vector<RuntimeRow>& rows, StepType type) {
  std::vector<double> result;
  for (const RuntimeRow& row : rows) {
    if (row.step_type == type) result.push_back(row.time_min);
  }
  return result;
}

std::size_t count_code(const std::vector<plan::PlanWarning>& warnings, WarningCode code) {
  return std::ranges::count_if(warnings, [code](const plan::PlanWarning& w) { return w.code == code; });
}

TEST(ThalmannScenario, DescentPiecesAreIntegratedInMidPointSubSteps) {
  // 2 m, 5.2 m and 20 m at 20 m/min: one piece each of 0.1, 0.26 and 1 min, in 2, 3 and 10 sub-steps.
  struct Case {
    double depth_m;
    double piece_min;
    std::size_t sub_steps;
  };
  // The counts fit one sub-step per started 0.1 min with at least two: 0.26 min gives 3, 1.0 min
  // gives 10, and 0.1 min gives 2 instead of 1.
  const Case cases[] = {{2.0, 0.1, 2}, {5.2, 0.26, 3}, {20.0, 1.0, 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.depth_m);
    // With a bottom time of 0 the descent is still the first travel recorded; 5.2 m at 20 m/min
    // takes 0.26 min.
    const Recorded recorded = plan_recorded(air_dive(c.depth_m, 0.0));
    ASSERT_FALSE(recorded.calls.travels.empty());
    EXPECT_NEAR(recorded.calls.travels[0], c.piece_min, 1e-12);
    const std::vector<RuntimeRow>& rows = recorded.run.outcome.steps;
    ASSERT_GE(rows.size(), 2u);
    // Row 0 is the start at the surface, so the descent is row 1.
    EXPECT_EQ(rows[1].step_type, StepType::Descent);
    EXPECT_NEAR(rows[1].time_min, c.piece_min, 1e-12);
    // Replay the piece by hand: step at the mid-point of each sub-step of the linear change.
    ThalmannTissues tissues = kVVal79.initial_state(kSea);
    const double p0 = kSea;
    const double p1 = kSea + c.depth_m * kSalt;
    // Nitrogen pressure for air at both ends of the piece; the loop below takes it to change in a
    // straight line between them.
    const double n0 = core::alveolar_partial_pressures(0.21, 0.0, p0).pp_n2.value();
    const double n1 = core::alveolar_partial_pressures(0.21, 0.0, p1).pp_n2.value();
    const double dt = recorded.calls.travels[0] / static_cast<double>(c.sub_steps);
    for (std::size_t k = 0; k < c.sub_steps; ++k) {
      // The fraction lies in the middle of sub-step k: 0.25 and 0.75 with two sub-steps, 1/6, 1/2
      // and 5/6 with three.
      const double f = (static_cast<double>(k) + 0.5) / static_cast<double>(c.sub_steps);
      kVVal79.step(tissues, dt, n0 + (n1 - n0) * f, 0.0, p0 + (p1 - p0) * f);
    }
    // With no level time the state after the descent is the one the ascent starts from.
    ThalmannTissues replayed = kVVal79.initial_state(kSea);
    // integrate_segment gets only the duration and the two end points and has to choose the
    // sub-steps itself. Another number of them would lead to other tensions than the loop above.
    kVVal79.integrate_segment(replayed, recorded.calls.travels[0], {n0, 0.0, p0}, {n1, 0.0, p1});
    for (std::size_t i = 0; i < tissues.n2.size(); ++i) EXPECT_NEAR(replayed.n2[i], tissues.n2[i], 1e-12);
  }
}

TEST(ThalmannScenario, LevelTimeIsSteppedInChunksOfAMinute) {
  // 2.5 min at 10 m after a 0.5 min descent: Level rows after 1, 1 and 0.5 min; 0 min writes none.
  const Recorded recorded = plan_recorded(air_dive(10.0, 2.5));
  // The 0.0 is the start row at the surface. The descent takes 10 / 20 = 0.5 min, so the level
  // rows end at 1.5, 2.5 and 3.0. These values are exact in binary, which is why no tolerance is
  // needed.
  EXPECT_EQ(times_of(recorded.run.outcome.steps, StepType::Level), (std::vector<double>{0.0, 1.5, 2.5, 3.0}));
  ASSERT_GE(recorded.calls.steps.size(), 3u);
  // Only the first three steps belong to the level; steps after them come from the ascent.
  EXPECT_EQ((std::vector<double>(recorded.calls.steps.begin(), recorded.calls.steps.begin() + 3)),
            (std::vector<double>{1.0, 1.0, 0.5}));
  const Recorded none = plan_recorded(air_dive(10.0, 0.0));
  EXPECT_EQ(times_of(none.run.outcome.steps, StepType::Level), (std::vector<double>{0.0}));
}

TEST(ThalmannScenario, GradientFactorsChangeNoRowCeilingOrTissue) {
  input::PlanInput a = trimix_dive(ThalmannVariant::XValHe9040);
  a.config.gf_low = 0.3;
  a.config.gf_high = 0.7;
  input::PlanInput b = a;
  b.config.gf_low = 1.0;
  b.config.gf_high = 1.0;
  // plan_recorded does not look at the variant in the input and would use VVal-79 by default, so
  // the matching model is passed explicitly.
  const Recorded first = plan_recorded(a, std::nullopt, ThalmannModel(ThalmannVariant::XValHe9040));
  const Recorded second = plan_recorded(b, std::nullopt, ThalmannModel(ThalmannVariant::XValHe9040));
  EXPECT_EQ(first.run.outcome, second.run.outcome);
  // Catches a difference in the tensions that is too small to move a stop or change a row.
  EXPECT_EQ(first.run.final_state, second.run.final_state);
  EXPECT_EQ(first.run.figures, second.run.figures);
}

TEST(ThalmannScenario, TissueReportsOnEveryRowOnlyWhenAsked) {
  // A travel-gas switch on the way down and a bailout's gas-switch rows carry reports too.
  input::PlanInput input = trimix_dive(ThalmannVariant::XValHe8050);
  // Inserting at the front gives the travel gas index 0, which the next line relies on, and moves
  // the bottom gas to index 1.
  input.gases.insert(input.gases.begin(), planned(32, 0, GasUseType::TravelGas));
  input.gases[0].switch_depth_m = 20.0;
  input.config.include_tissues = false;
  const ThalmannModel model(ThalmannVariant::XValHe8050);
  const Recorded off = plan_recorded(input, std::nullopt, model);
  input.config.include_tissues = true;
  const Recorded on = plan_recorded(input, std::nullopt, model);
  // Without the flag the reports are not even requested from the model, rather than requested and
  // left out of the rows.
  EXPECT_EQ(off.calls.tissue_reports, 0u);
  // Confirms that the plan has gas-switch rows; without them the loop below would not cover that
  // row type.
  EXPECT_GT(count_type(on.run.outcome.steps, StepType::GasSwitch), 0u);
  ASSERT_EQ(off.run.outcome.steps.size(), on.run.outcome.steps.size());
  for (std::size_t i = 0; i < on.run.outcome.steps.size(); ++i) {
    const RuntimeRow& row = on.run.outcome.steps[i];
    EXPECT_FALSE(off.run.outcome.steps[i].tissues);
    ASSERT_TRUE(row.tissues) << i;
    EXPECT_EQ(row.tissues->size(), 3u);
    // With the report removed, the row must equal its counterpart from the other run, so asking
    // for tissues changes no time, depth or ceiling.
    RuntimeRow stripped = row;
    stripped.tissues.reset();
    EXPECT_EQ(stripped, off.run.outcome.steps[i]) << i;
  }
  // Exactly one report per row, so no report is computed that does not end up in the schedule.
  EXPECT_EQ(on.calls.tissue_reports, on.run.outcome.steps.size());
  EXPECT_EQ(off.run.final_state, on.run.final_state);
}

TEST(ThalmannScenario, CleanTissuesShowNoCeiling) {
  // Air-saturated tissues tolerate exactly P_ref; above 1.1 bar the ceiling is measured against
  // 1.1 bar and converted with the true surface, so it comes out shallower and is held at 0.
  struct Case {
    double altitude_m;
    double expected_ceiling_m;
  };
  // At -1000 m the surface pressure lies above 1.1 bar and at 2000 m well below it, so both sides
  // of that threshold are covered.
  const Case cases[] = {{0.0, 0.0}, {2000.0, 0.0}, {-1000.0, 0.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.altitude_m);
    input::PlanInput input = air_dive(6.0, 1.0);
    input.config.altitude_m = c.altitude_m;
    // The start tissues have to be saturated at the pressure of the altitude in the input.
    // Sea-level tissues at 2000 m would start with an excess load, and the test would no longer be
    // about clean tissues.
    const double surface = core::surface_pressure_at_altitude(c.altitude_m);
    const auto run = planner::plan_scenario(kVVal79, input, std::nullopt,
                                            planner::initial_model_state(kVVal79, surface));
    const std::vector<RuntimeRow>& rows = run.outcome.steps;
    ASSERT_GE(rows.size(), 2u);
    EXPECT_EQ(rows[0].ceiling_m, 0.0);
    EXPECT_EQ(rows[1].step_type, StepType::Descent);
    EXPECT_NEAR(rows[1].ceiling_m, c.expected_ceiling_m, 1e-12);
  }
}

TEST(ThalmannScenario, WithoutGasTheStartStateComesBackUnchanged) {
  input::PlanInput input = air_dive(30.0, 20.0);
  input.gases.clear();
  // The added load and the nonzero numbers in the second member would reveal a planner that handed
  // back a fresh state instead of this one.
  ThalmannModelState start{with_load(kVVal79), {12.0, 34.0}};
  Calls calls;
  const auto run = planner::plan_scenario(RecordingModel{kVVal79, &calls}, input, std::nullopt, start);
  EXPECT_EQ(run.final_state, start);
  EXPECT_TRUE(run.outcome.steps.empty());
  ASSERT_TRUE(run.outcome.summary.unresolvable);
  EXPECT_EQ(run.outcome.summary.unresolvable->reason, plan::UnresolvableKind::NoBreathableGas);
  ASSERT_EQ(run.outcome.warnings.size(), 1u);
  EXPECT_EQ(run.outcome.warnings[0].code, WarningCode::NoGasConfigured);
  // The planner gives up before it asks the model for anything: no step, travel, ceiling or tissue
  // report is recorded.
  EXPECT_TRUE(calls.steps.empty());
  EXPECT_TRUE(calls.travels.empty());
  EXPECT_EQ(calls.ceiling_pressures + calls.ceiling_depths + calls.tissue_reports, 0u);
}

TEST(ThalmannScenario, AnAscentBetweenLevelsThatNeedsStopsWarnsOnceAndGoesOn) {
  input::PlanInput input = air_dive(50.0, 40.0);
  // After 40 min at 50 m on air a direct ascent to 9 m is not allowed, so stops fall due between
  // two levels and not only in the final ascent.
  input.levels.push_back({.depth_m = 9.0, .bottom_time_min = 10.0});
  const auto run = planner::plan_scenario(kVVal79, input, std::nullopt, planner::initial_model_state(kVVal79, kSea));
  // One warning stands for the whole transit, however many stops it needs.
  EXPECT_EQ(count_code(run.outcome.warnings, WarningCode::TransitRequiredDecoStops), 1u);
  EXPECT_FALSE(run.outcome.summary.unresolvable);
  EXPECT_EQ(run.outcome.steps.back().depth_m, 0.0);
  EXPECT_GT(count_type(run.outcome.steps, StepType::Level), 10u);
}

// A closed-circuit dive on 10/50 at setpoint 1.3 with bailout gases 50 % and oxygen.
input::PlanInput loop_dive() {
  input::PlanInput input;
  input.config.algorithm = input::DecoAlgorithm::Thalmann;
  input.config.thalmann_variant = ThalmannVariant::XValHe9050;
  input.config.ccr_mode = true;
  input.config.ccr_setpoints = {{1.3, input::SetpointSwitch::at_depth(0.0)}};
  // The order fixes the indices the scenarios below use: 0 is the diluent, 1 the 50 % bailout gas
  // and 2 oxygen.
  input.gases = {planned(10, 50, GasUseType::CcrDiluent), planned(50, 0, GasUseType::OcBailout),
                 planned(100, 0, GasUseType::OcBailout)};
  input.levels = {{.depth_m = 60.0, .bottom_time_min = 20.0}};
  return input;
}

TEST(ThalmannScenario, ABailoutOnGasesThatAreNotInThePlanHasNoSchedule) {
  // The plan has gases 0 to 2, so neither 7 nor 9 names one and the diver is left with nothing to
  // breathe.
  const gas::ScenarioSpec spec{gas::EndOfBottom{}, gas::OpenCircuitBailout{{7, 9}}};
  const auto plan = plan_thalmann_scenario(loop_dive(), spec);
  EXPECT_TRUE(plan.outcome.steps.empty());
  ASSERT_TRUE(plan.outcome.summary.unresolvable);
  EXPECT_EQ(plan.outcome.summary.unresolvable->reason, plan::UnresolvableKind::NoBreathableGas);
  // Bailing out onto the plan's own gases plans through to the surface.
  const auto real = plan_thalmann_scenario(loop_dive(), gas::ScenarioSpec{gas::EndOfBottom{}, gas::OpenCircuitBailout{{1, 2}}});
  EXPECT_FALSE(real.outcome.summary.unresolvable);
  ASSERT_FALSE(real.outcome.steps.empty());
  EXPECT_EQ(real.outcome.steps.back().depth_m, 0.0);
  // The dive starts on the loop, so a last row in open circuit shows that the bailout took effect.
  EXPECT_EQ(real.outcome.steps.back().mode, core::CircuitMode::OC);
}

TEST(ThalmannScenario, ADecoSetpointOutsideTheEnvelopeIsClampedAtTheStops) {
  for (const double setpoint : {5.0, 0.0, -1.0, std::numeric_limits<double>::infinity(), std::nan("")}) {
    SCOPED_TRACE(setpoint);
    input::PlanInput input = loop_dive();
    input.config.ccr_deco_setpoint_bar = setpoint;
    planner::ModelPlan plan;
    ASSERT_NO_THROW(plan = plan_thalmann_scenario(input));
    EXPECT_FALSE(plan.outcome.summary.unresolvable);
    for (const RuntimeRow& row : plan.outcome.steps) {
      // The range below applies to settings, so only rows that announce a new setpoint are
      // checked.
      if (row.step_type != StepType::SetpointSwitch) continue;
      ASSERT_TRUE(row.ppo2);
      // A NaN that reached the row would fail this comparison too, since NaN compares false with
      // every number.
      EXPECT_GE(*row.ppo2, 0.4);
      EXPECT_LE(*row.ppo2, 1.6);
    }
  }
}

TEST(ThalmannScenario, ALoopFailureStaysAtDepthThenHandsOffToOpenCircuit) {
  // The loop fails at the end of the bottom: 2.5 min more at 60 m on the plug gas (Level rows of
  // 1, 1 and 0.5 min on the loop), an ascent on the loop to 21 m, then open circuit to the surface.
  gas::LoopFailure failure;
  failure.continuation = gas::LoopContinuation::ExitThenAscend;
  failure.exit_time_min = 2.5;
  failure.loop_mode.value = input::LoopMode::Manual{.target_ppo2_bar = 0.7, .inert_fallback = std::nullopt};
  // Index 0 is the 10/50 diluent. The hand-off below then takes gases 1 and 2 at 21 m.
  failure.plug_gas_index = 0;
  failure.handoff = gas::LoopHandoff{{1, 2}, 21.0};
  const gas::ScenarioSpec spec{gas::EndOfBottom{}, failure};
  const input::PlanInput input = loop_dive();
  const auto plan = plan_thalmann_scenario(input, spec);
  ASSERT_FALSE(plan.outcome.summary.unresolvable);
  const std::vector<RuntimeRow>& rows = plan.outcome.steps;
  EXPECT_EQ(count_code(plan.outcome.warnings, WarningCode::LoopHandoffToOpenCircuit), 1u);
  // bailout_at_min marks the end of the extra stay; the failure itself lies 2.5 min earlier.
  const double bottom_end = plan.figures.bailout_at_min;
  std::vector<double> stay;
  for (const RuntimeRow& row : rows) {
    // Rows carry their end time, so the last normal bottom row ends just at the failure, and the
    // 1e-9 keeps it out. With a failure at minute 23, for example, the rows of the stay end at 24,
    // 25 and 25.5.
    if (row.step_type == StepType::Level && row.time_min > bottom_end - 2.5 + 1e-9 && row.depth_m == 60.0) {
      stay.push_back(row.time_min);
      EXPECT_EQ(row.mode, core::CircuitMode::CC);
      EXPECT_EQ(row.loop_mode, core::LoopModeKind::Manual);
    }
  }
  ASSERT_EQ(stay.size(), 3u);
  EXPECT_NEAR(stay[1] - stay[0], 1.0, 1e-9);
  EXPECT_NEAR(stay[2] - stay[1], 0.5, 1e-9);
  EXPECT_NEAR(stay[2], bottom_end, 1e-9);
  // The first open-circuit row marks the hand-off. It may lie at 21 m or shallower but not deeper,
  // because the ascent down to that depth limit is made on the loop.
  const auto first_oc = std::ranges::find_if(rows, [](const RuntimeRow& r) { return r.mode == core::CircuitMode::OC; });
  ASSERT_NE(first_oc, rows.end());
  EXPECT_LE(first_oc->depth_m, 21.0 + 1e-9);
  EXPECT_EQ(rows.back().depth_m, 0.0);
  // Gradient factors change no part of it.
  input::PlanInput other = input;
  other.config.gf_low = 0.2;
  other.config.gf_high = 0.6;
  // The factors are changed on a copy and the whole ModelPlan is compared, so the loop phase, the
  // hand-off and the figures are all included.
  EXPECT_EQ(plan_thalmann_scenario(other, spec), plan);
}

TEST(ThalmannScenario, ATensionThatIsNotFiniteFailsRatherThanPlanningWithoutACeiling) {
  for (const double bad : {std::numeric_limits<double>::infinity(), std::nan("")}) {
    ThalmannModelState start = planner::initial_model_state(kVVal79, kSea);
    // A single bad compartment has to be enough. NaN compares false with every number, so a plain
    // maximum over the compartments could pass over it and give a ceiling that looks valid.
    start.tissues.n2[2] = bad;
    EXPECT_THROW(planner::plan_scenario(kVVal79, air_dive(20.0, 10.0), std::nullopt, start), core::InvariantViolation);
  }
}

TEST(ThalmannScenario, SafetyStopTrialsEachStartFromTheirOwnState) {
  // A dive without stops keeps the safety stop; its state is that of the trial with the stop.
  input::PlanInput shallow = air_dive(15.0, 20.0);
  shallow.config.safety_stop = input::SafetyStopConfig{5.0, 3.0};
  const ThalmannModelState start = planner::initial_model_state(kVVal79, kSea);
  // run_scenario decides whether the safety stop stays, while plan_scenario plans the input as it
  // is given. When the stop is kept, both must give the same result.
  const auto kept = planner::run_scenario(kVVal79, shallow, std::nullopt, start);
  EXPECT_EQ(count_type(kept.outcome.steps, StepType::SafetyStop), 1u);
  const auto direct = planner::plan_scenario(kVVal79, shallow, std::nullopt, start);
  EXPECT_EQ(kept.outcome, direct.outcome);
  // Tissues carried over from another trial would show here even if the rows were equal.
  EXPECT_EQ(kept.final_state, direct.final_state);

  // A decompression dive is planned without it, from the untouched start.
  input::PlanInput deep = air_dive(40.0, 30.0);
  deep.config.safety_stop = input::SafetyStopConfig{5.0, 3.0};
  const auto plain_run = planner::run_scenario(kVVal79, deep, std::nullopt, start);
  // 30 min at 40 m on air needs decompression stops, so the safety stop is left out although the
  // input asks for it.
  EXPECT_EQ(count_type(plain_run.outcome.steps, StepType::SafetyStop), 0u);
  input::PlanInput without = deep;
  // The expected plan comes from an input that has no safety stop at all, so equal outcomes and
  // final states show that the discarded trial left no trace.
  without.config.safety_stop.reset();
  const auto expected = planner::plan_scenario(kVVal79, without, std::nullopt, start);
  EXPECT_EQ(plain_run.outcome, expected.outcome);
  EXPECT_EQ(plain_run.final_state, expected.final_state);
}

}  // namespace
}  // namespace benthorix::engine::thalmann
