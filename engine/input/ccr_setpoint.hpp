#pragma once

#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string_view>
#include <vector>

#include "engine/input/read_error.hpp"

namespace benthorix::engine::input {

// When a setpoint applies: from a depth (m) or from a runtime since the start of the dive (min).
struct SetpointSwitch {
  enum class Kind : std::uint8_t { AtDepth = 0, AtTime = 1 };
  Kind kind = Kind::AtDepth;
  double value = 0.0;  // metres for AtDepth, minutes for AtTime

  static constexpr SetpointSwitch at_depth(double depth_m) { return {Kind::AtDepth, depth_m}; }
  static constexpr SetpointSwitch at_time(double time_min) { return {Kind::AtTime, time_min}; }
  bool operator==(const SetpointSwitch&) const = default;
};
inline constexpr std::array<std::string_view, 2> kSetpointSwitchNames{"atDepth", "atTime"};

// One entry of a rebreather's setpoint schedule; the schedule keeps the order it was given in.
struct CcrSetpoint {
  double ppo2_bar = 0.0;
  SetpointSwitch switch_at;
  bool operator==(const CcrSetpoint&) const = default;
};


// "ccrSetpoints": a JSON array of entries in the order given, each {"ppo2Bar", "switch"} or
// [ppo2Bar, switch].
ReadResult<std::vector<CcrSetpoint>> deserialize_ccr_setpoints(const nlohmann::json& value);
ReadResult<CcrSetpoint> deserialize_ccr_setpoint(const nlohmann::json& value);

// A switch as {"type": name, "value": number} (the name in either enumeration form) or as the
// array [name string, number]; otherwise invalid type, expected "adjacently tagged enum SetpointSwitch".
ReadResult<SetpointSwitch> deserialize_setpoint_switch(const nlohmann::json& value);

}  // namespace benthorix::engine::input
