#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/input/read_error.hpp"
#include "engine/tools/tool_types.hpp"

// Decanting the steps of a fill from supply cylinders, and what the supply holds afterwards.
namespace benthorix::engine::tools {

struct SourceCylinder {
  double size_l = 0.0;
  double pressure_bar = 0.0;
};

struct BlendingSupply {
  double target_size_l = 0.0;  // water volume of the cylinder being filled
  std::vector<SourceCylinder> oxygen_sources{};
  std::vector<SourceCylinder> helium_sources{};
  std::vector<SourceCylinder> top_up_sources{};
};

// The gas of a supply list, and of the fill steps taken from it.
enum class SupplyGas : std::uint8_t { Oxygen = 0, Helium = 1, TopUp = 2 };

// "Oxygen", "Helium", "TopUp": the JSON name.
std::string_view supply_gas_name(SupplyGas gas);
// "Oxygen", "Helium", "Top-up": the name in message texts.
std::string_view supply_gas_label(SupplyGas gas);

struct DecantStage {
  std::uint32_t source_index = 0;  // position in its list, from 0
  double source_size_l = 0.0;
  double source_start_bar = 0.0;
  double source_after_bar = 0.0;
  double transferred_bar = 0.0;
  double transferred_volume_l = 0.0;
  double target_after_bar = 0.0;
};

struct DecantPlan {
  SupplyGas gas = SupplyGas::Oxygen;
  bool is_achievable = false;
  double achieved_pressure_bar = 0.0;
  double shortfall_bar = 0.0;
  std::vector<DecantStage> stages{};
};

struct RemainingSupply {
  SupplyGas gas = SupplyGas::Oxygen;
  std::uint32_t source_index = 0;
  double size_l = 0.0;
  double start_pressure_bar = 0.0;
  double remaining_pressure_bar = 0.0;
  double delivered_volume_l = 0.0;
};

struct SupplyReport {
  bool is_achievable = true;
  std::vector<RemainingSupply> remaining{};
  std::vector<ToolWarning> warnings{};
};

// One fill step as the supply sees it: the gas it adds, the pressure it ends at, and the decanting
// plan it is given.
struct SupplyStep {
  SupplyGas gas;
  double after_pressure_bar;
  std::optional<DecantPlan>* decant;
};

// An object or array; the three lists may be left out (empty) but not null.
input::ReadResult<BlendingSupply> deserialize_blending_supply(const nlohmann::json& value);

// (source index, cylinder) pairs sorted by pressure, lowest first; equal pressures keep their order.
void sort_sources_by_pressure(std::vector<std::pair<std::uint32_t, SourceCylinder>>& sources);

// Checks the supply, gives each step of an enabled gas its decanting plan (walking the steps from
// `start_pressure_bar`) and reports every used cylinder. Problems become advisories in the report
// and clear its `achievable`; the fill plan itself is never changed.
SupplyReport decant_fill_steps(const BlendingSupply& supply, std::span<const SupplyStep> steps,
                               double start_pressure_bar);

nlohmann::ordered_json decant_plan_json(const DecantPlan& plan);
nlohmann::ordered_json supply_report_json(const SupplyReport& report);

}  // namespace benthorix::engine::tools
