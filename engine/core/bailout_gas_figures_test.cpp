/*
 * Checks the bailout ledger on one small dive: a loop dive to 30 m, a bailout at 20 min onto
 * trimix, and a switch to 50% at 21 m. The helpers build the rows, gases and configuration, and
 * `litres` works out the expected use independently of the ledger code. The second test covers too
 * few rows and gases without a plan position.
 */
#include "engine/core/bailout_gas_figures.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace benthorix::engine::core {
namespace {

using input::GasUseType;

RuntimeRow row(double time_min, double depth_m, std::string gas, StepType type,
               CircuitMode mode = CircuitMode::OC) {
  return RuntimeRow{.time_min = time_min, .depth_m = depth_m, .gas = std::move(gas), .mode = mode, .step_type = type};
}

gas::ResolvedGas make_gas(double fo2, double fhe, GasUseType use, double size_l, double fill_bar) {
  gas::ResolvedGas gas;
  gas.fo2 = fo2;
  gas.fhe = fhe;
  gas.use_type = use;
  gas.tank_size_l = size_l;
  gas.working_pressure_bar = fill_bar;
  return gas;
}

// Bailout at 20 min from the loop at 30 m onto trimix, then 50% from 21 m.
std::vector<RuntimeRow> bailout_rows() {
  // A row closes the segment that began at the row before it: the stop row at 30 min stands for
  // the minutes from 25 to 30, on the gas it names.
  return {row(0.0, 0.0, "air", StepType::Descent, CircuitMode::CC),
          row(20.0, 30.0, "air", StepType::Level, CircuitMode::CC),
          row(22.0, 30.0, "21/35", StepType::Level),
          row(25.0, 21.0, "21/35", StepType::Ascent),
          row(30.0, 21.0, "21/35", StepType::Stop),
          row(31.0, 6.0, "50%", StepType::Ascent),
          row(35.0, 6.0, "50%", StepType::Stop)};
}

input::PlanConfig bailout_config() {
  input::PlanConfig config;
  config.ccr_mode = true;
  // This is about 105 m, the height at which 1.01325 * exp(-altitude / 7990) equals 1.
  config.altitude_m = 7990.0 * std::log(1.01325);  // 1 bar at the surface
  config.water_type = core::WaterType::Salt;
  config.ccr_bailout_working_sac_l_per_min = 25.0;
  config.ccr_bailout_deco_delay_min = 2.0;
  return config;
}

// Minutes times rate times the pressure at the mean depth, with 1 bar at the surface. For example,
// 2 working minutes at 30 m take 50 * 4.0155, about 200.8 L. The deco rate of 15 is not set in
// `bailout_config`, so the test also relies on its default.
double litres(double minutes_working, double minutes_deco, double mean_depth_m) {
  return (minutes_working * 25.0 + minutes_deco * 15.0) * (1.0 + 0.1005181625 * mean_depth_m);
}

TEST(AssembleGasFigures, EachBailoutGasChargedForItsOwnRows) {
  const std::vector<gas::ResolvedGas> gases{make_gas(0.21, 0.0, GasUseType::CcrDiluent, 3.0, 200.0),
                                            make_gas(0.21, 0.35, GasUseType::OcBailout, 11.1, 200.0),
                                            make_gas(0.21, 0.35, GasUseType::OcBailout, 11.1, 180.0),
                                            make_gas(0.50, 0.0, GasUseType::OcBailout, 7.0, 200.0)};
  // The gaps in the positions show that entries must report the plan's indices and not those of
  // the scenario's own list.
  const std::vector<std::size_t> plan_indices{0, 3, 4, 6};
  const std::vector<input::DiveLevel> levels{{.depth_m = 30.0, .bottom_time_min = 2.0}};
  const auto entries = assemble_gas_figures(bailout_config(), levels, bailout_rows(), 20.0, gases, plan_indices);
  ASSERT_EQ(entries.size(), 3u);

  const plan::GasLedgerEntry& trimix = entries[0];
  EXPECT_EQ(trimix.gas_name, "21/35");
  EXPECT_EQ(trimix.gas_indices, (std::vector<std::size_t>{3, 4}));
  // Two cylinders of one mix count as one supply: their sizes add up to 22.2 L and their fills of
  // 200 and 180 bar average 190.
  EXPECT_NEAR(*trimix.effective_size_l, 22.2, 1e-12);
  EXPECT_NEAR(*trimix.fill_pressure_bar, 190.0, 1e-9);
  EXPECT_EQ(trimix.cylinder_label, "11.1 L + 11.1 L");
  // The working rate until 2 min after the stop's start at 25 min.
  const double trimix_l = litres(2.0, 0.0, 30.0) + litres(3.0, 0.0, 25.5) + litres(2.0, 3.0, 21.0);
  // About 201 L on the level, 267 L on the ascent at its mean depth of 25.5 m and 296 L at the
  // stop, some 764 L in all.
  EXPECT_NEAR(trimix.required_l, trimix_l, 1e-9);
  EXPECT_EQ(trimix.first_breathed_at_min, 20.0);
  EXPECT_EQ(trimix.first_breathed_depth_m, 30.0);
  ASSERT_EQ(trimix.phases.size(), 3u);
  EXPECT_EQ(trimix.phases[0].label, "Level 1 at 30 m");
  // What the gas must still supply after this phase until the switch: the whole need less the
  // level's own share, about 563 L.
  EXPECT_NEAR(*trimix.phases[0].gas_to_next_switch_l, trimix_l - litres(2.0, 0.0, 30.0), 1e-9);
  EXPECT_EQ(trimix.phases[1].label, "Ascend to 21 m");
  EXPECT_EQ(trimix.phases[2].label, "Stop at 21 m");
  EXPECT_EQ(trimix.reserve_rule, "Rule of thirds");
  EXPECT_EQ(trimix.verdict, plan::GasVerdict::Ok);

  const plan::GasLedgerEntry& nitrox = entries[1];
  EXPECT_EQ(nitrox.gas_name, "50%");
  // Both segments begin after 27 min, so only the deco rate counts: about 35 L on the ascent from
  // 21 m to 6 m and 96 L at the stop.
  EXPECT_NEAR(nitrox.required_l, litres(0.0, 1.0, 13.5) + litres(0.0, 4.0, 6.0), 1e-9);
  EXPECT_EQ(nitrox.first_breathed_at_min, 30.0);
  EXPECT_EQ(nitrox.gas_indices, (std::vector<std::size_t>{6}));

  // The loop's diluent is breathed only before the bailout: nothing counted, sorted last.
  const plan::GasLedgerEntry& diluent = entries[2];
  EXPECT_EQ(diluent.gas_name, "air");
  EXPECT_TRUE(diluent.phases.empty());
  EXPECT_EQ(diluent.required_l, 0.0);
  EXPECT_FALSE(diluent.first_breathed_at_min);
}

TEST(AssembleGasFigures, ShortListsAndUnpairedGases) {
  const std::vector<gas::ResolvedGas> gases{make_gas(0.50, 0.0, GasUseType::OcBailout, 7.0, 200.0),
                                            make_gas(0.21, 0.35, GasUseType::OcBailout, 11.1, 200.0)};
  const std::vector<std::size_t> one_index{6};
  const auto rows = bailout_rows();
  // A single row spans no time, so there is nothing to charge.
  EXPECT_TRUE(assemble_gas_figures(bailout_config(), {}, std::span(rows).first(1), 0.0, gases, one_index).empty());
  // The second gas has no position and is dropped, although the rows breathe it.
  const auto entries = assemble_gas_figures(bailout_config(), {}, rows, 20.0, gases, one_index);
  ASSERT_EQ(entries.size(), 1u);  // only as many gases as positions
  EXPECT_EQ(entries[0].gas_name, "50%");
  EXPECT_EQ(entries[0].gas_indices, (std::vector<std::size_t>{6}));
}

}  // namespace
}  // namespace benthorix::engine::core
