#pragma once

#include <nlohmann/json.hpp>

#include "engine/input/read_error.hpp"

namespace benthorix::engine::input {

// The three ascent rates of a plan, metres per minute.
struct AscentRates {
  double max_depth_to_first_stop = 0.0;
  double between_stops = 0.0;
  double last_stop_to_surface = 0.0;
  bool operator==(const AscentRates&) const = default;
};

// The rates of a configuration that names none: 9, 3 and 1 m/min.
constexpr AscentRates default_ascent_rates() { return {9.0, 3.0, 1.0}; }

// "ascentRates": all three rates required, as an object or a three-element array; null is an error.
ReadResult<AscentRates> deserialize_ascent_rates(const nlohmann::json& value);

}  // namespace benthorix::engine::input
