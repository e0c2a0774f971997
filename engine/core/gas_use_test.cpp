/*
 * Tests the consumption rows from a hand-built schedule through to cylinder figures, for
 * open-circuit plans, rebreather plans and bailout scenarios. Small helpers create rows, gases and
 * settings, and each test changes just the part it is about. The rebreather tests share one
 * schedule and one configuration, so their loop needs of 80 L diluent and 150 L oxygen recur.
 * Expected volumes are mostly written as minutes times rate times mean ambient pressure, which
 * shows where the rate changes. The rows rely on the default plan rates of 20 L/min working and 15
 * L/min deco unless a test overrides them.
 */
#include "engine/core/gas_use.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace benthorix::engine::core {
namespace {

using input::GasUseType;
using plan::GasRole;
using plan::GasUseRow;

constexpr double kSurface = 1.01325;
constexpr double kSalt = 0.1005181625;

// Open circuit is the default mode, so the rebreather schedules have to name CC on every loop row.
RuntimeRow row(double time_min, double depth_m, std::string gas, StepType type = StepType::Level,
               CircuitMode mode = CircuitMode::OC) {
  return RuntimeRow{.time_min = time_min, .depth_m = depth_m, .gas = std::move(gas), .mode = mode, .step_type = type};
}

// Leaves the id and switch depth at their defaults; tests that need either set it on the returned
// gas. Omitting size and fill gives a gas that can only produce a volume.
gas::ResolvedGas make_gas(double fo2, double fhe, GasUseType use, std::optional<double> size_l = std::nullopt,
                          std::optional<double> fill_bar = std::nullopt, double multiplier = 1.0) {
  gas::ResolvedGas gas;
  gas.fo2 = fo2;
  gas.fhe = fhe;
  gas.use_type = use;
  gas.tank_size_l = size_l;
  gas.working_pressure_bar = fill_bar;
  gas.volume_multiplier = multiplier;
  return gas;
}

// Sets everything air_break_gas_index asks for, so a test can vary the gas index alone.
input::AirBreakConfig air_breaks(std::size_t gas_index) {
  input::AirBreakConfig breaks;
  breaks.enabled = true;
  breaks.deco_interval_min = 20.0;
  breaks.break_duration_min = 5.0;
  breaks.break_gas_index = gas_index;
  return breaks;
}

TEST(PlanGasUse, CylinderThatRunsShort) {
  // 30 minutes at 40 m with 1 bar at the surface and 0.1 bar/m: 20 × 30 × 5 = 3000 L.
  const std::vector<RuntimeRow> rows{row(0.0, 40.0, "air"), row(30.0, 40.0, "air")};
  auto air = make_gas(0.21, 0.0, GasUseType::BottomGas, 12.0, 232.0);
  air.id = "back";
  const auto result = plan_gas_use(rows, std::vector{air}, 1.0, 0.1, input::PlanConfig{});
  ASSERT_EQ(result.size(), 1u);
  const GasUseRow& r = result[0];
  EXPECT_DOUBLE_EQ(r.volume_liters, 3000.0);
  EXPECT_EQ(r.o2_percent, 21.0);
  EXPECT_EQ(r.he_percent, 0.0);
  EXPECT_EQ(r.gas_index, 0u);
  EXPECT_EQ(r.gas_indices, (std::vector<std::size_t>{0}));
  EXPECT_EQ(r.gas_id, "back");
  EXPECT_EQ(r.role, GasRole::OpenCircuit);
  EXPECT_EQ(r.effective_size_l, 12.0);
  EXPECT_EQ(r.fill_pressure_bar, 232.0);
  // 12 L at 232 bar holds 2784 L. The 3000 L breathed exceed that by 216 L, which is 18 bar in
  // this cylinder.
  EXPECT_EQ(r.opening_volume_l, 2784.0);
  EXPECT_EQ(r.delivered_l, 2784.0);
  EXPECT_EQ(r.end_volume_l, 0.0);
  EXPECT_EQ(r.remaining_fraction, 0.0);
  EXPECT_EQ(r.deficit_l, 216.0);
  EXPECT_EQ(r.deficit_bar, 18.0);
  // The plain difference would be 232 - 250 = -18 bar; it is held at 0 and the shortage appears in
  // the deficit instead.
  EXPECT_EQ(r.remaining_bar, 0.0);
  // Plan rows do not report a loop draw; that belongs to bailout scenarios.
  EXPECT_FALSE(r.loop_draw_l);
}

TEST(PlanGasUse, OpenCircuitRowsPerGas) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  // The last two minutes end on a 50% row, so they count wholly as 50% at a mean depth of 25.5 m,
  // or 3.55 bar.
  const std::vector<RuntimeRow> rows{row(0.0, 0.0, "air", StepType::Descent), row(3.0, 30.0, "air", StepType::Descent),
                                     row(23.0, 30.0, "air"), row(25.0, 21.0, "50%", StepType::Ascent)};
  const std::vector<gas::ResolvedGas> gases{
      make_gas(0.21, 0.0, GasUseType::BottomGas, 12.0, std::nullopt),  // size but no fill: volume only
      make_gas(0.32, 0.0, GasUseType::BottomGas, 12.0, 200.0),          // never breathed: no row
      make_gas(0.50, 0.0, GasUseType::DecoGas, 0.0, 200.0),             // no usable size
      make_gas(0.50, 0.0, GasUseType::DecoGas, -7.0, 200.0),
      make_gas(0.50, 0.0, GasUseType::DecoGas, 7.0, 200.0, kNaN),
      make_gas(0.50, 0.0, GasUseType::DecoGas, 7.0, 200.0),
  };
  const auto result = plan_gas_use(rows, gases, 1.0, 0.1, input::PlanConfig{});
  ASSERT_EQ(result.size(), 5u);
  // The descent averages 15 m and gives 150 L, the bottom 1600 L, so air totals 1750 L.
  EXPECT_DOUBLE_EQ(result[0].volume_liters, 3.0 * 20.0 * 2.5 + 20.0 * 20.0 * 4.0);
  EXPECT_FALSE(result[0].effective_size_l);
  EXPECT_FALSE(result[0].remaining_bar);
  const double fifty_l = 2.0 * 20.0 * 3.55;  // no stop: the working rate throughout
  for (std::size_t i = 1; i < 5; ++i) {
    SCOPED_TRACE(i);
    // The skipped 32% gas leaves a gap: rows keep their position in the gas list, not in the
    // result.
    EXPECT_EQ(result[i].gas_index, i + 1);
    EXPECT_DOUBLE_EQ(result[i].volume_liters, fifty_l);  // each gas of the label carries it all
    EXPECT_EQ(result[i].role, GasRole::OpenCircuit);
  }
  // A size of 0, a negative size and a NaN multiplier each drop the cylinder figures but keep the
  // volume.
  for (std::size_t i = 1; i < 4; ++i) {
    EXPECT_FALSE(result[i].effective_size_l);
    EXPECT_FALSE(result[i].remaining_bar);
    EXPECT_FALSE(result[i].deficit_l);
  }
  EXPECT_EQ(result[4].effective_size_l, 7.0);
  // 142 L from 7 L takes about 20.3 bar, leaving about 179.7 of 200 bar.
  EXPECT_NEAR(*result[4].remaining_bar, 200.0 - fifty_l / 7.0, 1e-9);
  EXPECT_NEAR(*result[4].remaining_fraction, 1.0 - fifty_l / 1400.0, 1e-12);
  EXPECT_FALSE(result[4].deficit_l);
}

