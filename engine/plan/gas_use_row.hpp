#pragma once

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace benthorix::engine::core {
class JsonTextFields;
}  // namespace benthorix::engine::core

namespace benthorix::engine::plan {

// The part a gas plays in the plan.
enum class GasRole : std::uint8_t { OpenCircuit, LoopDiluent, LoopOxygen, LoopDiluentAndBailout, Bailout, AirBreak };

// "openCircuit", "loopDiluent", "loopOxygen", "loopDiluentAndBailout", "bailout", "airBreak".
std::string_view gas_role_name(GasRole role);

// One gas's consumption over the plan (key "gasConsumption"). Absent figures are written as null.
struct GasUseRow {
  double o2_percent = 0.0;
  double he_percent = 0.0;
  double volume_liters = 0.0;
  std::optional<double> remaining_bar{};
  std::optional<std::size_t> gas_index{};
  std::vector<std::size_t> gas_indices{};
  std::optional<std::string> gas_id{};
  std::optional<double> effective_size_l{};
  std::optional<double> fill_pressure_bar{};
  std::optional<double> opening_volume_l{};
  std::optional<double> delivered_l{};
  std::optional<double> end_volume_l{};
  std::optional<double> remaining_fraction{};  // of the opening volume, fraction of 1
  std::optional<double> deficit_l{};
  std::optional<double> deficit_bar{};
  std::optional<double> loop_draw_l{};
  std::optional<double> loop_draw_bar{};
  std::optional<GasRole> role{};
  bool operator==(const GasUseRow&) const = default;
};

nlohmann::json gas_use_row_json(const GasUseRow& row);

// Adds "gasConsumption" with the rows in order.
void write_gas_consumption(nlohmann::json& object, std::span<const GasUseRow> rows);
void write_gas_consumption(core::JsonTextFields& out, std::span<const GasUseRow> rows);

}  // namespace benthorix::engine::plan
