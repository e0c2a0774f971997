#pragma once

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/runtime_row.hpp"

namespace benthorix::engine::core {
class JsonTextFields;
}  // namespace benthorix::engine::core

namespace benthorix::engine::plan {

// A cylinder's verdict; the gas-sufficiency check turns Short and IntoReserve into warnings.
enum class GasVerdict : std::uint8_t { Unknown, Ok, IntoReserve, Short };

// "Unknown", "Ok", "IntoReserve", "Short".
std::string_view gas_verdict_name(GasVerdict verdict);

// One stretch of the dive on which a cylinder's gas is breathed.
struct GasLedgerPhase {
  core::StepType kind = core::StepType::Descent;
  std::string label{};
  std::optional<std::size_t> level_index{};
  double start_depth_m = 0.0;
  double end_depth_m = 0.0;
  double start_time_min = 0.0;
  double end_time_min = 0.0;
  double duration_min = 0.0;
  double sac_l_per_min = 0.0;
  double used_l = 0.0;
  std::optional<double> used_bar{};
  std::optional<double> balance_l{};
  std::optional<double> balance_bar{};
  bool exhausted = false;  // the cylinder runs dry on the stretch
  std::optional<double> gas_to_next_switch_bar{};
  std::optional<double> gas_to_next_switch_l{};
  std::optional<double> minimum_gas_bar{};
  std::optional<double> minimum_gas_l{};
  std::optional<double> turn_pressure_bar{};
  std::optional<double> turn_volume_l{};
  std::optional<bool> below_turn_pressure{};
  bool operator==(const GasLedgerPhase&) const = default;
};

// One cylinder's ledger over the plan (key "gasLedger"). Absent figures are written as null.
struct GasLedgerEntry {
  std::optional<std::string> gas_id{};
  std::vector<std::size_t> gas_indices{};
  std::string gas_name{};
  double o2_percent = 0.0;
  double he_percent = 0.0;
  std::string cylinder_label{};
  std::optional<double> effective_size_l{};
  std::optional<double> fill_pressure_bar{};
  std::optional<double> opening_volume_l{};
  std::vector<GasLedgerPhase> phases{};  // in time order
  double required_l = 0.0;
  std::optional<double> delivered_l{};
  std::optional<double> closing_volume_l{};
  std::optional<double> closing_pressure_bar{};
  std::optional<double> shortfall_l{};
  std::optional<double> shortfall_bar{};
  std::optional<double> reserve_volume_l{};
  std::optional<double> reserve_pressure_bar{};
  std::string reserve_rule{};
  std::optional<double> margin_l{};  // negative inside the reserve
  std::optional<double> margin_bar{};
  GasVerdict verdict = GasVerdict::Unknown;
  std::optional<double> first_breathed_at_min{};
  std::optional<double> first_breathed_depth_m{};
  bool operator==(const GasLedgerEntry&) const = default;
};

nlohmann::json gas_ledger_phase_json(const GasLedgerPhase& phase);
nlohmann::json gas_ledger_entry_json(const GasLedgerEntry& entry);

// Adds "verdict" with the verdict's name.
void write_verdict_field(nlohmann::json& object, GasVerdict verdict);

// Adds "gasLedger" with the entries in order.
void write_gas_ledger(nlohmann::json& object, std::span<const GasLedgerEntry> entries);
void write_gas_ledger(core::JsonTextFields& out, std::span<const GasLedgerEntry> entries);

}  // namespace benthorix::engine::plan
