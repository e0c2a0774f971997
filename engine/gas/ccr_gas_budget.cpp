/*
 * Works out the oxygen and diluent a rebreather plan needs over a stretch of rows. The rows are
 * tallied by gas label, each diluent in the clamped gas list becomes a demand, and the demands and
 * minutes pass through the loop allowances into cylinder requirements. Labels join the two sides:
 * a planned gas counts as breathed only when its label is a key in the tally.
 */
#include "engine/gas/ccr_gas_budget.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/core/water.hpp"
#include "engine/gas/ccr_loop_allowances.hpp"
#include "engine/gas/resolved_gas.hpp"
#include "engine/plan/caption_number.hpp"

namespace benthorix::engine::gas {

namespace {

// Empty, zero, negative and NaN all give false, so a caller may dereference after true.
bool is_positive(const std::optional<double>& value) { return value && *value > 0.0; }

std::string label_of(const input::PlannedGas& planned) {
  const ResolvedGas resolved = gas_from_planned(planned);
  return gas_label(resolved.fo2, resolved.fhe);
}

}  // namespace

std::vector<std::string> keep_diluent_labels(std::span<const input::PlannedGas> clamped_gases,
                                             const LoopGasTally& tally) {
  std::vector<std::string> labels;
  for (const input::PlannedGas& planned : clamped_gases) {
    std::string label = label_of(planned);
    // A loop diluent is kept even if no row names it; a bailout diluent needs a tally entry.
    const bool is_kept = planned.use_type == input::GasUseType::CcrDiluent ||
                         (planned.use_type == input::GasUseType::DiluentBailout &&
                          tally.max_depth_by_label.contains(label));
    if (is_kept) labels.push_back(std::move(label));
  }
  return labels;
}

std::vector<core::DiluentGasRow> diluent_demands(std::span<const input::PlannedGas> clamped_gases,
                                                 const LoopGasTally& tally) {
  std::vector<core::DiluentGasRow> demands;
  for (std::size_t index = 0; index < clamped_gases.size(); ++index) {
    const input::PlannedGas& planned = clamped_gases[index];
    if (!input::is_diluent(planned.use_type)) continue;
    core::DiluentGasRow demand;
    // Multipliers below 1 count as 1, and so does NaN, because fmax returns its other operand.
    const double multiplier = std::fmax(planned.volume_multiplier, 1.0);
    // A size without a fill pressure still sets the effective size but leaves the available litres
    // unset.
    if (is_positive(planned.tank_size_l)) {
      demand.effective_size_l = *planned.tank_size_l * multiplier;
      if (is_positive(planned.working_pressure_bar)) {
        demand.available_l = *planned.working_pressure_bar * *planned.tank_size_l * multiplier;
      }
    }
    // The position in the whole list, counting the gases skipped above.
    demand.gas_index = index;
    demand.gas_name = label_of(planned);
    demand.gas_id = planned.id;
    demand.offboard = planned.offboard_diluent;
    const auto deepest = tally.max_depth_by_label.find(demand.gas_name);
    const bool is_breathed = deepest != tally.max_depth_by_label.end();
    demand.on_loop = planned.use_type == input::GasUseType::CcrDiluent || is_breathed;
    // A breathed gas uses its own deepest row, otherwise its switch depth, otherwise the deepest
    // row of all.
    const double depth_m = is_breathed ? deepest->second : planned.switch_depth_m.value_or(tally.max_depth_m);
    // The cap is applied before rounding, so a deepest row of 33.33 m is charged as 33.4 m.
    demand.depth_m = plan::round_up_to_tenth(std::fmin(depth_m, tally.max_depth_m));
    const auto rise = tally.descent_rise_bar.find(demand.gas_name);
    demand.refill_pressure_bar = rise == tally.descent_rise_bar.end() ? 0.0 : rise->second;
    demands.push_back(std::move(demand));
  }
  return demands;
}

std::optional<core::OxygenCylinder> loop_oxygen_cylinder(const input::PlanInput& plan) {
  // Only the first oxygen gas is looked at. If it lacks a size or fill, the configured cylinder is
  // tried next, not a second oxygen gas.
  const auto oxygen = std::ranges::find(plan.gases, input::GasUseType::CcrOxygen, &input::PlannedGas::use_type);
  if (oxygen != plan.gases.end() && is_positive(oxygen->tank_size_l) && is_positive(oxygen->working_pressure_bar)) {
    return core::OxygenCylinder{.size_l = *oxygen->tank_size_l * std::fmax(oxygen->volume_multiplier, 1.0),
                                .fill_bar = *oxygen->working_pressure_bar};
  }
  if (is_positive(plan.config.ccr_o2_cylinder_l) && is_positive(plan.config.ccr_o2_start_pressure_bar)) {
    return core::OxygenCylinder{.size_l = *plan.config.ccr_o2_cylinder_l,
                                .fill_bar = *plan.config.ccr_o2_start_pressure_bar};
  }
  return std::nullopt;
}

std::optional<plan::CcrGasBudget> ccr_gas_budget(const input::PlanInput& plan, std::span<const core::RuntimeRow> rows) {
  if (!plan.config.ccr_mode) return std::nullopt;
  const double surface_bar = core::surface_pressure_at_altitude(plan.config.altitude_m);
  const double bar_per_metre = core::bar_per_metre(plan.config.water_type);
  const LoopGasTally tally = loop_gas_by_label(rows, bar_per_metre);
  const std::vector<input::PlannedGas> clamped = clamp_gas_switch_depths(plan.gases, surface_bar, bar_per_metre);
  const std::vector<std::string> kept = keep_diluent_labels(clamped, tally);
  plan::CcrGasBudget budget = core::ccr_cylinder_requirements(
      ccr_loop_allowances(tally.working_min, tally.deco_min, diluent_demands(clamped, tally), plan.config, surface_bar,
                          loop_oxygen_cylinder(plan)));
  // Requirements are computed for every demand first, then diluents without a kept label are
  // removed. Matching is by name, so two diluents with the same label stay or go together.
  std::erase_if(budget.diluents, [&](const plan::DiluentBudget& diluent) {
    return std::ranges::find(kept, diluent.gas_name) == kept.end();
  });
  return budget;
}

}  // namespace benthorix::engine::gas