TEST(PlanGasUse, WorkingAndDecoRatesAcrossTheFirstStop) {
  const std::vector<RuntimeRow> rows{row(0.0, 30.0, "air"), row(20.0, 30.0, "air"),
                                     row(23.0, 9.0, "air", StepType::Ascent), row(25.0, 9.0, "air", StepType::Stop)};
  const auto result = plan_gas_use(rows, std::vector{make_gas(0.21, 0.0, GasUseType::BottomGas)}, 1.0, 0.1,
                                   input::PlanConfig{});
  // Decompression starts at 23, the end of the ascent before the first stop. The ascent is
  // therefore still at the working rate and only the last two minutes at 15 L/min: 1600 + 177 + 57
  // = 1834 L.
  EXPECT_DOUBLE_EQ(result[0].volume_liters, 20.0 * 20.0 * 4.0 + 3.0 * 20.0 * 2.95 + 2.0 * 15.0 * 1.9);
}

// A rebreather dive: 40 working minutes to and at 30 m, then 20 stop minutes at 3 m, on diluent air.
std::vector<RuntimeRow> loop_rows() {
  return {row(0.0, 0.0, "air", StepType::Descent, CircuitMode::CC), row(40.0, 30.0, "air", StepType::Level, CircuitMode::CC),
          row(60.0, 3.0, "air", StepType::Stop, CircuitMode::CC)};
}

