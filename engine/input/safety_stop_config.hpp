#pragma once

#include <nlohmann/json.hpp>
#include <optional>

#include "engine/input/read_error.hpp"

namespace benthorix::engine::input {

// A safety stop added to dives that need no decompression stop.
struct SafetyStopConfig {
  double depth_m = 0.0;
  double duration_min = 0.0;
  bool operator==(const SafetyStopConfig&) const = default;
};


// "safetyStop": null is absent (no stop); else depthM and durationMin, both required.
ReadResult<std::optional<SafetyStopConfig>> deserialize_safety_stop(const nlohmann::json& value);

}  // namespace benthorix::engine::input
