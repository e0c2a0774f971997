#include "engine/plan/gas_use_row.hpp"

#include "engine/core/invariant.hpp"
#include "engine/plan/json_fields.hpp"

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
  core::invariant_failed("a GasRole holds one of its six values");
}

nlohmann::json gas_use_row_json(const GasUseRow& row) {
  nlohmann::json object = nlohmann::json::object();
  object["o2Percent"] = row.o2_percent;
  object["hePercent"] = row.he_percent;
  object["volumeLiters"] = row.volume_liters;
  write_optional_number_field(object, "remainingBar", row.remaining_bar);
  write_optional_index_field(object, "gasIndex", row.gas_index);
  write_index_list_field(object, "gasIndices", row.gas_indices);
  write_optional_text_field(object, "gasId", row.gas_id);
  write_optional_number_field(object, "effectiveSizeL", row.effective_size_l);
  write_optional_number_field(object, "fillPressureBar", row.fill_pressure_bar);
  write_optional_number_field(object, "openingVolumeL", row.opening_volume_l);
  write_optional_number_field(object, "deliveredL", row.delivered_l);
  write_optional_number_field(object, "endVolumeL", row.end_volume_l);
  write_optional_number_field(object, "remainingFraction", row.remaining_fraction);
  write_optional_number_field(object, "deficitL", row.deficit_l);
  write_optional_number_field(object, "deficitBar", row.deficit_bar);
  write_optional_number_field(object, "loopDrawL", row.loop_draw_l);
  write_optional_number_field(object, "loopDrawBar", row.loop_draw_bar);
  object["role"] = row.role ? nlohmann::json(gas_role_name(*row.role)) : nlohmann::json(nullptr);
  return object;
}

void write_gas_consumption(nlohmann::json& object, std::span<const GasUseRow> rows) {
  nlohmann::json array = nlohmann::json::array();
  for (const auto& row : rows) array.push_back(gas_use_row_json(row));
  object["gasConsumption"] = std::move(array);
}

}  // namespace benthorix::engine::plan
