#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/core/oxygen.hpp"
#include "engine/input/plan_enumerations.hpp"
#include "engine/planner/buhlmann/buhlmann_tissues.hpp"
#include "engine/thalmann/parameter_set.hpp"
#include "engine/thalmann/tissues.hpp"

namespace benthorix::engine::hybrid {

// What the hybrid solvers carry through a dive and from dive to dive: both models' tensions side
// by side, the surface pressure the state was built at (the floor of both tolerated pressures and
// the Thalmann reference pressure) and the oxygen load. The variant is `thalmann.variant`.
struct HybridState {
  thalmann::ThalmannState thalmann{};
  planner::buhlmann::BuhlmannTissues buhlmann{};
  double surface_pressure_bar = 0.0;
  core::OxygenLoad oxygen{};
  bool operator==(const HybridState&) const = default;
};

// The state of a first dive: both models air-saturated at the model surface pressure P_m (clamped
// to [0.3, 1.1] bar here, 1.01325 when not finite), no oxygen load.
HybridState fresh_hybrid_state(input::ThalmannVariant variant, double model_surface_bar);

// The largest compartment count of the seven Thalmann sets.
inline constexpr std::size_t kMaxThalmannCompartments = 9;

// Thalmann tensions in a fixed block, so that copying a search state never allocates.
struct ThalmannTensionBlock {
  std::array<double, kMaxThalmannCompartments> n2{};
  std::array<double, kMaxThalmannCompartments> he{};
  std::uint8_t count = 0;

  std::span<double> n2_span() { return std::span<double>(n2).first(count); }
  std::span<double> he_span() { return std::span<double>(he).first(count); }
  std::span<const double> n2_span() const { return std::span<const double>(n2).first(count); }
  std::span<const double> he_span() const { return std::span<const double>(he).first(count); }
  bool operator==(const ThalmannTensionBlock&) const = default;
};

// The tensions of a HybridState without its oxygen load, in a trivially copyable form: what the
// frontier search copies for every dwell it tries.
struct SearchState {
  planner::buhlmann::BuhlmannTissues buhlmann{};
  ThalmannTensionBlock thalmann{};
  double surface_pressure_bar = 0.0;
  input::ThalmannVariant variant = input::ThalmannVariant::VVal79;
  bool operator==(const SearchState&) const = default;
};

// The search form of a state. Throws InvariantViolation when the Thalmann lists do not hold one
// entry per compartment of the state's set.
SearchState search_state_of(const HybridState& state);

// A read-only look at the tensions of either state form, for the ceilings and risk figures.
struct TensionsView {
  const planner::buhlmann::BuhlmannTissues& buhlmann;
  std::span<const double> thalmann_n2;
  std::span<const double> thalmann_he;
  double surface_pressure_bar;
  input::ThalmannVariant variant;

  TensionsView(const HybridState& state)  // NOLINT(google-explicit-constructor): a view of either form
      : buhlmann(state.buhlmann),
        thalmann_n2(state.thalmann.tissues.n2),
        thalmann_he(state.thalmann.tissues.he),
        surface_pressure_bar(state.surface_pressure_bar),
        variant(state.thalmann.variant) {}
  TensionsView(const SearchState& state)  // NOLINT(google-explicit-constructor)
      : buhlmann(state.buhlmann),
        thalmann_n2(state.thalmann.n2_span()),
        thalmann_he(state.thalmann.he_span()),
        surface_pressure_bar(state.surface_pressure_bar),
        variant(state.variant) {}

  // The compartment rows of the state's own Thalmann set.
  std::span<const thalmann::ThalmannCompartment> thalmann_rows() const {
    return thalmann::parameter_set(variant).compartments;
  }
};

}  // namespace benthorix::engine::hybrid
