#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/input/gas_use_type.hpp"
#include "engine/plan/gas_accounting.hpp"

namespace benthorix::engine::plan {

// The cylinders of one gas label.
struct CylinderGroup {
  std::optional<double> effective_size_l{};  // Σ size × multiplier of the counted cylinders, when above 0
  std::optional<double> fill_pressure_bar{};  // size-weighted mean fill of those cylinders
  std::string label{};
  std::vector<std::size_t> gas_indices{};  // every gas with the label, in list order
  std::string cylinder_text{};             // "12 L + 12 L + 11 L × 2"; empty when none counts
  // The lead gas: the first with the label.
  std::optional<std::string> gas_id{};
  double o2_percent = 0.0;
  double he_percent = 0.0;
  input::GasUseType lead_use = input::GasUseType::BottomGas;
  bool lead_has_switch_depth = false;
  bool operator==(const CylinderGroup&) const = default;
};

// The volume a cylinder brings, tank size × multiplier, or none when it has no tank size or fill
// pressure, or when the volume or the fill is not finite or the volume not above 0 (such a cylinder
// must not lower a group's size nor turn its figures into infinities).
std::optional<double> counted_cylinder_volume_l(const gas::ResolvedGas& gas);

// The cylinders of the gases labelled `label`, or none when no gas carries it.
std::optional<CylinderGroup> cylinder_group(std::span<const IndexedGas> gases, std::string_view label);

}  // namespace benthorix::engine::plan
