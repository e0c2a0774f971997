#include "engine/thalmann/tissues.hpp"

#include <fmt/format.h>

#include <string>

#include "engine/core/invariant.hpp"

namespace benthorix::engine::thalmann {

void require_compartment_count(const ThalmannTissues& tissues, std::size_t compartment_count) {
  if (tissues.n2.size() == compartment_count && tissues.he.size() == compartment_count) return;
  core::invariant_failed(fmt::format("{}: {} compartments, N₂ list of {}, He list of {}", kTensionCountReason,
                                     compartment_count, tissues.n2.size(), tissues.he.size()));
}

}  // namespace benthorix::engine::thalmann
