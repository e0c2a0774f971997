#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/gas/resolved_gas.hpp"
#include "engine/input/planned_gas.hpp"

namespace benthorix::engine::gas {

// A plan gas in engine form with the label that runtime rows name it by.
struct LabelledGas {
  ResolvedGas gas{};
  std::string label{};
};

// gas_from_planned and gas_label of each planned gas, order kept.
std::vector<LabelledGas> label_plan_gases(std::span<const input::PlannedGas> planned);

// The first plan gas named `label`, or nullptr.
const ResolvedGas* first_gas_with_label(std::span<const LabelledGas> gases, std::string_view label);

// The smallest (largest) oxygen fraction of the plan gases named `label`; when none is, the
// fraction parse_gas_label reads from the label itself.
double smallest_fo2_for_label(std::span<const LabelledGas> gases, std::string_view label);
double largest_fo2_for_label(std::span<const LabelledGas> gases, std::string_view label);

// Whether the gas named `label` carries under 0.5 % helium: the largest helium fraction of the
// plan gases of that label, or the label's own when no plan gas has it.
bool is_helium_free(std::span<const LabelledGas> gases, std::string_view label);
bool is_helium_free(std::span<const input::PlannedGas> planned, std::string_view label);

}  // namespace benthorix::engine::gas
