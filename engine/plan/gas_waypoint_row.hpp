#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>

namespace benthorix::engine::core {
class JsonTextFields;
}  // namespace benthorix::engine::core

namespace benthorix::engine::plan {

// The gas state at the end of one level (key "levelGasLedger"). Absent figures are written as null.
struct GasWaypointRow {
  std::size_t level_index = 0;
  double depth_m = 0.0;
  double runtime_min = 0.0;
  std::optional<std::string> gas_name{};
  std::optional<double> start_pressure_bar{};
  std::optional<double> waypoint_remaining_bar{};
  std::optional<double> deficit_bar{};
  std::optional<double> deficit_l{};  // present exactly when deficit_bar is
  std::optional<double> gas_to_next_switch_bar{};
  std::optional<double> gas_to_next_switch_l{};
  std::optional<double> reserve_bar{};
  std::optional<std::string> reserve_rule{};
  std::optional<double> minimum_gas_bar{};
  std::optional<double> turn_pressure_bar{};
  std::optional<bool> below_turn_pressure{};  // null, not false, without a turn verdict
  bool operator==(const GasWaypointRow&) const = default;
};

nlohmann::json gas_waypoint_row_json(const GasWaypointRow& row);

// Adds "belowTurnPressure": the flag, or null without a verdict.
void write_below_turn_field(nlohmann::json& object, std::optional<bool> below_turn_pressure);

// Adds "levelGasLedger" with the rows in order.
void write_level_gas_ledger(nlohmann::json& object, std::span<const GasWaypointRow> rows);
void write_level_gas_ledger(core::JsonTextFields& out, std::span<const GasWaypointRow> rows);

}  // namespace benthorix::engine::plan
