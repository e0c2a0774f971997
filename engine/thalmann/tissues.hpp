#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "engine/input/plan_enumerations.hpp"

namespace benthorix::engine::thalmann {

// The tensions of one parameter set, bar absolute, one entry per compartment in table order.
struct ThalmannTissues {
  std::vector<double> n2;
  std::vector<double> he;
  bool operator==(const ThalmannTissues&) const = default;
};

// A parameter set together with its tensions, for code that may hold any of the seven sets.
struct ThalmannState {
  input::ThalmannVariant variant = input::ThalmannVariant::VVal79;
  ThalmannTissues tissues;
  bool operator==(const ThalmannState&) const = default;
};

inline constexpr std::string_view kTensionCountReason =
    "a Thalmann tension list holds exactly one entry per compartment of its set";

// Throws InvariantViolation unless both lists hold exactly `compartment_count` entries: a list of
// another length belongs to another set and must never be read past its end.
void require_compartment_count(const ThalmannTissues& tissues, std::size_t compartment_count);

}  // namespace benthorix::engine::thalmann
