#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/plan/gas_ledger.hpp"

namespace benthorix::engine::gas {

// How a gas figure was reached: it follows from the inputs, rests on assumed factors, or is an
// upper bound.
enum class GasFigureConfidence : std::uint8_t { Derived = 0, Estimated = 1, Bounded = 2 };

// "derived", "estimated" or "bounded".
std::string_view gas_figure_confidence_name(GasFigureConfidence confidence);

// One cylinder's need in a loop contingency, surface litres: a nominal figure within its bounds.
struct GasFigure {
  std::optional<std::size_t> gas_index{};
  std::string gas{};  // gas label of the mix
  double volume_liters = 0.0;
  double volume_low_l = 0.0;
  double volume_high_l = 0.0;
  GasFigureConfidence confidence = GasFigureConfidence::Derived;
  std::string caption{};
  plan::GasVerdict verdict = plan::GasVerdict::Unknown;
  bool operator==(const GasFigure&) const = default;
};

}  // namespace benthorix::engine::gas
