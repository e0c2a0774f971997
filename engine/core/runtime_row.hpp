#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/gas_properties.hpp"
#include "engine/planner/compartment_report.hpp"

namespace benthorix::engine::core {

class JsonTextFields;

// What a schedule segment is; also the kind of a gas-ledger phase.
enum class StepType : std::uint8_t { Descent, Level, Stop, Ascent, GasSwitch, SetpointSwitch, SafetyStop };

// Whether a segment is breathed on the closed-circuit loop ("CC") or not ("OC").
enum class CircuitMode : std::uint8_t { OC, CC };

// The loop operation a row was planned with. Planners leave it absent for setpoint loops.
enum class LoopModeKind : std::uint8_t { Setpoint, Manual, SemiClosed };

// "Descent", "Level", "Stop", "Ascent", "GasSwitch", "SetpointSwitch", "SafetyStop".
std::string_view step_type_name(StepType type);
// "OC" or "CC".
std::string_view circuit_mode_name(CircuitMode mode);
// "setpoint", "manual" or "semiClosed".
std::string_view loop_mode_kind_name(LoopModeKind kind);

// One segment of a schedule; time and depth are those at the end of the segment.
struct RuntimeRow {
  double time_min = 0.0;
  double depth_m = 0.0;
  double ceiling_m = 0.0;
  std::string gas{};              // gas label
  std::optional<double> ppo2{};   // bar
  CircuitMode mode = CircuitMode::OC;
  StepType step_type = StepType::Descent;
  double cns_percent = 0.0;       // oxygen load at the row
  double otu = 0.0;
  std::optional<std::vector<planner::CompartmentReport>> tissues{};  // only when the plan asks for tissues
  std::optional<GasDetail> gas_detail{};
  std::optional<LoopModeKind> loop_mode{};
  std::optional<double> limit_used_percent{};  // gfPercent of the controlling compartment, when positive
  bool operator==(const RuntimeRow&) const = default;
};

// {"ppN2Bar", "ppHeBar", "fo2Percent", "fn2Percent", "fhePercent", "densityGl", "endM"}.
nlohmann::json gas_detail_json(const GasDetail& detail);

// The row as a JSON object: "ppo2" is null when absent; "tissues", "gasDetail", "loopMode" and
// "limitUsedPercent" are left out when absent.
nlohmann::json runtime_row_json(const RuntimeRow& row);

// Adds `key` ("steps", "thalmannSteps") to `object` with the rows as an array, in order.
void write_runtime_rows(nlohmann::json& object, std::string_view key, std::span<const RuntimeRow> rows);
// The same member appended to the answer text.
void write_runtime_rows(JsonTextFields& out, std::string_view key, std::span<const RuntimeRow> rows);

}  // namespace benthorix::engine::core
