#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "engine/core/gas_consumption.hpp"
#include "engine/core/runtime_row.hpp"
#include "engine/gas/resolved_gas.hpp"
#include "engine/input/plan_config.hpp"
#include "engine/plan/gas_use_row.hpp"

namespace benthorix::engine::core {

// What the rebreather loop needs of its gases over a stretch of schedule.
struct LoopGasPlan {
  GasUseMap required_by_label{};  // requiredL of each diluent, by gas label (a later row replaces)
  std::set<std::string, std::less<>> breathed_labels{};  // label of every row after the first
  double oxygen_required_l = 0.0;
  bool operator==(const LoopGasPlan&) const = default;
};

// The plan's air-break gas index: breaks enabled with a gas, an interval and a duration above 0;
// with gas_count given, the index must also lie in the list.
std::optional<std::size_t> air_break_gas_index(const input::PlanConfig& config,
                                               std::optional<std::size_t> gas_count = std::nullopt);

// The consumption rows of a plan without bailout, one per gas that has a part: open-circuit gases
// by the litres breathed on their label; on a rebreather the loop's diluent and oxygen needs and the
// open-circuit bailout volume. Cylinder figures only for gases with a usable size and fill.
std::vector<plan::GasUseRow> plan_gas_use(std::span<const RuntimeRow> rows, std::span<const gas::ResolvedGas> gases,
                                          double surface_bar, double bar_per_metre, const input::PlanConfig& config);

// The loop's needs over `rows` (the schedule up to a bailout, or all of it), from the rebreather
// cylinder requirements with no oxygen cylinder and no available litres.
LoopGasPlan loop_gas_plan(std::span<const RuntimeRow> rows, std::span<const gas::ResolvedGas> gases,
                          const input::PlanConfig& config, double surface_bar, double bar_per_metre);

// The consumption rows of a bailout scenario: one per label of the scenario's gases (grouped in
// order of first appearance) breathed after the bailout, with the loop's draw of that label added.
// plan_indices gives each scenario gas its position in the plan's gas list.
std::vector<plan::GasUseRow> gas_use_rows(std::span<const RuntimeRow> rows, double bailout_time_min,
                                          std::span<const gas::ResolvedGas> gases,
                                          std::span<const std::size_t> plan_indices, double surface_bar,
                                          double bar_per_metre, const input::PlanConfig& config,
                                          const LoopGasPlan& loop_plan);

}  // namespace benthorix::engine::core
