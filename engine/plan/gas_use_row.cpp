/*
 * Writes gas consumption rows as JSON from one member list, so that every output carries the same
 * keys in the same order. One template lists a row's members and a second wraps a span of rows in
 * the array. The public functions only choose the sink those templates run on: a JSON tree or the
 * text writer.
 */
#include "engine/plan/gas_use_row.hpp"

#include "engine/core/invariant.hpp"
#include "engine/core/json_writer.hpp"

namespace benthorix::engine::plan {

std::string_view gas_role_name(GasRole role) {
  switch (role) {
    case GasRole::OpenCircuit: return "openCircuit";
    case GasRole::LoopDiluent: return "loopDiluent";
    case GasRole::LoopOxygen: return "loopOxygen";
    case GasRole::LoopDiluentAndBailout: return "loopDiluentAndBailout";
    case GasRole::Bailout: return "bailout";
    case GasRole::AirBreak: return "airBreak";
  }
  // The switch has no default, so a compiler can warn when an enumerator is added without a name.
  // Only a value outside the enumerators gets here.
  core::invariant_failed("a GasRole holds one of its six values");
}

namespace {

// The member list, in key byte order (see core::JsonTreeFields).
template <class Fields>
void gas_use_row_fields(Fields& out, const GasUseRow& row) {
  out.field("deficitBar", row.deficit_bar);
  out.field("deficitL", row.deficit_l);
  out.field("deliveredL", row.delivered_l);
  out.field("effectiveSizeL", row.effective_size_l);
  out.field("endVolumeL", row.end_volume_l);
  out.field("fillPressureBar", row.fill_pressure_bar);
  out.field("gasId", row.gas_id);
  out.field("gasIndex", row.gas_index);
  out.values("gasIndices", row.gas_indices);
  out.field("hePercent", row.he_percent);
  out.field("loopDrawBar", row.loop_draw_bar);
  out.field("loopDrawL", row.loop_draw_l);
  out.field("o2Percent", row.o2_percent);
  out.field("openingVolumeL", row.opening_volume_l);
  out.field("remainingBar", row.remaining_bar);
  out.field("remainingFraction", row.remaining_fraction);
  // The explicit optional gives both arms of the conditional one type, so an absent role takes the
  // same null path as an absent figure. The view points at a string literal and cannot dangle.
  out.field("role", row.role ? std::optional<std::string_view>(gas_role_name(*row.role)) : std::nullopt);
  out.field("volumeLiters", row.volume_liters);
}

template <class Fields>
void gas_consumption_fields(Fields& out, std::span<const GasUseRow> rows) {
  out.objects("gasConsumption", rows, [](auto& row, const GasUseRow& item) { gas_use_row_fields(row, item); });
}

}  // namespace

nlohmann::json gas_use_row_json(const GasUseRow& row) {
  // A default-constructed json would be null; the field writer is handed an empty object to fill
  // in place.
  nlohmann::json object = nlohmann::json::object();
  core::JsonTreeFields out(object);
  gas_use_row_fields(out, row);
  return object;
}

void write_gas_consumption(nlohmann::json& object, std::span<const GasUseRow> rows) {
  core::JsonTreeFields out(object);
  gas_consumption_fields(out, rows);
}

void write_gas_consumption(core::JsonTextFields& out, std::span<const GasUseRow> rows) {
  gas_consumption_fields(out, rows);
}

}  // namespace benthorix::engine::plan