input::PlanConfig loop_config() {
  input::PlanConfig config;
  // This flag alone sends plan_gas_use into its rebreather branch; the rates and delay stay at
  // their defaults.
  config.ccr_mode = true;
  config.ccr_setpoints = {{1.3, input::SetpointSwitch::at_depth(0.0)}};
  return config;
}

TEST(LoopGasPlan, DiluentAndOxygenNeeds) {
  auto bailout_diluent = make_gas(0.18, 0.45, GasUseType::DiluentBailout, 11.0, 200.0);
  // Deeper than the 30 m dive, so the switch depth would be capped if this gas were charged.
  bailout_diluent.switch_depth_m = 50.0;
  const std::vector<gas::ResolvedGas> gases{make_gas(0.21, 0.0, GasUseType::CcrDiluent, 3.0, 200.0),
                                            make_gas(1.0, 0.0, GasUseType::CcrOxygen, 3.0, 200.0), bailout_diluent};
  const LoopGasPlan plan = loop_gas_plan(loop_rows(), gases, loop_config(), kSurface, kSalt);
  // The sum of 145.4 L comes out as 150 because requirements are rounded up to the next ten
  // litres.
  EXPECT_EQ(plan.oxygen_required_l, 150.0);  // 140 metabolic + 5.4 loop fill
  EXPECT_EQ(plan.required_by_label.at("air"), 80.0);
  // An unbreathed diluent still gets an entry, so a lookup finds 0 rather than nothing.
  EXPECT_EQ(plan.required_by_label.at("18/45"), 0.0);  // off the loop and never breathed
  EXPECT_EQ(plan.breathed_labels, (std::set<std::string, std::less<>>{"air"}));
}

TEST(LoopGasPlan, BreathedBailoutDiluentFeedsTheLoop) {
  std::vector<RuntimeRow> rows = loop_rows();
  // Only the stop row changes mix, so 3 m is the deepest depth recorded for 18/45 although the
  // dive reaches 30 m.
  rows[2].gas = "18/45";
  const std::vector<gas::ResolvedGas> gases{make_gas(0.18, 0.45, GasUseType::DiluentBailout)};
  const LoopGasPlan plan = loop_gas_plan(rows, gases, loop_config(), kSurface, kSalt);
  // Charged at 3 m, where it was breathed: fill to 3 m plus mask clears, flush and wing.
  const double ambient = kSurface + 3.0 * kSalt;
  const double litres = (ambient - kSurface) * 5.0 + 2.0 * ambient + 10.0 * ambient + 4.0 * ambient;
  // The terms add up to about 22.5 L, which rounds up to 30.
  EXPECT_EQ(plan.required_by_label.at("18/45"), std::ceil(litres / 10.0 - 1e-9) * 10.0);
  EXPECT_TRUE(plan.breathed_labels.contains("18/45"));
}

// Works out the expected bailout volume of loop_rows for a given split. The means are 15 m for the
// first 40 minutes and 16.5 m for the 20 minutes from 30 m to 3 m.
double bailout_volume(double split_min) {
  const double descent_ambient = kSurface + kSalt * 15.0;
  const double ascent_ambient = kSurface + kSalt * 16.5;
  // Minutes of the second segment before the split, held within 0 to 20. A split at 50 gives 10
  // minutes at each rate; one at 40 puts the whole segment on the deco rate.
  const double before = std::fmin(std::fmax(split_min - 40.0, 0.0), 20.0);
  return 40.0 * 20.0 * descent_ambient + (before * 20.0 + (20.0 - before) * 15.0) * ascent_ambient;
}

