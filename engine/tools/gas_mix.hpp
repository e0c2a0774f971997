#pragma once

namespace benthorix::engine::tools {

// A breathing mix by its oxygen and helium content, percent. No range is implied: each user checks
// the values it relies on; nitrogen is 100 − o2 − he.
struct GasMix {
  double o2_percent = 0.0;
  double he_percent = 0.0;
  bool operator==(const GasMix&) const = default;
};

}  // namespace benthorix::engine::tools
