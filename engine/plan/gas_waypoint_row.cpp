#include "engine/plan/gas_waypoint_row.hpp"

#include "engine/plan/json_fields.hpp"

namespace benthorix::engine::plan {

void write_below_turn_field(nlohmann::json& object, std::optional<bool> below_turn_pressure) {
  write_optional_bool_field(object, "belowTurnPressure", below_turn_pressure);
}

nlohmann::json gas_waypoint_row_json(const GasWaypointRow& row) {
  nlohmann::json object = nlohmann::json::object();
  object["levelIndex"] = row.level_index;
  object["depthM"] = row.depth_m;
  object["runtimeMin"] = row.runtime_min;
  write_optional_text_field(object, "gasName", row.gas_name);
  write_optional_number_field(object, "startPressureBar", row.start_pressure_bar);
  write_optional_number_field(object, "waypointRemainingBar", row.waypoint_remaining_bar);
  write_optional_number_field(object, "deficitBar", row.deficit_bar);
  write_optional_number_field(object, "deficitL", row.deficit_l);
  write_optional_number_field(object, "gasToNextSwitchBar", row.gas_to_next_switch_bar);
  write_optional_number_field(object, "gasToNextSwitchL", row.gas_to_next_switch_l);
  write_optional_number_field(object, "reserveBar", row.reserve_bar);
  write_optional_text_field(object, "reserveRule", row.reserve_rule);
  write_optional_number_field(object, "minimumGasBar", row.minimum_gas_bar);
  write_optional_number_field(object, "turnPressureBar", row.turn_pressure_bar);
  write_below_turn_field(object, row.below_turn_pressure);
  return object;
}

void write_level_gas_ledger(nlohmann::json& object, std::span<const GasWaypointRow> rows) {
  nlohmann::json array = nlohmann::json::array();
  for (const auto& row : rows) array.push_back(gas_waypoint_row_json(row));
  object["levelGasLedger"] = std::move(array);
}

}  // namespace benthorix::engine::plan