TEST(PlanGasUse, RebreatherRoles) {
  struct Case {
    std::optional<double> delay_min;
    double split_min;
  };
  // Decompression starts at 40, so an unset delay and a negative one both act as 10 minutes, while
  // an explicit 0 is honoured.
  const Case cases[] = {{std::nullopt, 50.0}, {-1.0, 50.0}, {0.0, 40.0}, {5.0, 45.0}};
  for (const Case& c : cases) {
    input::PlanConfig config = loop_config();
    config.ccr_bailout_deco_delay_min = c.delay_min;
    const std::vector<gas::ResolvedGas> gases{
        make_gas(0.21, 0.0, GasUseType::CcrDiluent, 3.0, 200.0),  make_gas(1.0, 0.0, GasUseType::CcrOxygen, 3.0, 200.0),
        make_gas(0.18, 0.45, GasUseType::DiluentBailout),         make_gas(0.50, 0.0, GasUseType::OcBailout),
        make_gas(0.32, 0.0, GasUseType::BottomGas)};
    const auto result = plan_gas_use(loop_rows(), gases, kSurface, kSalt, config);
    ASSERT_EQ(result.size(), 4u);  // the 32% is never breathed
    EXPECT_EQ(result[0].role, GasRole::LoopDiluent);
    EXPECT_EQ(result[0].volume_liters, 80.0);
    // 80 L from a 3 L cylinder costs about 26.7 bar.
    EXPECT_NEAR(*result[0].remaining_bar, 200.0 - 80.0 / 3.0, 1e-9);
    EXPECT_EQ(result[1].role, GasRole::LoopOxygen);
    EXPECT_EQ(result[1].volume_liters, 150.0);
    EXPECT_EQ(result[2].role, GasRole::LoopDiluentAndBailout);
    EXPECT_NEAR(result[2].volume_liters, bailout_volume(c.split_min), 1e-9);  // not on the loop
    EXPECT_EQ(result[3].role, GasRole::Bailout);
    // Both bailout gases carry the full volume; it is not shared out between them.
    EXPECT_NEAR(result[3].volume_liters, bailout_volume(c.split_min), 1e-9);
  }
}

TEST(PlanGasUse, RebreatherAirBreakAndShortSchedules) {
  input::PlanConfig config = loop_config();
  // Gas 1 is the open-circuit air. It has the same label as the diluent, so the litres summed for
  // the loop rows give it a volume here.
  config.air_breaks = air_breaks(1);
  const std::vector<gas::ResolvedGas> gases{make_gas(0.21, 0.0, GasUseType::CcrDiluent),
                                            make_gas(0.21, 0.0, GasUseType::BottomGas),
                                            make_gas(0.50, 0.0, GasUseType::OcBailout)};
  const auto result = plan_gas_use(loop_rows(), gases, kSurface, kSalt, config);
  ASSERT_EQ(result.size(), 3u);
  EXPECT_EQ(result[1].role, GasRole::AirBreak);
  EXPECT_GT(result[1].volume_liters, 0.0);

  config.air_breaks->break_gas_index = 3;  // not a gas of the plan
  // With three gases, index 3 lies outside the list, so the break setting is dropped and the role
  // returns to open circuit.
  EXPECT_EQ(plan_gas_use(loop_rows(), gases, kSurface, kSalt, config)[1].role, GasRole::OpenCircuit);

  // One row: no bailout volume, so no open-circuit bailout row.
  const std::vector<RuntimeRow> rows = loop_rows();
  const auto single = plan_gas_use(std::span(rows).first(1), gases, kSurface, kSalt, config);
  ASSERT_EQ(single.size(), 1u);
  // The open-circuit air goes too, as no segment adds litres to its label. The diluent row stays
  // because it does not depend on breathed litres.
  EXPECT_EQ(single[0].role, GasRole::LoopDiluent);
}

TEST(PlanGasUse, RebreatherWithoutStopsUsesTheWorkingBailoutRate) {
  input::PlanConfig config = loop_config();
  config.ccr_bailout_working_sac_l_per_min = 30.0;
  // Neither row is a stop, so no split is set and the deco rate never applies.
  const std::vector<RuntimeRow> rows{row(0.0, 0.0, "air", StepType::Descent, CircuitMode::CC),
                                     row(40.0, 30.0, "air", StepType::Level, CircuitMode::CC)};
  const auto result = plan_gas_use(rows, std::vector{make_gas(0.50, 0.0, GasUseType::OcBailout)}, 1.0, 0.1, config);
  ASSERT_EQ(result.size(), 1u);
  // 40 minutes at 30 L/min and a mean of 2.5 bar make 3000 L.
  EXPECT_DOUBLE_EQ(result[0].volume_liters, 40.0 * 30.0 * 2.5);
}

