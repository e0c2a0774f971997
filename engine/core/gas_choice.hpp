#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "engine/gas/resolved_gas.hpp"

// Which of a scenario's gases may be breathed at a depth, and which is best there. Every chooser
// scans the list in order; the list order settles the ties the rules leave open. surface_bar and
// bar_per_metre are the plan's; operating depths are whole metres (max_operating_depth).
namespace benthorix::engine::core {

// How best_diluent_at_depth ranks two usable diluents.
enum class DiluentPreference : std::uint8_t {
  LeastHelium = 0,   // less helium, then more oxygen; an exact tie keeps the earlier
  DeepestReach = 1,  // onboard over offboard, then deeper reach, then more helium; a tie takes the later
};

// Whether a diluent (onboard or offboard) may be on the loop at depth_m: within its switch depths and,
// where it has an oxygen cap on the loop, within the operating depth of that cap. Other gases: false.
bool diluent_usable_at(double depth_m, double surface_bar, double bar_per_metre, const gas::ResolvedGas& gas);

// The preferred usable diluent at depth_m, as a pointer into `gases`; null when none is usable.
const gas::ResolvedGas* best_diluent_at_depth(std::span<const gas::ResolvedGas> gases, double depth_m,
                                              double surface_bar, double bar_per_metre,
                                              DiluentPreference preference);

// The bottom or travel gas richest in oxygen (then in helium) that is usable at depth_m under the
// oxygen cap (bar), as a pointer into `gases`; null when none is.
const gas::ResolvedGas* best_oc_gas_at_depth(std::span<const gas::ResolvedGas> gases, double depth_m,
                                             double surface_bar, double bar_per_metre, double cap_bar);

// The gas to switch to at depth_m on the way up: the richest usable gas (no diluent, no loop oxygen)
// carrying no more helium than `current`; `current` itself unless something strictly richer in
// oxygen is usable. Without a current gas and nothing usable, a fallback from the list. The list
// must not be empty when `current` is null (invariant). The result refers to `current` or into `gases`.
const gas::ResolvedGas& deco_gas_for_switch(std::span<const gas::ResolvedGas> gases, double depth_m,
                                            double surface_bar, double bar_per_metre, double cap_bar,
                                            const gas::ResolvedGas* current);

// The first depth strictly inside the descent from shallow_m to deep_m at which the best
// open-circuit gas changes; nullopt when it does not.
std::optional<double> travel_switch_depths(std::span<const gas::ResolvedGas> gases, double shallow_m, double deep_m,
                                           double surface_bar, double bar_per_metre, double cap_bar);

// The depth inside the ascent from deep_m to shallow_m at which the diluent in use (least-helium
// preference) must change; nullopt when it need not or the span is under 0.02 m.
std::optional<double> diluent_change_depths(std::span<const gas::ResolvedGas> gases, double deep_m,
                                            double shallow_m, double surface_bar, double bar_per_metre);

}  // namespace benthorix::engine::core
