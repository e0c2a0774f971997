#pragma once

#include <optional>

namespace benthorix::engine::input {

// Limits of one planned gas on one circuit (open circuit or the loop). A record present with both
// fields absent differs from an absent record.
struct GasCircuitLimits {
  std::optional<double> max_ppo2;        // bar
  std::optional<double> switch_depth_m;  // absent: where the gas reaches its ppO2 ceiling
  bool operator==(const GasCircuitLimits&) const = default;
};

}  // namespace benthorix::engine::input