TEST(GasUseRows, GroupsCylindersOfOneMixAfterTheBailout) {
  input::PlanConfig config = loop_config();
  config.ccr_bailout_working_sac_l_per_min = 25.0;
  config.ccr_bailout_deco_delay_min = 2.0;
  // The bailout is at 20, so the loop segment ending exactly then is left out. The first later
  // stop ends at 30 and its preceding row is at 25; with the 2 minute delay the rate changes at
  // 27.
  const std::vector<RuntimeRow> rows{
      row(0.0, 0.0, "air", StepType::Descent, CircuitMode::CC), row(20.0, 30.0, "air", StepType::Level, CircuitMode::CC),
      row(22.0, 30.0, "21/35"), row(25.0, 21.0, "21/35", StepType::Ascent), row(30.0, 21.0, "21/35", StepType::Stop),
      row(31.0, 6.0, "50%", StepType::Ascent), row(35.0, 6.0, "50%", StepType::Stop)};
  auto first = make_gas(0.21, 0.35, GasUseType::OcBailout, 11.1, 200.0);
  first.id = "b1";
  const std::vector<gas::ResolvedGas> gases{first, make_gas(0.21, 0.35, GasUseType::OcBailout, 11.1, 180.0),
                                            make_gas(0.50, 0.0, GasUseType::OcBailout, 7.0, 200.0),
                                            make_gas(0.32, 0.0, GasUseType::OcBailout, 11.0, 200.0)};
  // Plan positions differ from scenario positions on purpose, so mixing up the two would show in
  // the row indices.
  const std::vector<std::size_t> plan_indices{3, 4, 6, 7};
  LoopGasPlan loop;
  loop.required_by_label = {{"21/35", 40.0}, {"50%", 30.0}};
  // 50% has a requirement of 30 L but is missing here, so its row must not include a loop draw.
  loop.breathed_labels = {"21/35"};
  const auto result = gas_use_rows(rows, 20.0, gases, plan_indices, 1.0, 0.1, config, loop);
  ASSERT_EQ(result.size(), 2u);  // the 32% is not breathed
  const GasUseRow& trimix = result[0];
  // Deco rate from 2 min after the stop's start at 25 min: 200 + 266.25 + 294.5 L, plus the loop draw.
  EXPECT_NEAR(trimix.volume_liters, 200.0 + 266.25 + 294.5 + 40.0, 1e-9);
  EXPECT_EQ(trimix.gas_indices, (std::vector<std::size_t>{3, 4}));
  EXPECT_EQ(trimix.gas_index, 3u);
  EXPECT_EQ(trimix.gas_id, "b1");
  EXPECT_EQ(trimix.role, GasRole::Bailout);
  EXPECT_NEAR(*trimix.effective_size_l, 22.2, 1e-12);
  // Two equal cylinders at 200 and 180 bar average 190 bar, and 22.2 L at that fill holds 4218 L.
  EXPECT_NEAR(*trimix.fill_pressure_bar, 190.0, 1e-9);
  EXPECT_NEAR(*trimix.opening_volume_l, 4218.0, 1e-9);
  EXPECT_EQ(trimix.loop_draw_l, 40.0);
  EXPECT_NEAR(*trimix.loop_draw_bar, 40.0 / 22.2, 1e-12);
  const GasUseRow& nitrox = result[1];
  // The ascent from 21 m to 6 m takes 1 minute at 2.35 bar and the stop 4 minutes at 1.6 bar, both
  // at 15 L/min.
  EXPECT_NEAR(nitrox.volume_liters, 35.25 + 96.0, 1e-9);  // 50% is not among the breathed loop labels
  EXPECT_FALSE(nitrox.loop_draw_l);
  EXPECT_EQ(nitrox.gas_indices, (std::vector<std::size_t>{6}));

  // Position 6 is beyond the four scenario gases yet valid in the plan, so the index must be
  // matched through plan_indices.
  config.air_breaks = air_breaks(6);
  EXPECT_EQ(gas_use_rows(rows, 20.0, gases, plan_indices, 1.0, 0.1, config, loop)[1].role, GasRole::AirBreak);
}

}  // namespace
}  // namespace benthorix::engine::core
