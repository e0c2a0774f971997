/*
 * Writes the gas state of each level as JSON, with one member list shared by the tree and text
 * outputs. Rows pass through the row template, either alone or inside the array template. The turn
 * flag also has a writer of its own, for adding that single key to an existing object.
 */
#include "engine/plan/gas_waypoint_row.hpp"

#include "engine/core/json_writer.hpp"
#include "engine/plan/json_fields.hpp"

namespace benthorix::engine::plan {

// This path does not use the member list below, yet writes the same key. A change to the key or to
// how an absent flag is written must be made in both places.
void write_below_turn_field(nlohmann::json& object, std::optional<bool> below_turn_pressure) {
  write_optional_bool_field(object, "belowTurnPressure", below_turn_pressure);
}

namespace {

// The member list, in key byte order (see core::JsonTreeFields).
template <class Fields>
void gas_waypoint_row_fields(Fields& out, const GasWaypointRow& row) {
  out.field("belowTurnPressure", row.below_turn_pressure);
  out.field("deficitBar", row.deficit_bar);
  out.field("deficitL", row.deficit_l);
  out.field("depthM", row.depth_m);
  out.field("gasName", row.gas_name);
  out.field("gasToNextSwitchBar", row.gas_to_next_switch_bar);
  out.field("gasToNextSwitchL", row.gas_to_next_switch_l);
  out.field("levelIndex", row.level_index);
  out.field("minimumGasBar", row.minimum_gas_bar);
  out.field("reserveBar", row.reserve_bar);
  out.field("reserveRule", row.reserve_rule);
  out.field("runtimeMin", row.runtime_min);
  out.field("startPressureBar", row.start_pressure_bar);
  out.field("turnPressureBar", row.turn_pressure_bar);
  out.field("waypointRemainingBar", row.waypoint_remaining_bar);
}

template <class Fields>
void level_gas_ledger_fields(Fields& out, std::span<const GasWaypointRow> rows) {
  // The lambda's first parameter is generic because the row writer's type depends on the sink,
  // which lets one body serve both outputs.
  out.objects("levelGasLedger", rows, [](auto& row, const GasWaypointRow& item) { gas_waypoint_row_fields(row, item); });
}

}  // namespace

nlohmann::json gas_waypoint_row_json(const GasWaypointRow& row) {
  nlohmann::json object = nlohmann::json::object();
  core::JsonTreeFields out(object);
  gas_waypoint_row_fields(out, row);
  return object;
}

void write_level_gas_ledger(nlohmann::json& object, std::span<const GasWaypointRow> rows) {
  core::JsonTreeFields out(object);
  level_gas_ledger_fields(out, rows);
}

void write_level_gas_ledger(core::JsonTextFields& out, std::span<const GasWaypointRow> rows) {
  level_gas_ledger_fields(out, rows);
}

}  // namespace benthorix::engine::plan
