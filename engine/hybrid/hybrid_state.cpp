/*
 * Builds the state of a first dive and converts a full state into the compact form used by the
 * search. Both start from one variant, which decides how many Thalmann compartments are in use.
 */
#include "engine/hybrid/hybrid_state.hpp"

#include <algorithm>

#include "engine/planner/buhlmann/zhl16c.hpp"
#include "engine/planner/surface_pressure.hpp"
#include "engine/thalmann/tissue_state.hpp"
#include "engine/thalmann/tension_spans.hpp"

namespace benthorix::engine::hybrid {

// search_state_of copies into fixed arrays, so a larger set has to fail here at compile time or
// the copy would run past their end.
static_assert(thalmann::kVVal79Compartments.size() <= kMaxThalmannCompartments &&
                  thalmann::kXValHe8023Compartments.size() <= kMaxThalmannCompartments &&
                  thalmann::kXValHe9023Compartments.size() <= kMaxThalmannCompartments &&
                  thalmann::kXValHe8040Compartments.size() <= kMaxThalmannCompartments &&
                  thalmann::kXValHe9040Compartments.size() <= kMaxThalmannCompartments &&
                  thalmann::kXValHe8050Compartments.size() <= kMaxThalmannCompartments &&
                  thalmann::kXValHe9050Compartments.size() <= kMaxThalmannCompartments,
              "every Thalmann set fits the fixed tension block");

HybridState fresh_hybrid_state(input::ThalmannVariant variant, double model_surface_bar) {
  // Both models and the stored floor take this one adjusted value; feeding any of them the raw
  // argument would make them disagree.
  const double surface = planner::model_surface_pressure(model_surface_bar);
  HybridState state;
  state.thalmann = thalmann::initial_state_for_variant(variant, surface);
  state.buhlmann = planner::buhlmann::Zhl16c{}.initial_state(surface);
  state.surface_pressure_bar = surface;
  return state;
}

SearchState search_state_of(const HybridState& state) {
  const std::size_t count = thalmann::parameter_set(state.thalmann.variant).compartments.size();
  // Must precede the copies, which trust the list lengths. For a set of 3, entries 3 to 8 stay
  // zero, so the defaulted comparison remains meaningful.
  thalmann::require_compartment_count(state.thalmann.tissues, count);
  SearchState search;
  search.buhlmann = state.buhlmann;
  search.thalmann.count = static_cast<std::uint8_t>(count);
  std::copy(state.thalmann.tissues.n2.begin(), state.thalmann.tissues.n2.end(), search.thalmann.n2.begin());
  std::copy(state.thalmann.tissues.he.begin(), state.thalmann.tissues.he.end(), search.thalmann.he.begin());
  search.surface_pressure_bar = state.surface_pressure_bar;
  search.variant = state.thalmann.variant;
  return search;
}

}  // namespace benthorix::engine::hybrid
