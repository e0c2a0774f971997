#pragma once

#include <array>
#include <cstdint>
#include <string_view>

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

}  // namespace benthorix::engine::input
