/*
 * Checks that both tension lists fit a compartment count; the form taking tissues forwards to the
 * form taking spans, so both fail with the same message.
 */
#include "engine/thalmann/tissues.hpp"

#include <fmt/format.h>

#include <string>

#include "engine/core/invariant.hpp"
#include "engine/thalmann/tension_spans.hpp"

namespace benthorix::engine::thalmann {

void require_compartment_count(const ThalmannTissues& tissues, std::size_t compartment_count) {
  require_compartment_count(tissues.n2, tissues.he, compartment_count);
}

void require_compartment_count(std::span<const double> n2, std::span<const double> he,
                               std::size_t compartment_count) {
  if (n2.size() == compartment_count && he.size() == compartment_count) return;
  // Two-entry lists against a three-compartment set end in "3 compartments, N₂ list of 2, He list
  // of 2".
  core::invariant_failed(fmt::format("{}: {} compartments, N₂ list of {}, He list of {}", kTensionCountReason,
                                     compartment_count, n2.size(), he.size()));
}

}  // namespace benthorix::engine::thalmann
