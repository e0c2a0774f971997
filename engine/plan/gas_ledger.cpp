#include "engine/plan/gas_ledger.hpp"

#include "engine/core/invariant.hpp"
#include "engine/plan/gas_waypoint_row.hpp"
#include "engine/plan/json_fields.hpp"

namespace benthorix::engine::plan {

std::string_view gas_verdict_name(GasVerdict verdict) {
  switch (verdict) {
    case GasVerdict::Unknown: return "Unknown";
    case GasVerdict::Ok: return "Ok";
    case GasVerdict::IntoReserve: return "IntoReserve";
    case GasVerdict::Short: return "Short";
  }
  core::invariant_failed("a GasVerdict holds one of its four values");
}

void write_verdict_field(nlohmann::json& object, GasVerdict verdict) { object["verdict"] = gas_verdict_name(verdict); }

nlohmann::json gas_ledger_phase_json(const GasLedgerPhase& phase) {
  nlohmann::json object = nlohmann::json::object();
  object["kind"] = core::step_type_name(phase.kind);
  object["label"] = phase.label;
  write_optional_index_field(object, "levelIndex", phase.level_index);
  object["startDepthM"] = phase.start_depth_m;
  object["endDepthM"] = phase.end_depth_m;
  object["startTimeMin"] = phase.start_time_min;
  object["endTimeMin"] = phase.end_time_min;
  object["durationMin"] = phase.duration_min;
  object["sacLPerMin"] = phase.sac_l_per_min;
  object["usedL"] = phase.used_l;
  write_optional_number_field(object, "usedBar", phase.used_bar);
  write_optional_number_field(object, "balanceL", phase.balance_l);
  write_optional_number_field(object, "balanceBar", phase.balance_bar);
  object["exhausted"] = phase.exhausted;
  write_optional_number_field(object, "gasToNextSwitchBar", phase.gas_to_next_switch_bar);
  write_optional_number_field(object, "gasToNextSwitchL", phase.gas_to_next_switch_l);
  write_optional_number_field(object, "minimumGasBar", phase.minimum_gas_bar);
  write_optional_number_field(object, "minimumGasL", phase.minimum_gas_l);
  write_optional_number_field(object, "turnPressureBar", phase.turn_pressure_bar);
  write_optional_number_field(object, "turnVolumeL", phase.turn_volume_l);
  write_below_turn_field(object, phase.below_turn_pressure);
  return object;
}

nlohmann::json gas_ledger_entry_json(const GasLedgerEntry& entry) {
  nlohmann::json object = nlohmann::json::object();
  write_optional_text_field(object, "gasId", entry.gas_id);
  write_index_list_field(object, "gasIndices", entry.gas_indices);
  object["gasName"] = entry.gas_name;
  object["o2Percent"] = entry.o2_percent;
  object["hePercent"] = entry.he_percent;
  object["cylinderLabel"] = entry.cylinder_label;
  write_optional_number_field(object, "effectiveSizeL", entry.effective_size_l);
  write_optional_number_field(object, "fillPressureBar", entry.fill_pressure_bar);
  write_optional_number_field(object, "openingVolumeL", entry.opening_volume_l);
  nlohmann::json phases = nlohmann::json::array();
  for (const auto& phase : entry.phases) phases.push_back(gas_ledger_phase_json(phase));
  object["phases"] = std::move(phases);
  object["requiredL"] = entry.required_l;
  write_optional_number_field(object, "deliveredL", entry.delivered_l);
  write_optional_number_field(object, "closingVolumeL", entry.closing_volume_l);
  write_optional_number_field(object, "closingPressureBar", entry.closing_pressure_bar);
  write_optional_number_field(object, "shortfallL", entry.shortfall_l);
  write_optional_number_field(object, "shortfallBar", entry.shortfall_bar);
  write_optional_number_field(object, "reserveVolumeL", entry.reserve_volume_l);
  write_optional_number_field(object, "reservePressureBar", entry.reserve_pressure_bar);
  object["reserveRule"] = entry.reserve_rule;
  write_optional_number_field(object, "marginL", entry.margin_l);
  write_optional_number_field(object, "marginBar", entry.margin_bar);
  write_verdict_field(object, entry.verdict);
  write_optional_number_field(object, "firstBreathedAtMin", entry.first_breathed_at_min);
  write_optional_number_field(object, "firstBreathedDepthM", entry.first_breathed_depth_m);
  return object;
}

void write_gas_ledger(nlohmann::json& object, std::span<const GasLedgerEntry> entries) {
  nlohmann::json array = nlohmann::json::array();
  for (const auto& entry : entries) array.push_back(gas_ledger_entry_json(entry));
  object["gasLedger"] = std::move(array);
}

}  // namespace benthorix::engine::plan
