#pragma once

#include <nlohmann/json.hpp>
#include <vector>

#include "engine/input/read_error.hpp"

namespace benthorix::engine::input {

// One overrun scenario of the bailout analysis: the bottom phase longer and deeper.
struct OverrunRow {
  double extra_time_min = 0.0;
  double extra_depth_m = 0.0;
  bool operator==(const OverrunRow&) const = default;
};

struct OverrunConfig {
  bool enabled = false;  // required when read
  std::vector<OverrunRow> rows;
  bool operator==(const OverrunConfig&) const = default;
};

// "overrunConfig" of the plan configuration: null is absent; "enabled" is required, "rows"
// defaults to the empty list.
ReadResult<std::optional<OverrunConfig>> deserialize_overrun_config(const nlohmann::json& value);

// The rows, each with both numbers required.
ReadResult<std::vector<OverrunRow>> deserialize_overrun_rows(const nlohmann::json& value);

}  // namespace benthorix::engine::input
