#pragma once

#include <nlohmann/json.hpp>

#include "engine/input/read_error.hpp"

namespace benthorix::engine::tools {

// A breathing mix by its oxygen and helium content, percent. No range is implied: each user checks
// the values it relies on; nitrogen is 100 − o2 − he.
struct GasMix {
  double o2_percent = 0.0;
  double he_percent = 0.0;
  bool operator==(const GasMix&) const = default;
};

// Reads {o2Percent, hePercent} or [o2, he]; the reader's own message on a mismatch.
input::ReadResult<GasMix> deserialize_gas_mix(const nlohmann::json& value);

}  // namespace benthorix::engine::tools
