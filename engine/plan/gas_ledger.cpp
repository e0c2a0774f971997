/*
 * Turns cylinder ledgers into JSON. The key lists are templates over the writer, so one list feeds
 * both a JSON tree and a text writer and the two outputs cannot drift apart in their keys. Control
 * runs from the ledger to its entries and from each entry to its phases, and the public functions
 * only choose the writer and the level at which to start.
 */
#include "engine/plan/gas_ledger.hpp"

#include "engine/core/invariant.hpp"
#include "engine/core/json_writer.hpp"

namespace benthorix::engine::plan {

// The switch has no default, so a compiler can warn when a new verdict lacks a name. A value cast
// from outside the enum falls through to invariant_failed, which must not return, as there is no
// string to give back.
std::string_view gas_verdict_name(GasVerdict verdict) {
  switch (verdict) {
    case GasVerdict::Unknown: return "Unknown";
    case GasVerdict::Ok: return "Ok";
    case GasVerdict::IntoReserve: return "IntoReserve";
    case GasVerdict::Short: return "Short";
  }
  core::invariant_failed("a GasVerdict holds one of its four values");
}

// Replaces a "verdict" already present. A null value becomes an object here, while nlohmann::json
// throws for other non-object types.
void write_verdict_field(nlohmann::json& object, GasVerdict verdict) { object["verdict"] = gas_verdict_name(verdict); }

namespace {

// The member lists, in key byte order (see core::JsonTreeFields).
template <class Fields>
void gas_ledger_phase_fields(Fields& out, const GasLedgerPhase& phase) {
  // A new field belongs at its sorted place: "balanceBar" comes before "balanceL" because B sorts
  // before L. nlohmann::json sorts its keys by itself, so a misplaced line would not show in the
  // tree output.
  out.field("balanceBar", phase.balance_bar);
  out.field("balanceL", phase.balance_l);
  out.field("belowTurnPressure", phase.below_turn_pressure);
  out.field("durationMin", phase.duration_min);
  out.field("endDepthM", phase.end_depth_m);
  out.field("endTimeMin", phase.end_time_min);
  out.field("exhausted", phase.exhausted);
  out.field("gasToNextSwitchBar", phase.gas_to_next_switch_bar);
  out.field("gasToNextSwitchL", phase.gas_to_next_switch_l);
  out.field("kind", core::step_type_name(phase.kind));
  out.field("label", phase.label);
  out.field("levelIndex", phase.level_index);
  out.field("minimumGasBar", phase.minimum_gas_bar);
  out.field("minimumGasL", phase.minimum_gas_l);
  out.field("sacLPerMin", phase.sac_l_per_min);
  out.field("startDepthM", phase.start_depth_m);
  out.field("startTimeMin", phase.start_time_min);
  out.field("turnPressureBar", phase.turn_pressure_bar);
  out.field("turnVolumeL", phase.turn_volume_l);
  out.field("usedBar", phase.used_bar);
  out.field("usedL", phase.used_l);
}

template <class Fields>
void gas_ledger_entry_fields(Fields& out, const GasLedgerEntry& entry) {
  // Byte order puts digits before letters, hence "o2Percent" before "openingVolumeL", and "gasId"
  // before "gasIndices" because d sorts before n.
  out.field("closingPressureBar", entry.closing_pressure_bar);
  out.field("closingVolumeL", entry.closing_volume_l);
  out.field("cylinderLabel", entry.cylinder_label);
  out.field("deliveredL", entry.delivered_l);
  out.field("effectiveSizeL", entry.effective_size_l);
  out.field("fillPressureBar", entry.fill_pressure_bar);
  out.field("firstBreathedAtMin", entry.first_breathed_at_min);
  out.field("firstBreathedDepthM", entry.first_breathed_depth_m);
  out.field("gasId", entry.gas_id);
  out.values("gasIndices", entry.gas_indices);
  out.field("gasName", entry.gas_name);
  out.field("hePercent", entry.he_percent);
  out.field("marginBar", entry.margin_bar);
  out.field("marginL", entry.margin_l);
  out.field("o2Percent", entry.o2_percent);
  out.field("openingVolumeL", entry.opening_volume_l);
  // The callback takes its writer as auto, so the phase list works with whatever nested writer the
  // outer one hands over.
  out.objects("phases", entry.phases,
              [](auto& phase, const GasLedgerPhase& item) { gas_ledger_phase_fields(phase, item); });
  out.field("requiredL", entry.required_l);
  out.field("reservePressureBar", entry.reserve_pressure_bar);
  out.field("reserveRule", entry.reserve_rule);
  out.field("reserveVolumeL", entry.reserve_volume_l);
  out.field("shortfallBar", entry.shortfall_bar);
  out.field("shortfallL", entry.shortfall_l);
  out.field("verdict", gas_verdict_name(entry.verdict));
}

template <class Fields>
void gas_ledger_fields(Fields& out, std::span<const GasLedgerEntry> entries) {
  // The key is written even without entries, which gives an empty array.
  out.objects("gasLedger", entries, [](auto& entry, const GasLedgerEntry& item) { gas_ledger_entry_fields(entry, item); });
}

}  // namespace

nlohmann::json gas_ledger_phase_json(const GasLedgerPhase& phase) {
  // Made an object explicitly, since a default nlohmann::json is null.
  nlohmann::json object = nlohmann::json::object();
  core::JsonTreeFields out(object);
  gas_ledger_phase_fields(out, phase);
  return object;
}

nlohmann::json gas_ledger_entry_json(const GasLedgerEntry& entry) {
  nlohmann::json object = nlohmann::json::object();
  core::JsonTreeFields out(object);
  gas_ledger_entry_fields(out, entry);
  return object;
}

void write_gas_ledger(nlohmann::json& object, std::span<const GasLedgerEntry> entries) {
  core::JsonTreeFields out(object);
  gas_ledger_fields(out, entries);
}

// The writer stays the caller's, so the ledger joins the fields the caller writes around it.
void write_gas_ledger(core::JsonTextFields& out, std::span<const GasLedgerEntry> entries) {
  gas_ledger_fields(out, entries);
}

}  // namespace benthorix::engine::plan
