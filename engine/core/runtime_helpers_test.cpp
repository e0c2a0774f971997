#include "engine/core/runtime_helpers.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/water.hpp"

namespace benthorix::engine::core {
namespace {

constexpr double kSurface = 1.01325;
constexpr double kSalt = bar_per_metre(WaterType::Salt);

// A one-compartment model whose report echoes the pressures it was asked about.
struct EchoModel {
  using Tissues = std::vector<double>;
  Tissues initial_state(double) const { return {0.79}; }
  // append_segment calls nothing on the model except tissue_report, so the stepping and ceiling
  // members can stay empty.
  void surface_interval(Tissues&, double, double) const {}
  void step(Tissues&, double, double, double, double) const {}
  void integrate_segment(Tissues&, double, const planner::SegmentPressures&, const planner::SegmentPressures&) const {}
  double ceiling_pressure(const Tissues&, double, double) const { return 0.0; }
  std::optional<double> ceiling_depth(const Tissues&, double, double, double) const { return std::nullopt; }
  std::vector<planner::CompartmentReport> tissue_report(const Tissues& tissues, double ambient_bar,
                                                        double surface_bar) const {
    planner::CompartmentReport report;
    // The fields serve only as carriers: m_value holds the ambient pressure and he_loading the
    // surface pressure, so swapped arguments would show.
    report.n2_loading = tissues.front();
    report.m_value = ambient_bar;
    report.he_loading = surface_bar;
    return {report};
  }
};
// Reports a mismatch with the concept here, and not deep inside the append_segment template.
static_assert(planner::DecoModel<EchoModel>);

// Sets only the fractions; ppO2 ceiling, switch depth and limits keep their defaults unless a test
// changes them.
gas::ResolvedGas mix(double fo2, double fhe) {
  gas::ResolvedGas g;
  g.fo2 = fo2;
  g.fhe = fhe;
  return g;
}

TEST(RuntimeHelpers, AppendSegmentOnAnEmptyListWithoutGas) {
  const EchoModel model;
  const auto state = planner::initial_model_state(model, kSurface);
  std::vector<RuntimeRow> rows;
  // CNS, OTU, runtime and depth are neighbouring doubles, so each gets a different value to expose
  // a mix-up in their order.
  append_segment(rows, model, state, input::LoopMode{}, false, kSurface, kSalt, 3.0, 4.0, 12.0, 30.0, nullptr);
  ASSERT_EQ(rows.size(), 1u);
  const RuntimeRow& row = rows[0];
  EXPECT_EQ(row.gas, "");
  EXPECT_EQ(row.ppo2, std::nullopt);
  EXPECT_EQ(row.mode, CircuitMode::CC);
  EXPECT_EQ(row.ceiling_m, 0.0);
  EXPECT_EQ(row.step_type, StepType::GasSwitch);
  EXPECT_EQ(row.time_min, 12.0);
  EXPECT_EQ(row.depth_m, 30.0);
  EXPECT_EQ(row.cns_percent, 3.0);
  EXPECT_EQ(row.otu, 4.0);
  EXPECT_EQ(row.tissues, std::nullopt);
  EXPECT_EQ(row.gas_detail, std::nullopt);
  EXPECT_EQ(row.loop_mode, std::nullopt);
  EXPECT_EQ(row.limit_used_percent, std::nullopt);
}

TEST(RuntimeHelpers, AppendSegmentWithGasAndTissues) {
  const EchoModel model;
  const auto state = planner::initial_model_state(model, kSurface);
  const gas::ResolvedGas nitrox50 = mix(0.5, 0.0);
  // The existing row supplies the ceiling that must carry over and a label that must not.
  std::vector<RuntimeRow> rows(1);
  rows[0].ceiling_m = 9.0;
  rows[0].gas = "18/45";
  append_segment(rows, model, state, input::LoopMode{}, true, kSurface, kSalt, 0, 0, 40.0, 21.0, &nitrox50);
  ASSERT_EQ(rows.size(), 2u);
  const RuntimeRow& row = rows[1];
  EXPECT_EQ(row.gas, "50%");
  ASSERT_TRUE(row.ppo2.has_value());
  // Half of the ambient pressure at 21 m of salt water, which is about 3.124 bar.
  EXPECT_NEAR(*row.ppo2, 1.5621, 5e-5);
  EXPECT_EQ(row.mode, CircuitMode::OC);
  EXPECT_EQ(row.ceiling_m, 9.0);
  ASSERT_TRUE(row.tissues.has_value());
  ASSERT_EQ(row.tissues->size(), 1u);
  EXPECT_NEAR(row.tissues->front().m_value, kSurface + 21.0 * kSalt, 1e-12);  // reported at the row's ambient
  EXPECT_EQ(row.tissues->front().he_loading, kSurface);
}

TEST(RuntimeHelpers, AppendSegmentWithoutGasCopiesTheLastRow) {
  const EchoModel model;
  const auto state = planner::initial_model_state(model, kSurface);
  std::vector<RuntimeRow> rows(1);
  rows[0].gas = "10/70";
  rows[0].ppo2 = 1.3;
  rows[0].mode = CircuitMode::CC;
  rows[0].ceiling_m = 21.0;
  input::LoopMode manual{input::LoopMode::Manual{.target_ppo2_bar = 1.3, .inert_fallback = std::nullopt}};
  // A negative depth counts as the surface for the pressure but is stored as given.
  append_segment(rows, model, state, manual, true, kSurface, kSalt, 0, 0, 5.0, -1.0, nullptr);
  const RuntimeRow& row = rows[1];
  EXPECT_EQ(row.gas, "10/70");
  EXPECT_EQ(row.ppo2, 1.3);
  EXPECT_EQ(row.mode, CircuitMode::CC);
  EXPECT_EQ(row.ceiling_m, 21.0);
  EXPECT_EQ(row.depth_m, -1.0);
  // Exact equality holds because a depth counted as zero adds nothing to the surface pressure.
  EXPECT_EQ(row.tissues->front().m_value, kSurface);
  EXPECT_EQ(row.loop_mode, LoopModeKind::Manual);
}

TEST(RuntimeHelpers, RowLoopModeRecordsOnlyManualAndSemiClosed) {
  EXPECT_EQ(row_loop_mode(input::LoopMode{}), std::nullopt);
  EXPECT_EQ(row_loop_mode(input::LoopMode{input::LoopMode::Manual{}}), LoopModeKind::Manual);
  EXPECT_EQ(row_loop_mode(input::LoopMode{input::LoopMode::SemiClosed{}}), LoopModeKind::SemiClosed);
}

TEST(RuntimeHelpers, DescentProfile) {
  using Seg = input::DescentSegment;
  struct Case {
    const char* name;
    std::vector<Seg> segments;
    double open_end, start, target;
    std::vector<DescentLeg> legs;
  };
  // In the three-segment case the last rate of zero becomes 20. In the case limited to the open
  // end, 60 m is cut to 45, the open segment then spans 45 to 45 and adds no leg, and the closing
  // leg to 50 takes its rate of 30. In the case past the target, the first leg is cut at 40 and
  // the 80 m segment is not used.
  const Case cases[] = {
      {"default segment", {{std::nullopt, 20.0}}, 40, 0, 40, {{0, 40, 20}}},
      {"three segments, zero rate falls back",
       {{10.0, 10.0}, {30.0, 20.0}, {std::nullopt, 0.0}},
       50,
       0,
       50,
       {{0, 10, 10}, {10, 30, 20}, {30, 50, 20}}},
      {"start below the first segment", {{30.0, 10.0}, {std::nullopt, 15.0}}, 50, 35, 50, {{35, 50, 15}}},
      {"segments end short: the last rate carries on", {{10.0, 10.0}, {25.0, 12.0}}, 50, 0, 40,
       {{0, 10, 10}, {10, 25, 12}, {25, 40, 12}}},
      {"no segments", {}, 50, 5, 30, {{5, 30, 20}}},
      {"a segment past the target stops the walk", {{60.0, 9.0}, {80.0, 30.0}}, 100, 0, 40, {{0, 40, 9}}},
      {"end limited to the open end", {{60.0, 9.0}, {std::nullopt, 30.0}}, 45, 0, 50, {{0, 45, 9}, {45, 50, 30}}},
      {"NaN rate falls back", {{std::nullopt, std::nan("")}}, 30, 0, 30, {{0, 30, 20}}},
      {"already at the target", {{std::nullopt, 20.0}}, 30, 30, 30, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Exact comparison works because the depths are only selected by minimum and maximum, not
    // calculated.
    EXPECT_EQ(descent_profile(c.segments, c.open_end, c.start, c.target), c.legs);
  }
}

TEST(RuntimeHelpers, ClearScheduleKeepsOnlyWarningsAndTheReason) {
  plan::PlanOutcome outcome;
  // Every figure that clear_schedule resets is first given a non-default value; a new one needs
  // the same, or the comparison below could not tell whether it was cleared.
  outcome.steps.resize(3);
  outcome.summary.gas_consumption.resize(2);
  outcome.summary.level_gas_ledger.resize(2);
  outcome.summary.gas_ledger.resize(2);
  outcome.summary.first_stop_depth_m = 21.0;
  outcome.summary.max_depth_m = 60;
  outcome.summary.total_runtime_min = 90;
  outcome.summary.tts_min = 40;
  outcome.summary.cns_percent = 30;
  outcome.summary.otu = 80;
  outcome.summary.ccr_gas_plan.emplace();
  // An earlier reason is present so that the test shows it being replaced.
  outcome.summary.unresolvable = plan::UnresolvableReason{plan::UnresolvableKind::InvalidRequest, "old", 3.0};
  outcome.warnings.resize(1);

  const plan::UnresolvableReason reason{plan::UnresolvableKind::DecoNeverClears, "never clears", 9.0};
  clear_schedule(outcome, reason);

  // Starts from a default outcome, so a figure left over from the setup above makes the comparison
  // fail.
  plan::PlanOutcome expected;
  expected.summary.unresolvable = reason;
  expected.warnings.resize(1);
  EXPECT_EQ(outcome, expected);
}

TEST(RuntimeHelpers, ScenarioGasListLimitsGasesAndRenumbersTheBreakGas) {
  std::vector<gas::ResolvedGas> gases{mix(0.21, 0.35), mix(0.5, 0.0), mix(0.32, 0.0)};
  gases[1].max_ppo2 = 1.6;
  gases[1].switch_depth_m = 24.0;
  // The first value is the open-circuit ppO2 limit in bar, the second the open-circuit switch
  // depth in metres.
  gases[2].limits_oc = input::GasCircuitLimits{1.2, 30.0};
  input::PlanConfig config;
  config.air_breaks = input::AirBreakConfig{};
  config.air_breaks->break_gas_index = 0;

  // The order differs from the plan's so that renumbering has a visible effect, and 7 lies past
  // the three gases and must be dropped.
  const std::vector<std::size_t> indices{2, 0, 1, 7};
  const ScenarioGasList list = scenario_gas_list(config, gases, kSurface, kSalt, 1.4, indices);
  EXPECT_EQ(list.plan_indices, (std::vector<std::size_t>{2, 0, 1}));
  ASSERT_EQ(list.gases.size(), 3u);
  // 32 %: the open-circuit cap 1.2 bar gives 27 m, under its 30 m open-circuit depth.
  EXPECT_EQ(list.gases[0].max_ppo2, 1.2);
  // 1.2 / 0.32 is 3.75 bar ambient, about 27.2 m; the exact 27.0 shows that the operating depth
  // comes back rounded down to a whole metre.
  EXPECT_EQ(list.gases[0].switch_depth_m, 27.0);
  // 21/35: the scenario cap 1.4 gives 56 m.
  EXPECT_EQ(list.gases[1].max_ppo2, 1.4);
  // 1.4 / 0.21 is about 6.67 bar, or 56.2 m before rounding. This gas had no switch depth, so the
  // operating depth becomes one.
  EXPECT_EQ(list.gases[1].switch_depth_m, 56.0);
  // 50 %: 1.6 lowered to 1.4 bar gives 17 m, under its own 24 m.
  EXPECT_EQ(list.gases[2].max_ppo2, 1.4);
  // 1.4 / 0.5 is 2.8 bar, about 17.8 m, which rounds down to 17.
  EXPECT_EQ(list.gases[2].switch_depth_m, 17.0);
  ASSERT_TRUE(list.config.air_breaks.has_value());
  // Plan gas 0 stands second in {2, 0, 1}, hence position 1.
  EXPECT_EQ(list.config.air_breaks->break_gas_index, 1u);

  config.air_breaks->break_gas_index = 1;
  // Leaves out gas 1, now the break gas, so the air breaks have to go; an empty index list has the
  // same effect.
  const std::vector<std::size_t> two{2, 0};
  EXPECT_FALSE(scenario_gas_list(config, gases, kSurface, kSalt, 1.4, two).config.air_breaks.has_value());
  EXPECT_FALSE(scenario_gas_list(config, gases, kSurface, kSalt, 1.4, {}).config.air_breaks.has_value());
  // Air breaks without a break gas stay as they are.
  config.air_breaks->break_gas_index.reset();
  EXPECT_TRUE(scenario_gas_list(config, gases, kSurface, kSalt, 1.4, two).config.air_breaks.has_value());
}

// With no oxygen there is no operating depth to limit the gas: an unset switch depth stays unset
// and 90 m stays 90 m.
TEST(RuntimeHelpers, ScenarioGasWithoutOxygenKeepsItsOwnDepth) {
  std::vector<gas::ResolvedGas> gases{mix(0.0, 1.0), mix(0.0, 1.0)};
  gases[1].switch_depth_m = 90.0;
  const std::vector<std::size_t> indices{0, 1};
  const ScenarioGasList list = scenario_gas_list(input::PlanConfig{}, gases, kSurface, kSalt, 1.4, indices);
  EXPECT_EQ(list.gases[0].switch_depth_m, std::nullopt);
  EXPECT_EQ(list.gases[1].switch_depth_m, 90.0);
}

}  // namespace
}  // namespace benthorix::engine::core
