#include "engine/plan/gas_ledger.hpp"

#include <gtest/gtest.h>

#include "engine/core/json_writer.hpp"
#include "engine/plan/golden_test_support.hpp"

namespace benthorix::engine::plan {
namespace {

using core::write_json;
using testing::golden;

GasLedgerPhase full_phase() {
  return GasLedgerPhase{.kind = core::StepType::Stop,
                        .label = "Stop 6 m",
                        .level_index = 0,
                        .start_depth_m = 6.0,
                        .end_depth_m = 6.0,
                        .start_time_min = 50.0,
                        .end_time_min = 58.0,
                        .duration_min = 8.0,
                        .sac_l_per_min = 15.0,
                        .used_l = 192.0,
                        .used_bar = 27.4,
                        .balance_l = -12.0,
                        .balance_bar = -1.7,
                        .exhausted = true,
                        .gas_to_next_switch_bar = 3.0,
                        .gas_to_next_switch_l = 21.0,
                        .minimum_gas_bar = 50.0,
                        .minimum_gas_l = 350.0,
                        .turn_pressure_bar = 50.0,
                        .turn_volume_l = 350.0,
                        .below_turn_pressure = true};
}

TEST(GasLedgerJson, GoldenPhaseFullAndMinimal) {
  EXPECT_EQ(write_json(gas_ledger_phase_json(full_phase())), golden("gas_ledger_phase_full.json"));
  EXPECT_EQ(write_json(gas_ledger_phase_json(GasLedgerPhase{})), golden("gas_ledger_phase_minimal.json"));
}

TEST(GasLedgerJson, GoldenEntryFullAndMinimal) {
  const GasLedgerEntry full{.gas_id = "deco-50",
                            .gas_indices = {2},
                            .gas_name = "50%",
                            .o2_percent = 50.0,
                            .he_percent = 0.0,
                            .cylinder_label = "7 L",
                            .effective_size_l = 7.0,
                            .fill_pressure_bar = 200.0,
                            .opening_volume_l = 1400.0,
                            .phases = {full_phase()},
                            .required_l = 1412.0,
                            .delivered_l = 1330.0,
                            .closing_volume_l = 0.0,
                            .closing_pressure_bar = 0.0,
                            .shortfall_l = 82.0,
                            .shortfall_bar = 11.7,
                            .reserve_volume_l = 467.0,
                            .reserve_pressure_bar = 66.7,
                            .reserve_rule = "Thirds",
                            .margin_l = -549.0,
                            .margin_bar = -78.4,
                            .verdict = GasVerdict::Short,
                            .first_breathed_at_min = 42.0,
                            .first_breathed_depth_m = 21.0};
  EXPECT_EQ(write_json(gas_ledger_entry_json(full)), golden("gas_ledger_entry_full.json"));
  EXPECT_EQ(write_json(gas_ledger_entry_json(GasLedgerEntry{})), golden("gas_ledger_entry_minimal.json"));
}

TEST(GasLedgerJson, VerdictNamesAndLedgerKey) {
  struct Case {
    GasVerdict verdict;
    std::string_view name;
  };
  constexpr Case cases[] = {{GasVerdict::Unknown, "Unknown"},
                            {GasVerdict::Ok, "Ok"},
                            {GasVerdict::IntoReserve, "IntoReserve"},
                            {GasVerdict::Short, "Short"}};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(static_cast<std::size_t>(cases[i].verdict), i);
    EXPECT_EQ(gas_verdict_name(cases[i].verdict), cases[i].name);
  }
  nlohmann::json object = nlohmann::json::object();
  write_gas_ledger(object, {});
  EXPECT_EQ(write_json(object), R"({"gasLedger":[]})");
}

}  // namespace
}  // namespace benthorix::engine::plan
