#pragma once

#include <expected>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/input/read_error.hpp"
#include "engine/tools/blend_supply.hpp"
#include "engine/tools/gas_mix.hpp"
#include "engine/tools/tool_types.hpp"

// A partial-pressure fill of one cylinder: oxygen, then helium, then air, after a bleed-down when
// the cylinder already holds more of a gas than the target allows.
namespace benthorix::engine::tools {

struct TankState {
  double o2_percent = 0.0;
  double he_percent = 0.0;
  double pressure_bar = 0.0;
};

struct BlendingInput {
  TankState current{};
  GasMix target{};
  double target_pressure_bar = 0.0;
  std::optional<BlendingSupply> supply{};
  std::optional<double> cylinder_size_l{};
  std::optional<double> fill_temperature_c{};
  std::optional<double> settled_temperature_c{};  // none: the fill temperature
};

enum class BlendAction : std::uint8_t { AddOxygen = 0, AddHelium = 1, AddAir = 2 };

struct BlendStep {
  std::uint32_t number = 0;  // from 1
  BlendAction action = BlendAction::AddOxygen;
  double amount_bar = 0.0;   // whole bar, half away from zero
  double after_o2_percent = 0.0;
  double after_he_percent = 0.0;
  double after_pressure_bar = 0.0;
  std::string instruction{};
  std::optional<DecantPlan> decant{};
  std::optional<double> fill_to_bar{};
};

struct FillPlan {
  std::vector<BlendStep> steps{};
  double final_o2_percent = 0.0;
  double final_he_percent = 0.0;
  double final_pressure_bar = 0.0;
  bool is_valid = false;
  std::optional<double> bleed_to_bar{};
  double start_pressure_bar = 0.0;  // where the steps begin: the bleed-down pressure, else the current one
  std::vector<ToolWarning> warnings{};
};

struct AddedVolumes {
  double oxygen_l = 0.0;
  double helium_l = 0.0;
  double top_up_l = 0.0;
};

struct BlendingResult {
  FillPlan plan{};
  std::optional<SupplyReport> supply_report{};
  std::optional<AddedVolumes> added_volumes{};
  std::optional<double> fill_to_bar{};
};

// An object or array of 3 to 7 values; `current` as {o2Percent, hePercent, pressureBar} or its array.
input::ReadResult<BlendingInput> deserialize_blending_input(const nlohmann::json& value);

// The fill steps from the current mix and pressure to the target, with the bleed-down or the
// unreachable target as advisories. Never fails.
FillPlan plan_fill_steps(const TankState& current, const GasMix& target, double target_pressure_bar);

// The whole blend: the steps, their decanting when a supply is given, the free-gas litres added
// and the warm-fill pressures. Never fails; every problem is reported inside the result.
BlendingResult calculate_gas_blend(const BlendingInput& in);

// The checked command: the cylinder's present mix within the gas rules (oxygen may be 0 %) at 0
// to 400 bar, and a target mix within the mix tools' rules at more than 0 and at most 400 bar;
// else the first failure's sentence.
std::expected<BlendingResult, std::string> checked_gas_blend(const BlendingInput& in);

// The result in writer order; optional keys are left out, not written null.
nlohmann::ordered_json blending_result_json(const BlendingResult& result);

}  // namespace benthorix::engine::tools
