#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "engine/gas/gas_figure.hpp"

namespace benthorix::engine::gas {

// The longest interval between flushes at one depth; absent where flushing is too frequent to fly.
struct FlushCadenceEntry {
  double depth_m = 0.0;
  std::optional<double> max_interval_min{};
  bool operator==(const FlushCadenceEntry&) const = default;
};

// The steady inert share of a metered-flow loop, percent.
struct DerivedMix {
  double n2_percent = 0.0;
  double he_percent = 0.0;
  bool operator==(const DerivedMix&) const = default;
};

// The loop and gas figures of one loop contingency.
struct ContingencyDetail {
  std::optional<double> crossover_depth_m{};  // shallower, the plug gas cannot hold the target
  std::optional<double> handoff_depth_m{};    // where the diver leaves the loop for open circuit
  std::vector<std::size_t> handoff_gas_indices{};
  double max_flush_ppo2_bar = 0.0;            // a full loop flush at the failure depth
  double min_ppo2_bar = 0.0;                  // at the shallowest depth breathed on the loop
  std::optional<double> hypoxia_depth_m{};    // shallower, the loop is below 0.16 bar
  std::optional<double> cycle_mean_ppo2_bar{};
  std::vector<FlushCadenceEntry> flush_cadence{};  // deepest first; maintainFloor only
  std::optional<DerivedMix> derived_mix{};
  std::optional<double> derived_o2_percent{};
  std::vector<GasFigure> gas_figures{};
  bool operator==(const ContingencyDetail&) const = default;
};

}  // namespace benthorix::engine::gas
