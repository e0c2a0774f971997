#pragma once

#include <cstddef>
#include <span>

#include "engine/gas/resolved_gas.hpp"

namespace benthorix::engine::hybrid {

// Below this ppO2 (bar) a gas without a switch depth is not breathed by the search.
inline constexpr double kSearchMinPpo2Bar = 0.18;

// Whether the search may breathe `gas` at depth_m: never a loop diluent or loop oxygen; with a
// switch depth, down to that depth + 0.01 m; otherwise while its ppO2 at the depth (negative as 0)
// lies in [0.18, min(its maxPpo2, limit_bar) + 1e-9] bar, the gas's own limit alone when
// limit_bar is not a number.
bool search_gas_usable(const gas::ResolvedGas& gas, double depth_m, double surface_bar, double bar_per_metre,
                       double limit_bar);

// The position of the gas the search breathes at depth_m. With a current gas (current_index in
// range): the usable gas richest in oxygen among those with no more helium than the current one,
// taken only when strictly richer than the current gas, else current_index; the earlier gas wins
// a tie. Without one: the first usable gas with the most oxygen above 0, else current_index.
std::size_t search_gas_at_depth(std::span<const gas::ResolvedGas> gases, double depth_m, double surface_bar,
                                double bar_per_metre, double limit_bar, std::size_t current_index);

}  // namespace benthorix::engine::hybrid
