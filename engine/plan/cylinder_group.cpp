/*
 * Merges the tanks that share one gas label into a single equivalent cylinder. One pass over the
 * gases takes the descriptive fields from the first match and sums volume and pressure × volume
 * over the tanks with usable figures. Dividing the two sums at the end gives the mean fill, so a
 * large tank weighs more than a small one.
 */
#include "engine/plan/cylinder_group.hpp"

#include <cmath>

#include <fmt/format.h>

#include "engine/plan/caption_number.hpp"

namespace benthorix::engine::plan {

std::optional<double> counted_cylinder_volume_l(const gas::ResolvedGas& gas) {
  if (!gas.tank_size_l || !gas.working_pressure_bar || !std::isfinite(*gas.working_pressure_bar)) return std::nullopt;
  const double volume_l = *gas.tank_size_l * gas.volume_multiplier;
  if (!std::isfinite(volume_l) || !(volume_l > 0.0)) return std::nullopt;
  return volume_l;
}

std::optional<CylinderGroup> cylinder_group(std::span<const IndexedGas> gases, std::string_view label) {
  std::optional<CylinderGroup> group;
  double size_l = 0.0;
  double pressure_volume = 0.0;
  for (const IndexedGas& entry : gases) {
    const gas::ResolvedGas& gas = entry.gas;
    if (gas::gas_label(gas.fo2, gas.fhe) != label) continue;
    if (!group) {
      group.emplace();
      group->label = std::string(label);
      group->gas_id = gas.id;
      group->o2_percent = std::round(gas.fo2 * 100.0);
      group->he_percent = std::round(gas.fhe * 100.0);
      group->lead_use = gas.use_type;
      group->lead_has_switch_depth = gas.switch_depth_m.has_value();
    }
    // Recorded before the volume check, so a tank without usable figures still belongs to the
    // group while adding nothing to its size, fill or text.
    group->gas_indices.push_back(entry.index);
    const auto volume_l = counted_cylinder_volume_l(gas);
    if (!volume_l) continue;
    size_l += *volume_l;
    pressure_volume += *gas.working_pressure_bar * *volume_l;
    if (!group->cylinder_text.empty()) group->cylinder_text += " + ";
    group->cylinder_text += gas.volume_multiplier > 1.0
                                ? fmt::format("{} L × {}", caption_number(*gas.tank_size_l),
                                              caption_number(gas.volume_multiplier))
                                : fmt::format("{} L", caption_number(*gas.tank_size_l));
  }
  // With no counted tank the division would be 0 / 0, so both figures stay empty instead.
  if (group && size_l > 0.0) {
    group->effective_size_l = size_l;
    group->fill_pressure_bar = pressure_volume / size_l;
  }
  return group;
}

}  // namespace benthorix::engine::plan
