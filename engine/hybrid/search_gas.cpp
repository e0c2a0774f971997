/*
 * Picks the breathing gas for a depth in one pass over the gas list, filtering by helium and
 * usability and keeping the richest in oxygen. Nothing is stored between calls; the caller passes
 * in the current position and gets back the next one.
 */
#include "engine/hybrid/search_gas.hpp"

#include <cmath>

namespace benthorix::engine::hybrid {
namespace {

constexpr double kSwitchDepthMarginM = 0.01;
constexpr double kPpo2LimitMarginBar = 1e-9;

}  // namespace

bool search_gas_usable(const gas::ResolvedGas& gas, double depth_m, double surface_bar, double bar_per_metre,
                       double limit_bar) {
  if (gas.use_type == input::GasUseType::CcrDiluent || gas.use_type == input::GasUseType::CcrOxygen) return false;
  if (gas.switch_depth_m) return depth_m <= *gas.switch_depth_m + kSwitchDepthMarginM;
  // fmax also turns a NaN depth into 0, so the ppO2 is then judged at surface pressure.
  const double ambient_bar = surface_bar + std::fmax(depth_m, 0.0) * bar_per_metre;
  const double ppo2 = gas.fo2 * ambient_bar;
  // fmin keeps the gas's own limit when limit_bar is NaN.
  return ppo2 >= kSearchMinPpo2Bar && ppo2 <= std::fmin(gas.max_ppo2, limit_bar) + kPpo2LimitMarginBar;
}

std::size_t search_gas_at_depth(std::span<const gas::ResolvedGas> gases, double depth_m, double surface_bar,
                                double bar_per_metre, double limit_bar, std::size_t current_index) {
  const bool has_current = current_index < gases.size();
  const double helium_cap = has_current ? gases[current_index].fhe : 0.0;
  // The current gas seeds the search without a usability check, so it stays when no candidate
  // beats it; an index out of range likewise comes back unchanged.
  std::size_t best = current_index;
  double best_fo2 = has_current ? gases[current_index].fo2 : 0.0;
  for (std::size_t i = 0; i < gases.size(); ++i) {
    const gas::ResolvedGas& gas = gases[i];
    if (has_current && gas.fhe > helium_cap) continue;
    if (!search_gas_usable(gas, depth_m, surface_bar, bar_per_metre, limit_bar)) continue;
    // Strictly richer than the best so far: the current gas, or the earlier of two equals, stays.
    if (gas.fo2 > best_fo2) {
      best = i;
      best_fo2 = gas.fo2;
    }
  }
  return best;
}

}  // namespace benthorix::engine::hybrid
