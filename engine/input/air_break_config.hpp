#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>

#include "engine/input/read_error.hpp"

namespace benthorix::engine::input {

// Periodic air breaks during decompression; stored as read, the scheduler judges the values.
struct AirBreakConfig {
  bool enabled = false;  // required when read
  std::optional<double> cns_trigger_percent;
  std::optional<double> runtime_trigger_min;
  double deco_interval_min = 0.0;   // required when read
  double break_duration_min = 0.0;  // required when read
  std::optional<std::size_t> break_gas_index;  // position in the plan's gas list
  std::optional<double> break_setpoint_bar;
  bool operator==(const AirBreakConfig&) const = default;
};

// "airBreaks" of the plan configuration: null is absent; "enabled", "decoIntervalMin" and
// "breakDurationMin" are required; an array may end after position 4.
ReadResult<std::optional<AirBreakConfig>> deserialize_air_break_config(const nlohmann::json& value);

}  // namespace benthorix::engine::input
